// Menu command T: the detailed statistics report.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "list/reflection_list.h"

void show_detailed_statistics(Console& console, const Reflection_list* head, int32_t point_group);
