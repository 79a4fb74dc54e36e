// Placeholder until the point-group table lands: every index acts as point group 1.
#include "symmetry/point_group_table.h"

namespace {
constexpr Index_operation identity{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
}

std::string show_point_group(int32_t) { return "1    "; }
std::string point_group_menu_line(int32_t index) { return " [" + std::to_string(index) + "] 1"; }
std::span<const Index_operation> point_group_operations(int32_t) { return {&identity, 1}; }
