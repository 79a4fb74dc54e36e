// The canonical triple: one pass over the point group's equivalents, keeping the smallest
// in lexicographic order; reflections of overlap groups keep their own indices.
#include "symmetry/canonical.h"

#include <algorithm>
#include <array>

#include "symmetry/index_key.h"
#include "symmetry/point_group_table.h"

namespace {

// The rows that a reflection's eight values answer to, in the order of the codes.
constexpr std::array<int32_t, 3> coded_rows[] = {{1, 0, 0},  {0, 1, 0},  {0, 0, 1},  {-1, -1, 0},
                                                 {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {1, 1, 0}};

}  // namespace

Canonical_reduction::Canonical_reduction(int32_t point_group)
    : Canonical_reduction(point_group_operations(point_group)) {}

Canonical_reduction::Canonical_reduction(std::span<const Index_matrix> operations)
    : operations_(operations) {
  for (const Index_matrix& operation : operations) {
    for (std::size_t r = 0; r < 3; ++r) {
      const std::array<int32_t, 3> row{operation(r, 0), operation(r, 1), operation(r, 2)};
      uint8_t code = 0;
      while (code < 8 && coded_rows[code] != row) ++code;
      if (code == 8) coded_ = false;
      codes_.push_back(code);
    }
  }
}

void Canonical_reduction::apply(Reflection_list& node) const {
  if (!is_non_overlapping(&node)) {
    node.min_h = node.h;
    node.min_k = node.k;
    node.min_l = node.l;
    return;
  }
  const Miller_indices t = smallest({node.h, node.k, node.l});
  node.min_h = t.h;
  node.min_k = t.k;
  node.min_l = t.l;
}

Miller_indices Canonical_reduction::smallest(Miller_indices hkl) const {
  // The eight values compare as keys when every one has a key: h, k and l, and i = -(h+k)
  // (their negatives then have one too).
  const int64_t i_wide = -(int64_t{hkl.h} + hkl.k);
  if (!coded_ || !has_index_key(hkl) || !has_index_key(i_wide)) {
    Miller_indices least = hkl;
    for (const Index_matrix& operation : operations_) least = std::min(least, operation * hkl);
    return least;
  }
  const int32_t i = static_cast<int32_t>(i_wide);
  const int32_t values[8] = {hkl.h, hkl.k, hkl.l, i, -hkl.h, -hkl.k, -hkl.l, -i};
  uint64_t least = index_key(hkl);
  for (std::size_t c = 0; c < codes_.size(); c += 3) {
    const uint64_t candidate =
        index_key({values[codes_[c]], values[codes_[c + 1]], values[codes_[c + 2]]});
    least = candidate < least ? candidate : least;
  }
  return indices_of_key(least);
}

namespace {

// One reduction per entry of the point-group table, built on first use; entry 0 has no
// operations and stands for every index outside 1 to 37.
const Canonical_reduction& reduction_of(int32_t point_group) {
  static const std::vector<Canonical_reduction> reductions = [] {
    std::vector<Canonical_reduction> all;
    all.reserve(point_group_count + 1);
    all.emplace_back(std::span<const Index_matrix>{});
    for (int32_t index = 1; index <= point_group_count; ++index) all.emplace_back(index);
    return all;
  }();
  const bool in_table = point_group >= 1 && point_group <= point_group_count;
  return reductions[in_table ? static_cast<std::size_t>(point_group) : 0];
}

}  // namespace

Miller_indices smallest_equivalent(Miller_indices hkl, int32_t point_group, Friedel friedel) {
  const Canonical_reduction& reduction = reduction_of(point_group);
  const Miller_indices smallest = reduction.smallest(hkl);
  if (friedel == Friedel::distinct) return smallest;
  return std::min(smallest, reduction.smallest(-hkl));
}

void find_min_reflection(Reflection_list& node, int32_t point_group) {
  // An overlapped spot is measured as a whole: its lines are never reduced by symmetry.
  const Miller_indices own{node.h, node.k, node.l};
  const Miller_indices smallest =
      is_non_overlapping(&node) ? smallest_equivalent(own, point_group) : own;
  node.min_h = smallest.h;
  node.min_k = smallest.k;
  node.min_l = smallest.l;
}

void reduce_list(Reflection_list* head, int32_t point_group) {
  const Canonical_reduction reduction(point_group);
  for (Reflection_list* node = head; node != nullptr; node = node->next) {
    prefetch_further_on(node);
    if (node->next_overlap == nullptr) reduction.apply(*node);
  }
}
