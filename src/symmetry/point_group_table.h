// The 37 point-group settings: symbols, the lines that offer them, and the equivalence
// lists that decide which reflections are symmetry equivalent.
#pragma once

#include <cstdint>
#include <span>
#include <string>

constexpr int32_t point_group_count = 37;

// One equivalence operation: each new index is a signed combination of h, k and l
// (i = -(h+k) is the combination {-1,-1,0}).
struct Index_row {
  int32_t h, k, l;
};
struct Index_operation {
  Index_row h, k, l;
};

// The symbol left-aligned in 5 characters; entry 1 ("1    ") for an index outside 1 to 37.
std::string show_point_group(int32_t index);
// " [n] symbol", as the point group command offers it (index 1 to 37).
std::string point_group_menu_line(int32_t index);
// The entry's equivalence list, identity first; empty for an index outside 1 to 37.
std::span<const Index_operation> point_group_operations(int32_t index);
