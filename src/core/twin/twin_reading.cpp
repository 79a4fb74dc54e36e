// Readings of a twinned verdict without a law. The lattice twofolds come from gemmi's table
// of the twofolds of a reduced cell with the obliquity of Le Page (1982), J. Appl. Cryst. 15,
// 255-259.
#include "twin/twin_reading.h"

#include <gemmi/symmetry.hpp>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

#include "symmetry/point_group_table.h"
#include "twin/cell_laws.h"

namespace {

constexpr int den = gemmi::Op::DEN;

// The axis [u v w] of a twofold given as its index matrix M: the direct rotation is M^T, and
// M^T + I has rank one, so any non-zero row of M + I is the axis.
std::array<int32_t, 3> axis_of(const Real_matrix& m) {
  std::array<int64_t, 3> u{};
  for (std::size_t r = 0; r < 3 && u == std::array<int64_t, 3>{}; ++r) {
    for (std::size_t c = 0; c < 3; ++c)
      u[c] = std::llround(24.0 * (m(r, c) + (r == c ? 1.0 : 0.0)));
  }
  return primitive_direction(u);
}

}  // namespace

std::vector<Candidate_twofold> lattice_twofolds_beyond(const Unit_cell& cell, char centring,
                                                       const Reflection_symmetry& symmetry,
                                                       double max_obliquity) {
  std::vector<Candidate_twofold> out;
  for (const Lattice_twofold& twofold : lattice_twofolds(cell, centring, max_obliquity)) {
    Candidate_twofold t;
    t.integral = true;
    Index_matrix m{};
    for (std::size_t i = 0; i < 9; ++i) {
      t.law[i] = twofold.law[i];
      const double rounded = std::round(twofold.law[i]);
      if (std::fabs(rounded - twofold.law[i]) > 1e-9) t.integral = false;
      m(i / 3, i % 3) = static_cast<int32_t>(rounded);
    }
    const std::vector<Index_matrix>& laue = symmetry.laue_rotations();
    if (t.integral && std::find(laue.begin(), laue.end(), m) != laue.end()) continue;
    t.axis = axis_of(twofold.law);
    t.obliquity_degrees = twofold.obliquity_degrees;
    out.push_back(t);
  }
  return out;
}

Twin_reading read_twin(const Twinning_tests& tests, const Reflection_symmetry& symmetry,
                       const std::optional<Space_group>& space_group,
                       const std::optional<Unit_cell>& cell, char centring, double max_obliquity) {
  Twin_reading reading;
  if (!cell || !tests.laws || tests.sets.empty()) return reading;
  const Data_set_tests& set = tests.sets[tests.law_set];
  if (!set.tested || set.tests.verdict != Twin_verdict::twinned) return reading;
  const bool no_group = !tests.laws->ok();
  if (!no_group && !tests.laws->laws.empty()) return reading;
  reading.applies = true;
  reading.no_group = no_group;
  reading.centric = set.tests.call.centric;
  reading.mean_abs_l = set.tests.call.mean_abs_l.defined() ? set.tests.call.mean_abs_l.value : 0.0;
  if (symmetry.centrosymmetric()) {
    // The non-centrosymmetric groups whose operations and their negations are the crystal's.
    std::set<Index_matrix> own(symmetry.operations().begin(), symmetry.operations().end());
    for (int32_t index = 1; index <= point_group_count; ++index) {
      const Reflection_symmetry candidate = Reflection_symmetry::of_point_group(index);
      if (candidate.centrosymmetric() ||
          2 * candidate.operations().size() != symmetry.operations().size())
        continue;
      bool inside = true;
      for (const Index_matrix& m : candidate.operations()) inside = inside && own.count(m) != 0;
      if (!inside) continue;
      reading.point_groups_without_inversion.push_back(index);
      if (!space_group) continue;
      // The space group's operations whose rotations the subgroup holds, with its centring.
      gemmi::GroupOps ops;
      for (const Space_group_operation& op : space_group->operations()) {
        if (std::count(candidate.operations().begin(), candidate.operations().end(),
                       transposed(op.rotation)) == 0)
          continue;
        gemmi::Op g;
        for (std::size_t i = 0; i < 3; ++i) {
          for (std::size_t j = 0; j < 3; ++j) g.rot[i][j] = op.rotation(i, j) * den;
          g.tran[i] = op.translation[i];
        }
        ops.sym_ops.push_back(g);
      }
      for (const std::array<int32_t, 3>& t : space_group->centring_translations())
        ops.cen_ops.push_back({t[0], t[1], t[2]});
      if (const gemmi::SpaceGroup* found = gemmi::find_spacegroup_by_ops(ops))
        reading.space_groups_without_inversion.push_back(found->short_name());
    }
  }
  reading.twofold_limit = no_group ? max_obliquity : candidate_max_obliquity;
  reading.twofolds = lattice_twofolds_beyond(*cell, centring, symmetry, reading.twofold_limit);
  return reading;
}
