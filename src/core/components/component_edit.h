// Editing twin components in the list: delete, renumber, transform, add by twin law.
// Each function changes the list in place and keeps its invariants; none of them sorts.
#pragma once

#include <cstdint>
#include <vector>

#include "list/reflection_list.h"
#include "symmetry/miller_indices.h"

// Whether the determinant is 0. Such a matrix maps some indices onto 0 0 0 (all of them for
// the zero matrix), where reading a saved file stops.
bool is_singular(const Index_matrix& matrix);

// Which lines of a component a deletion takes: single reflections, lines of overlap groups,
// or both.
enum class Delete_scope { non_overlapping, overlapping, all };

// Removes the component's lines within the scope. Returns false, having removed nothing more,
// when the non-overlapping phase would remove the last main node.
bool domain_kill(Reflection_list*& head, int32_t number, Delete_scope scope,
                 int32_t& reflection_count, int32_t point_group);

// A member line writes its component number with a minus sign in the 4-column component
// field, so no component number above this can be saved.
inline constexpr int32_t largest_component_number = 999;

// Why a component edit is refused.
enum class Component_refusal {
  none,
  invalid_number,  // below what the edit takes (see the checks below)
  beyond_column,   // above largest_component_number
};

// Renumbering old_number to new_number keeps the sign rule that saving relies on (members
// negative, main nodes zero or positive) when old_number is 0 or more and new_number 1 or
// more, and the new number fits the component column.
Component_refusal rename_refusal(int32_t old_number, int32_t new_number);

// Adding by a twin law takes a component number of 0 or more: a negative number would take
// members for main nodes.
Component_refusal twin_source_refusal(int32_t number);
// A new component's label must fit the component column.
Component_refusal new_label_refusal(int32_t label);

// Gives the component old_number the number new_number (members keep their minus sign).
// Returns the number of nodes whose component changed.
int32_t rename_component(Reflection_list* head, int32_t old_number, int32_t new_number);

// Multiplies h, k, l of every node of the component (of all components for 0; -n acts as n)
// by the matrix (M h, wrapping in 32 bits); canonical triples stay as they were. Returns the number
// of nodes changed.
int32_t transform_component(Reflection_list* head, int32_t number, const Index_matrix& matrix);

// The labels of all component numbers, each once, in the order the standard walk meets them.
std::vector<uint32_t> labels_in_use(const Reflection_list* head);

// The smallest label of 1 or more that is not in the list.
int32_t smallest_free_label(const std::vector<uint32_t>& labels);

// For every node of the component number (0 or more; see twin_source_refusal) adds an overlapping
// line of the new component `label` (smallest_free_label of the list) with the indices
// transformed by the twin law and the same intensity and sigma. Returns the number of lines
// added.
int32_t add_twin_component(Reflection_list* head, int32_t number, int32_t label,
                           const Index_matrix& twin_law, int32_t& reflection_count);
