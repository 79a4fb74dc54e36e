// Checks the invariants of the reflection list: the two chains and their back links, the
// group heads, that every node is reached once, the sign rule and the count.
#pragma once

#include <cstdint>
#include <string>

#include "list/reflection_list.h"

// Empty when every invariant holds, otherwise a description of the first fault found.
// With check_signs the sign rule is checked too (members negative, main nodes zero or
// positive), which renaming or adding with odd numbers could break.
std::string check_list(const Reflection_list* head, int32_t reflection_count,
                       bool check_signs = true);

// Empty when the main chain is in ascending (component, min_h, min_k, min_l) order.
std::string check_sorted(const Reflection_list* head);

// Number of nodes reached by the standard walk.
int32_t count_nodes(const Reflection_list* head);
