// Editing twin components in the list: delete, renumber, transform, add by twin law.
#pragma once

#include <array>
#include <cstdint>

#include "reflections/reflection_list.h"

using Index_matrix = std::array<int32_t, 9>;  // SHELXL order, row by row

// Removes the component's lines within scope 'N', 'O' or 'A'. Returns false, having
// removed nothing more, when the non-overlapping phase would remove the last main node.
bool domain_kill(Reflection_list*& head, int32_t number, char scope, int32_t& reflection_count,
                 int32_t point_group);
