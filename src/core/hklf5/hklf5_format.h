// The HKLF 5 line layout, 3I4,2F8.2,I4: h, k, l in columns 1-12, I and sigma in 13-28,
// the twin component in 29-32 (negative for every line of an overlap group but its last).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "symmetry/miller_indices.h"

struct Hklf5_line {
  int32_t h = 0;
  int32_t k = 0;
  int32_t l = 0;
  float intensity = 0.0f;
  float sigma = 0.0f;
  int32_t component = 0;
};

// One fixed field: its first column (from 1), its width and, for a real, its decimals.
struct Hklf5_field {
  int column;
  int width;
  int decimals;
  constexpr int offset() const { return column - 1; }
  constexpr int end() const { return column - 1 + width; }
};

// The six fields of a line, the one description that the readers and the writer use.
struct Hklf5_layout {
  Hklf5_field h, k, l, intensity, sigma, component;
};
inline constexpr Hklf5_layout hklf5_layout{{1, 4, 0},  {5, 4, 0},  {9, 4, 0},
                                           {13, 8, 2}, {21, 8, 2}, {29, 4, 0}};

// One data line, each field read by parse_int_field or parse_real_field (text/number_reading.h);
// a field beyond the end of the line reads as blanks. False when a field holds a character its
// form does not allow. Plainly
// written lines take a quick path that must give exactly what parse_hklf5_fields gives.
bool parse_hklf5_line(std::string_view line, Hklf5_line& out);
// The same line read field by field with the general field readers.
bool parse_hklf5_fields(std::string_view line, Hklf5_line& out);

// Appends h, k, l (4 columns each), I and sigma (8 columns, 2 decimals) and, when given,
// the component (4 columns), then a line feed.
void append_hklf5_line(std::string& out, Miller_indices hkl, float intensity, float sigma,
                       std::optional<int32_t> component);
