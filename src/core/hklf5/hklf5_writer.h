// Writing the list as an HKLF 5 file, each overlap group members first and closing line last,
// with intensities and sigmas scaled by one coefficient so that they fit their 8 columns.
#pragma once

#include <cstdint>
#include <string>

#include "list/reflection_list.h"

// The first of result1.hkl, result2.hkl, ... that names nothing in the working directory.
std::string default_save_name();

// 99999.99 / the strongest intensity when that is above 99999.99, otherwise 1.
float scaling_coefficient(float largest_intensity);

// The extremes of the intensities and sigmas a command writes. Infinite values are left out:
// no coefficient brings them into a field.
struct Written_values {
  float largest_positive = 0.0f;
  float largest_negative_magnitude = 0.0f;
  void add(float value);
};

// min(coefficient, 99999.99 / largest positive, 9999.99 / largest negative magnitude), a
// term without such values left out: every scaled value then fits its field.
float fitting_coefficient(float coefficient, const Written_values& values);

// value x coefficient. With a coefficient below 1, a product that would still round to
// 100000.00 or -10000.00 is held at 99999.99 or -9999.99.
float scaled_value(float value, float coefficient);

// Indices and component numbers take 4 columns: -999 to 9999.
bool fits_index_columns(int32_t value);

// What a save does with lines that the written file would not give back as they are: write
// them with the warnings (the menu's S), or write nothing (the batch verbs).
enum class Lossy_save { write, refuse };

// The line whose value forces a coefficient below 1: its indices, component and the value.
struct Scale_forcing_line {
  bool found = false;  // false: the largest intensity of the file read, no longer in the list
  int32_t h = 0, k = 0, l = 0, component = 0;
  float value = 0.0f;
};

struct Save_outcome {
  float coefficient = 1.0f;                        // the coefficient used
  int32_t lines_out_of_columns = 0;                // lines whose indices overflow their 4 columns
  int32_t lines_with_component_out_of_column = 0;  // lines whose component number overflows
  int32_t lines_with_zero_indices = 0;             // lines with h = k = l = 0, where reading stops
  // Intensities and sigmas that are not 0.00 unscaled but that the coefficient writes as 0.00.
  int64_t values_scaled_to_zero = 0;
  Scale_forcing_line forcing_line;  // where the coefficient is below 1
  // Lossy_save::refuse and a line out of its columns or a value scaled to zero: nothing was
  // written and the named file is as it was (error stays empty).
  bool refused = false;
  std::string error;  // empty when the file was saved; the reason otherwise
};

// Writes every node of the list, scaled by min(scaling_coefficient(max_intensity), what
// fits). On failure the named file is left as it was.
Save_outcome save_hklf5_file(const std::string& file_name, const Reflection_list* head,
                             float max_intensity, Lossy_save lossy = Lossy_save::write);

class File_replacement;
// The same into a file prepared by the caller (or standard output), committed at the end.
Save_outcome save_hklf5(File_replacement& file, const Reflection_list* head, float max_intensity,
                        Lossy_save lossy = Lossy_save::write);

// Whether the value, not 0.00 as written unscaled, is written as 0.00 (or -0.00) once scaled.
bool scaled_to_zero(float value, float coefficient);
