// Menu command M: merge, with the counts before and after.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "list/reflection_list.h"

void merge_data(Console& console, Reflection_list*& head, int32_t& reflection_count);
