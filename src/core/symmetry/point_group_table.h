// The 37 point-group settings: symbols, the lines that offer them, and the equivalence
// lists that decide which reflections are symmetry equivalent.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

constexpr int32_t point_group_count = 37;

// One new index as a signed combination of h, k and l; the hexagonal index
// i = -(h+k) is the combination {-1, -1, 0}.
struct Index_row {
  int32_t h, k, l;
};
constexpr Index_row operator-(Index_row row) { return {-row.h, -row.k, -row.l}; }

// One equivalence operation: the rows that form the new h, k and l.
struct Index_operation {
  Index_row h, k, l;
};

// Miller indices, ordered lexicographically as signed integers (h first, then k, then l).
struct Index_triple {
  int32_t h, k, l;
  friend constexpr auto operator<=>(const Index_triple&, const Index_triple&) = default;
};

// One row applied to (h, k, l). The sum is formed in uint32_t so that i = -(h+k) wraps
// for indices near the 32-bit limits instead of overflowing; the narrowing is modular.
constexpr int32_t apply_row(Index_row row, Index_triple hkl) {
  const uint32_t sum = static_cast<uint32_t>(row.h) * static_cast<uint32_t>(hkl.h) +
                       static_cast<uint32_t>(row.k) * static_cast<uint32_t>(hkl.k) +
                       static_cast<uint32_t>(row.l) * static_cast<uint32_t>(hkl.l);
  return static_cast<int32_t>(sum);
}

// The equivalent that the operation makes of (h, k, l).
constexpr Index_triple apply_operation(const Index_operation& operation, Index_triple hkl) {
  return {apply_row(operation.h, hkl), apply_row(operation.k, hkl), apply_row(operation.l, hkl)};
}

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
// The entry's equivalence list, identity first; empty for an index outside 1 to 37.
std::span<const Index_operation> point_group_operations(int32_t index);
