// The crystal's symmetry for the generators of synthetic data, from gemmi's group operations
// and not from the analyses' own tables, so that data made with it test the analyses' rules
// (equivalents, centric reflections, epsilon) instead of agreeing with them by construction.
// gemmi forms the products in int, which is exact for the small indices generated here.
#pragma once

#include <gemmi/symmetry.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>

#include "symmetry/miller_indices.h"

// A primitive symmorphic space group of each of the 37 point-group settings, in the order of
// the point-group table (monoclinic unique axis b, hexagonal axes): its operations are those
// of the point group, with no translation to make a reflection absent.
inline constexpr std::array<const char*, 37> point_group_space_groups{
    "P 1",   "P -1",   "P 1 2 1", "P 1 m 1",  "P 1 2/m 1", "P 2 2 2",  "P m m 2",  "P m m m",
    "P 4",   "P -4",   "P 4/m",   "P 4 2 2",  "P 4 m m",   "P -4 2 m", "P -4 m 2", "P 4/m m m",
    "P 3",   "P -3",   "P 3 2 1", "P 3 1 2",  "P 3 m 1",   "P 3 1 m",  "P -3 m 1", "P -3 1 m",
    "P 6",   "P -6",   "P 6/m",   "P 6 2 2",  "P 6 m m",   "P -6 m 2", "P -6 2 m", "P 6/m m m",
    "P 2 3", "P m -3", "P 4 3 2", "P -4 3 m", "P m -3 m"};

// The symmetry of one of the 37 point-group settings.
class Generator_symmetry {
 public:
  explicit Generator_symmetry(int32_t point_group) {
    const std::size_t entry =
        point_group >= 1 && point_group <= 37 ? static_cast<std::size_t>(point_group - 1) : 0;
    const gemmi::SpaceGroup* group =
        gemmi::find_spacegroup_by_name(point_group_space_groups[entry]);
    if (group == nullptr) throw std::logic_error("gemmi lacks a point group's space group");
    ops_ = group->operations();
  }
  bool centric(Miller_indices hkl) const { return ops_.is_reflection_centric(miller(hkl)); }
  int epsilon(Miller_indices hkl) const { return ops_.epsilon_factor(miller(hkl)); }
  // The representative of the reflections of equal intensity (the equivalents and their
  // Friedel mates): the largest in the order of (h, k, l), h first.
  Miller_indices representative(Miller_indices hkl) const {
    gemmi::Op::Miller best = miller(hkl);
    for (const gemmi::Op& op : ops_.sym_ops) {
      const gemmi::Op::Miller x = op.apply_to_hkl(miller(hkl));
      const gemmi::Op::Miller minus{-x[0], -x[1], -x[2]};
      best = std::max({best, x, minus});
    }
    return {best[0], best[1], best[2]};
  }
  // The smallest equivalent in the same order; with friedel, the Friedel mates' too.
  Miller_indices smallest(Miller_indices hkl, bool friedel) const {
    return smallest_equivalent_under(ops_, hkl, friedel);
  }
  // The same under the rotations of any group's operations (a space group's).
  static Miller_indices smallest_equivalent_under(const gemmi::GroupOps& ops, Miller_indices hkl,
                                                  bool friedel) {
    gemmi::Op::Miller best = miller(hkl);
    for (const gemmi::Op& op : ops.sym_ops) {
      const gemmi::Op::Miller x = op.apply_to_hkl(miller(hkl));
      best = std::min(best, x);
      if (friedel) best = std::min(best, gemmi::Op::Miller{-x[0], -x[1], -x[2]});
    }
    return {best[0], best[1], best[2]};
  }

 private:
  static gemmi::Op::Miller miller(Miller_indices hkl) { return {hkl.h, hkl.k, hkl.l}; }
  gemmi::GroupOps ops_;
};
