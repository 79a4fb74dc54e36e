// The 37 point-group settings: symbols, the lines that offer them, and the equivalence
// lists that decide which reflections are symmetry equivalent.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "symmetry/miller_indices.h"

constexpr int32_t point_group_count = 37;

// The symbol as the lists write it, without blanks ("4/mmm", "-3m1"); that of entry 1 for an
// index outside 1 to 37.
std::string point_group_symbol(int32_t index);
// The symbol left-aligned in 5 characters, as the summary shows it; entry 1 ("1    ") for an
// index outside 1 to 37.
std::string show_point_group(int32_t index);
// The entry (1 to 37) whose symbol is exactly the text; nothing for any other text.
std::optional<int32_t> point_group_of_symbol(std::string_view symbol);
// " [n] symbol", as the point group command offers it (index 1 to 37).
std::string point_group_menu_line(int32_t index);
// The entry of the Laue class (the group with the inversion added; the group itself when it
// holds the inversion); that of entry 1 for an index outside 1 to 37.
int32_t laue_class(int32_t index);
// Whether the group holds the inversion (-h -k -l is an equivalent of h k l); that of entry 1
// for an index outside 1 to 37.
bool is_centrosymmetric(int32_t index);
// The entry's equivalence list, identity first; empty for an index outside 1 to 37.
std::span<const Index_matrix> point_group_operations(int32_t index);
