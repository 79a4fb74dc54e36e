// The canonical triple of a reflection: the lexicographically smallest of its symmetry
// equivalents, or its own indices when it belongs to an overlap group.
#pragma once

#include <cstdint>

#include "reflections/reflection_list.h"

// Stores the canonical triple of node under the point group index in min_h, min_k, min_l.
void find_min_reflection(Reflection_list& node, int32_t point_group);
