// The arithmetic on indices is exact in 64 bits (exact_product), so that any 32-bit index gives
// the right answer; gemmi's own reflection functions form h * 24 in int and would overflow.
#include "crystal/reflection_symmetry.h"

#include <algorithm>
#include <array>

#include "symmetry/point_group_table.h"

namespace {

// The proper rotations among the operations and the negations of the improper ones, each once,
// in the order of the operations: the rotations of the Laue class.
std::vector<Index_matrix> proper_rotations(const std::vector<Index_matrix>& operations) {
  std::vector<Index_matrix> out;
  for (Index_matrix m : operations) {
    if (determinant(m) < 0) m = -m;
    if (std::find(out.begin(), out.end(), m) == out.end()) out.push_back(m);
  }
  return out;
}

std::array<int64_t, 3> wide(Miller_indices hkl) { return {hkl.h, hkl.k, hkl.l}; }

}  // namespace

Reflection_symmetry Reflection_symmetry::of_point_group(int32_t point_group) {
  const int32_t entry = point_group >= 1 && point_group <= point_group_count ? point_group : 1;
  Reflection_symmetry symmetry;
  const std::span<const Index_matrix> operations = point_group_operations(entry);
  symmetry.operations_.assign(operations.begin(), operations.end());
  symmetry.laue_rotations_ = proper_rotations(symmetry.operations_);
  symmetry.centrosymmetric_ = is_centrosymmetric(entry);
  return symmetry;
}

Reflection_symmetry Reflection_symmetry::of_space_group(const Space_group& group) {
  // The space group's rotation R acts as h' = h R on a row; on a column that is R^T.
  Reflection_symmetry symmetry;
  for (const Space_group_operation& op : group.operations()) {
    const Index_matrix m = transposed(op.rotation);
    if (std::find(symmetry.operations_.begin(), symmetry.operations_.end(), m) ==
        symmetry.operations_.end()) {
      symmetry.operations_.push_back(m);
    }
  }
  symmetry.laue_rotations_ = proper_rotations(symmetry.operations_);
  symmetry.centrosymmetric_ = group.centrosymmetric();
  symmetry.space_group_ = group;
  return symmetry;
}

bool Reflection_symmetry::is_centric(Miller_indices hkl) const {
  if (space_group_) return space_group_->is_centric(hkl);
  const std::array<int64_t, 3> minus{-int64_t{hkl.h}, -int64_t{hkl.k}, -int64_t{hkl.l}};
  for (const Index_matrix& m : operations_)
    if (exact_product(m, hkl) == minus) return true;
  return false;
}

int32_t Reflection_symmetry::epsilon(Miller_indices hkl) const {
  if (space_group_) return space_group_->epsilon(hkl);
  int32_t count = 0;
  for (const Index_matrix& m : operations_)
    if (exact_product(m, hkl) == wide(hkl)) ++count;
  return count;
}

bool Reflection_symmetry::is_absent(Miller_indices hkl) const {
  return space_group_ && space_group_->is_absent(hkl);
}
