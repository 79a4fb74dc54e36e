// Editing twin components in the list: delete, renumber, transform, add by twin law.
// Each function changes the list in place and keeps its invariants; none of them sorts.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "list/reflection_list.h"

using Index_matrix = std::array<int32_t, 9>;  // SHELXL order, row by row
using Miller_indices = std::array<int32_t, 3>;

// (h, k, l) multiplied by the matrix as a column, each product and sum wrapping in 32 bits.
Miller_indices transformed_indices(const Index_matrix& matrix, int32_t h, int32_t k, int32_t l);

// Removes the component's lines within scope 'N', 'O' or 'A'. Returns false, having
// removed nothing more, when the non-overlapping phase would remove the last main node.
bool domain_kill(Reflection_list*& head, int32_t number, char scope, int32_t& reflection_count,
                 int32_t point_group);

// Whether renumbering old_number to new_number keeps the sign rule (members negative, main
// nodes zero or positive) that saving relies on.
bool valid_rename(int32_t old_number, int32_t new_number);

// Gives the component old_number the number new_number (members keep their minus sign).
// Returns the number of nodes whose component changed.
int32_t rename_component(Reflection_list* head, int32_t old_number, int32_t new_number);

// Multiplies h, k, l of every node of the component (of all components for 0; -n acts as n)
// by the matrix; canonical triples stay as they were. Returns the number of nodes changed.
int32_t transform_component(Reflection_list* head, int32_t number, const Index_matrix& matrix);

// The labels of all component numbers, each once, in the order the standard walk meets them.
std::vector<uint32_t> labels_in_use(const Reflection_list* head);

// The smallest label of 1 or more that is not in the list.
int32_t smallest_free_label(const std::vector<uint32_t>& labels);

struct Added_component {
  int32_t label = 0;  // the new component's label, chosen even when nothing matched
  int32_t added = 0;  // number of new nodes
};

// For every node of the component number (0 or more) adds an overlapping line of a new
// component with the indices transformed by the twin law and the same intensity and sigma.
Added_component add_twin_component(Reflection_list* head, int32_t number,
                                   const Index_matrix& twin_law, int32_t& reflection_count);
