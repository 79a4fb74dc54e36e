// Menu commands D, R, I and A.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "list/reflection_list.h"

void delete_domain(Console& console, Reflection_list*& head, int32_t& reflection_count,
                   int32_t point_group);
void rename_domain(Console& console, Reflection_list*& head);
void transform_twin(Console& console, Reflection_list*& head);
void add_inversion_twin(Console& console, Reflection_list*& head, int32_t& reflection_count);
