// Menu command C: choose the point group, reduce the main chain under it and sort again.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "list/reflection_list.h"

void change_point_group(Console& console, Reflection_list*& head, int32_t& point_group);
