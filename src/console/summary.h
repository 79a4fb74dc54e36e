// The data set summary shown above the main menu.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"
#include "reflections/reflection_list.h"

void show_statistics(Console& console, const std::string& input_file_name,
                     const Reflection_list* head, int32_t point_group, int32_t reflection_count);
