// The canonical triple of a reflection: the lexicographically smallest of its symmetry
// equivalents, or its own indices when it belongs to an overlap group.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "list/reflection_list.h"
#include "symmetry/point_group_table.h"

// The smallest equivalent under a list of operations (identity first): each operation is read
// once as three of the eight values +-h, +-k, +-l, +-i of a reflection, and where all eight
// have an index key (symmetry/index_key.h) the equivalents are compared as keys; larger
// indices, and operations with other rows, take every product M h in turn. Both give the same
// triple.
class Canonical_reduction {
 public:
  explicit Canonical_reduction(int32_t point_group);
  // The same for a list of operations (identity first), which must outlive the reduction.
  explicit Canonical_reduction(std::span<const Index_matrix> operations);
  // Stores the canonical triple of node in min_h, min_k, min_l.
  void apply(Reflection_list& node) const;
  // The lexicographically smallest equivalent of a triple under the group.
  Miller_indices smallest(Miller_indices hkl) const;

 private:
  std::span<const Index_matrix> operations_;
  bool coded_ = true;           // every row is one of the eight values
  std::vector<uint8_t> codes_;  // three per operation
};

// Whether h and -h count as equivalent (Friedel's law: the point group with the inversion
// added, its Laue class) or only the point group's own operations relate indices.
enum class Friedel { distinct, equivalent };

// The lexicographically smallest equivalent of hkl under the point group (1 to 37; hkl itself
// for any other index), under its Laue class with Friedel::equivalent.
Miller_indices smallest_equivalent(Miller_indices hkl, int32_t point_group,
                                   Friedel friedel = Friedel::distinct);

// Stores the canonical triple of node under the point group index in min_h, min_k, min_l.
void find_min_reflection(Reflection_list& node, int32_t point_group);

// The reduction the point group command makes before its sort: the canonical triple under the
// group for every main node without an overlap chain. Main nodes heading a group, and their
// members, keep the triples they have; the list keeps its order.
void reduce_list(Reflection_list* head, int32_t point_group);
