// The canonical triple: one pass over the point group's equivalents, keeping the smallest
// in lexicographic order; reflections of overlap groups keep their own indices.
#include "symmetry/canonical.h"

#include <algorithm>

#include "symmetry/point_group_table.h"

void find_min_reflection(Reflection_list& node, int32_t point_group) {
  const Index_triple own{node.h, node.k, node.l};
  Index_triple smallest = own;
  // An overlapped spot is measured as a whole: its lines are never reduced by symmetry.
  // Outside 1 to 37 the list is empty, which leaves the indices as under point group 1.
  if (is_non_overlapping(&node)) {
    for (const Index_operation& operation : point_group_operations(point_group)) {
      const Index_triple candidate = apply_operation(operation, own);
      if (candidate < smallest) smallest = candidate;
    }
  }
  node.min_h = smallest.h;
  node.min_k = smallest.k;
  node.min_l = smallest.l;
}

namespace {

// The rows that a reflection's eight values answer to, in the order of the codes.
constexpr Index_row coded_rows[] = {{1, 0, 0},  {0, 1, 0},  {0, 0, 1},  {-1, -1, 0},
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

Canonical_reduction::Canonical_reduction(std::span<const Index_operation> operations)
    : operations_(operations) {
  for (const Index_operation& operation : operations) {
    for (const Index_row& row : {operation.h, operation.k, operation.l}) {
      uint8_t code = 0;
      while (code < 8 && !(coded_rows[code].h == row.h && coded_rows[code].k == row.k &&
                           coded_rows[code].l == row.l)) {
        ++code;
      }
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
  const Index_triple t = smallest({node.h, node.k, node.l});
  node.min_h = t.h;
  node.min_k = t.k;
  node.min_l = t.l;
}

Index_triple Canonical_reduction::smallest(Index_triple hkl) const {
  if (!coded_ || !is_packable(hkl.h) || !is_packable(hkl.k) || !is_packable(hkl.l)) {
    Index_triple least = hkl;
    for (const Index_operation& operation : operations_) {
      least = std::min(least, apply_operation(operation, hkl));
    }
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

void reduce_list(Reflection_list* head, int32_t point_group) {
  const Canonical_reduction reduction(point_group);
  for (Reflection_list* node = head; node != nullptr; node = node->next) {
    prefetch_further_on(node);
    if (node->next_overlap == nullptr) reduction.apply(*node);
  }
}
