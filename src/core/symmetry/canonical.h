// The canonical triple of a reflection: the lexicographically smallest of its symmetry
// equivalents, or its own indices when it belongs to an overlap group.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "list/reflection_list.h"
#include "symmetry/point_group_table.h"

// Stores the canonical triple of node under the point group index in min_h, min_k, min_l.
void find_min_reflection(Reflection_list& node, int32_t point_group);

// The same for many nodes under one point group: each operation is read once as three of the
// eight values +-h, +-k, +-l, +-i of a reflection, and for indices up to 2^19 in magnitude the
// equivalents are compared as single packed numbers. Gives exactly what find_min_reflection
// gives (which it falls back on for larger indices).
class Canonical_reduction {
 public:
  explicit Canonical_reduction(int32_t point_group);
  // The same for a list of operations (identity first), which must outlive the reduction.
  explicit Canonical_reduction(std::span<const Index_operation> operations);
  void apply(Reflection_list& node) const;
  // The lexicographically smallest equivalent of a triple under the group.
  Index_triple smallest(Index_triple hkl) const;

 private:
  std::span<const Index_operation> operations_;
  bool coded_ = true;           // every row is one of the eight values
  std::vector<uint8_t> codes_;  // three per operation
};

// The reduction the point group command makes before its sort: the canonical triple under the
// group for every main node without an overlap chain. Main nodes heading a group, and their
// members, keep the triples they have; the list keeps its order.
void reduce_list(Reflection_list* head, int32_t point_group);
