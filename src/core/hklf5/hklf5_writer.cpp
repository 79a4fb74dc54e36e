// The HKLF 5 writer: the coefficient that keeps every written value inside its columns, and
// the list written group by group in file form.
#include "hklf5/hklf5_writer.h"

#include <cmath>
#include <optional>
#include "files/file_names.h"
#include "files/file_replacement.h"
#include "hklf5/hklf5_format.h"

namespace {

constexpr float largest_field_value = 99999.99f;
constexpr float largest_negative_field_magnitude = 9999.99f;

// The members of each overlap chain in chain order, then the main node that closes the group:
// the order of the lines in an HKLF 5 file.
template <typename Visit>
void for_each_in_file_order(const Reflection_list* head, Visit visit) {
  for (const Reflection_list* main = head; main != nullptr; main = main->next) {
    prefetch_further_on(main);
    for (const Reflection_list* m = main->next_overlap; m != nullptr; m = m->next_overlap) {
      visit(m);
    }
    visit(main);
  }
}

// Hundredths as the 8-column field shows them: |value| x 100 rounded half away from zero
// (exact in double precision, as in the field writer).
double rounded_hundredths(float value) {
  return std::floor(std::fabs(static_cast<double>(value)) * 100.0 + 0.5);
}

}  // namespace

float scaled_value(float value, float coefficient);
bool scaled_to_zero(float value, float coefficient);

namespace {

// The largest positive value and the largest negative one, with their lines, of every
// intensity and sigma written: the line that forces a coefficient is one of them.
struct Extreme_lines {
  const Reflection_list* positive = nullptr;
  float positive_value = 0.0f;
  const Reflection_list* negative = nullptr;
  float negative_value = 0.0f;
  void add(const Reflection_list* node, float value) {
    if (std::isinf(value)) return;
    if (value > positive_value) positive = node, positive_value = value;
    if (value < negative_value) negative = node, negative_value = value;
  }
};

Scale_forcing_line forcing_line_of(const Extreme_lines& extremes, float coefficient) {
  Scale_forcing_line line;
  const Reflection_list* node = nullptr;
  if (extremes.positive != nullptr &&
      largest_field_value / extremes.positive_value <= coefficient) {
    node = extremes.positive, line.value = extremes.positive_value;
  } else if (extremes.negative != nullptr &&
             largest_negative_field_magnitude / -extremes.negative_value <= coefficient) {
    node = extremes.negative, line.value = extremes.negative_value;
  }
  if (node == nullptr) return line;
  line.found = true;
  line.h = node->h, line.k = node->k, line.l = node->l, line.component = node->component;
  return line;
}

// The save in two passes over the list: the coefficient and what would be lost, then the
// lines, into the file that open_output prepares (not at all when the save is refused).
template <typename Open_output>
Save_outcome save_hklf5_with(const Reflection_list* head, float max_intensity, Lossy_save lossy,
                             Open_output open_output) {
  Save_outcome outcome;
  Written_values values;
  Extreme_lines extremes;
  for_each_in_file_order(head, [&](const Reflection_list* node) {
    values.add(node->intensity);
    values.add(node->sigma);
    extremes.add(node, node->intensity);
    extremes.add(node, node->sigma);
    if (!fits_index_columns(node->h) || !fits_index_columns(node->k) ||
        !fits_index_columns(node->l)) {
      ++outcome.lines_out_of_columns;
    }
    // A member line carries the negative number: component 1000 and above (read from a file;
    // the edits refuse to make one) cannot be written as a member.
    if (!fits_index_columns(node->component)) ++outcome.lines_with_component_out_of_column;
    // A transformation by a singular matrix can make such a line; readers stop at it.
    if (node->h == 0 && node->k == 0 && node->l == 0) ++outcome.lines_with_zero_indices;
  });
  const float coefficient = fitting_coefficient(scaling_coefficient(max_intensity), values);
  outcome.coefficient = coefficient;
  if (coefficient < 1.0f) {
    outcome.forcing_line = forcing_line_of(extremes, coefficient);
    for_each_in_file_order(head, [&](const Reflection_list* node) {
      if (scaled_to_zero(node->intensity, coefficient)) ++outcome.values_scaled_to_zero;
      if (scaled_to_zero(node->sigma, coefficient)) ++outcome.values_scaled_to_zero;
    });
  }
  if (lossy == Lossy_save::refuse &&
      (outcome.lines_out_of_columns > 0 || outcome.lines_with_component_out_of_column > 0 ||
       outcome.values_scaled_to_zero > 0)) {
    outcome.refused = true;
    return outcome;
  }

  File_replacement& file = open_output();
  if (!file.ok()) {
    outcome.error = file.error();
    return outcome;
  }
  std::string& out = file.buffer();
  for_each_in_file_order(head, [&](const Reflection_list* node) {
    append_hklf5_line(out, {node->h, node->k, node->l}, scaled_value(node->intensity, coefficient),
                      scaled_value(node->sigma, coefficient), node->component);
    file.flush_if_full();
  });
  if (!file.commit()) outcome.error = file.error();
  return outcome;
}

}  // namespace

std::string default_save_name() {
  for (int64_t number = 1;; ++number) {
    std::string name = "result" + std::to_string(number) + ".hkl";
    // Anything of that name counts, a directory or a dangling link included.
    if (!file_exists(name, false)) return name;
  }
}

float scaling_coefficient(float largest_intensity) {
  return largest_intensity > largest_field_value ? largest_field_value / largest_intensity : 1.0f;
}

void Written_values::add(float value) {
  if (std::isinf(value)) return;
  if (value > largest_positive) largest_positive = value;
  if (-value > largest_negative_magnitude) largest_negative_magnitude = -value;
}

float fitting_coefficient(float coefficient, const Written_values& values) {
  float result = coefficient;
  if (values.largest_positive > 0.0f) {
    result = std::fmin(result, largest_field_value / values.largest_positive);
  }
  if (values.largest_negative_magnitude > 0.0f) {
    result =
        std::fmin(result, largest_negative_field_magnitude / values.largest_negative_magnitude);
  }
  return result;
}

float scaled_value(float value, float coefficient) {
  const float scaled = value * coefficient;
  if (coefficient < 1.0f) {
    // 100000.00 needs 9 characters, -10000.00 too.
    if (scaled > 0.0f && rounded_hundredths(scaled) >= 10000000.0) return largest_field_value;
    if (scaled < 0.0f && rounded_hundredths(scaled) >= 1000000.0) {
      return -largest_negative_field_magnitude;
    }
  }
  return scaled;
}

bool fits_index_columns(int32_t value) { return value >= -999 && value <= 9999; }

Save_outcome save_hklf5_file(const std::string& file_name, const Reflection_list* head,
                             float max_intensity, Lossy_save lossy) {
  // A refused save is decided before the temporary file is made: nothing is left behind.
  Save_outcome outcome;
  std::optional<File_replacement> file;
  outcome = save_hklf5_with(head, max_intensity, lossy,
                            [&]() -> File_replacement& { return file.emplace(file_name); });
  return outcome;
}

Save_outcome save_hklf5(File_replacement& file, const Reflection_list* head, float max_intensity,
                        Lossy_save lossy) {
  return save_hklf5_with(head, max_intensity, lossy, [&]() -> File_replacement& { return file; });
}

bool scaled_to_zero(float value, float coefficient) {
  return coefficient < 1.0f && rounded_hundredths(value) > 0.0 &&
         rounded_hundredths(scaled_value(value, coefficient)) == 0.0;
}
