// The canonical triple: one pass over the point group's equivalents, keeping the smallest
// in lexicographic order; reflections of overlap groups keep their own indices.
#include "symmetry/canonical.h"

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
