// What the analyses need to know of a crystal's symmetry for one reflection: whether it is
// centric, its statistical weight epsilon and whether it is systematically absent. From the
// point group alone (absences then unknown), or from a space group (gemmi's tables: its
// rotations, centring translations, screw axes and glide planes).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "symmetry/miller_indices.h"
#include "symmetry/space_group.h"

class Reflection_symmetry {
 public:
  // From one of the 37 point-group settings (1 to 37; any other number is entry 1).
  static Reflection_symmetry of_point_group(int32_t point_group);
  // From a space group: its rotations, centring and absences.
  static Reflection_symmetry of_space_group(const Space_group& group);

  bool has_space_group() const { return space_group_.has_value(); }
  // The point group's operations on indices (h' = M h), identity first.
  const std::vector<Index_matrix>& operations() const { return operations_; }
  // The proper rotations of the Laue class (the point group with the inversion added),
  // identity first: the operations under which intensities are equal when Friedel's law holds.
  const std::vector<Index_matrix>& laue_rotations() const { return laue_rotations_; }
  // Whether the point group holds the inversion.
  bool centrosymmetric() const { return centrosymmetric_; }

  // Some operation takes h to -h: the phase is restricted, and the intensity follows the
  // centric distribution.
  bool is_centric(Miller_indices hkl) const;
  // The number of operations (with a space group: centring included) that leave h unchanged.
  int32_t epsilon(Miller_indices hkl) const;
  // Systematically absent; false for every reflection without a space group.
  bool is_absent(Miller_indices hkl) const;

 private:
  std::vector<Index_matrix> operations_;
  std::vector<Index_matrix> laue_rotations_;
  bool centrosymmetric_ = false;
  std::optional<Space_group> space_group_;
};
