// The canonical triple: one pass over the point group's equivalents, keeping the smallest
// in lexicographic order; reflections of overlap groups keep their own indices.
#include "symmetry/canonical.h"

#include <algorithm>
#include <array>

#include "symmetry/point_group_table.h"

namespace {

// The rows that a reflection's eight values answer to, in the order of the codes.
constexpr std::array<int32_t, 3> coded_rows[] = {{1, 0, 0},  {0, 1, 0},  {0, 0, 1},  {-1, -1, 0},
                                                 {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {1, 1, 0}};

// Indices of at most 2^19 in magnitude give values below 2^20 (i is -(h+k)); each packs,
// raised by 2^20, into 21 bits, and the packed numbers order as the triples do.
constexpr int32_t packable = 1 << 19;
constexpr uint32_t bias = 1u << 20;
constexpr uint64_t field_mask = (uint64_t{1} << 21) - 1;

bool is_packable(int32_t index) { return index > -packable && index < packable; }

uint64_t packed(uint32_t h, uint32_t k, uint32_t l) {
  return uint64_t{h + bias} << 42 | uint64_t{k + bias} << 21 | uint64_t{l + bias};
}

int32_t unpacked(uint64_t key, int shift) {
  return static_cast<int32_t>(static_cast<uint32_t>((key >> shift) & field_mask) - bias);
}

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
  if (!coded_ || !is_packable(hkl.h) || !is_packable(hkl.k) || !is_packable(hkl.l)) {
    Miller_indices least = hkl;
    for (const Index_matrix& operation : operations_) least = std::min(least, operation * hkl);
    return least;
  }
  const uint32_t h = static_cast<uint32_t>(hkl.h);
  const uint32_t k = static_cast<uint32_t>(hkl.k);
  const uint32_t l = static_cast<uint32_t>(hkl.l);
  const uint32_t i = 0u - (h + k);
  const uint32_t values[8] = {h, k, l, i, 0u - h, 0u - k, 0u - l, 0u - i};
  uint64_t least = packed(h, k, l);
  for (std::size_t c = 0; c < codes_.size(); c += 3) {
    const uint64_t candidate =
        packed(values[codes_[c]], values[codes_[c + 1]], values[codes_[c + 2]]);
    least = candidate < least ? candidate : least;
  }
  return {unpacked(least, 42), unpacked(least, 21), unpacked(least, 0)};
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
