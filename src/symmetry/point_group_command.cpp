// Placeholder until the point group command lands.
#include "symmetry/point_group_command.h"

void change_point_group(Console&, Reflection_list*&, int32_t&) {}
