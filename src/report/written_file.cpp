// The warnings under a written reflection file.
#include "report/written_file.h"

#include <cstdio>

#include "hklf5/hklf5_writer.h"
#include "text/number_forms.h"

// Turns the counts and the scale from writing a reflection file into phrases for the user. Counts
// above zero each give one warning, in a fixed order. The refusal text joins these same warnings
// with semicolons, so rewording one here changes the refusal too.
std::vector<std::string> written_line_warnings(int32_t lines_out_of_columns,
                                               int32_t lines_with_component_out_of_column,
                                               int32_t lines_with_zero_indices) {
  std::vector<std::string> warnings;
  if (lines_out_of_columns > 0) {
    warnings.push_back(format_int(lines_out_of_columns) +
                       " lines hold indices that do not fit their columns");
  }
  if (lines_with_component_out_of_column > 0) {
    warnings.push_back(format_int(lines_with_component_out_of_column) +
                       " lines hold twin component numbers that do not fit the component column");
  }
  if (lines_with_zero_indices > 0) {
    warnings.push_back(format_int(lines_with_zero_indices) +
                       " lines hold the indices 0 0 0, at which reading the file stops");
  }
  return warnings;
}

std::string scaling_warning(float coefficient) {
  // The comparison is exact: a coefficient even slightly off 1 is reported.
  if (coefficient == 1.0f) return {};
  return "intensities and sigmas scaled by " + format_real_field(coefficient, 7, 5) +
         " to fit their columns";
}

namespace {

// Six significant digits, in the exponent form where the value needs it (1e+30).
std::string six_digits(float value) {
  char text[32];
  // Trailing zeros are dropped: 0.5 gives "0.5", 1234567 gives "1.23457e+06". Six digits keep
  // every float well within the buffer.
  std::snprintf(text, sizeof text, "%.6g", static_cast<double>(value));
  return text;
}

}  // namespace

std::string save_refusal(const Save_outcome& outcome) {
  std::string text;
  // The fixed 0 keeps the warning about 0 0 0 lines out of the refusal.
  for (const std::string& warning : written_line_warnings(
           outcome.lines_out_of_columns, outcome.lines_with_component_out_of_column, 0)) {
    text += warning + "; ";
  }
  // With no forcing line found, scale 0.001 and 3 values lost, this adds "the largest intensity of
  // the file read forces the scale 0.001, which writes 3 non-zero intensities or sigmas as 0.00;
  // ".
  if (outcome.values_scaled_to_zero > 0) {
    const Scale_forcing_line& line = outcome.forcing_line;
    const std::string forcing =
        line.found ? "the line " + std::to_string(line.h) + " " + std::to_string(line.k) + " " +
                         std::to_string(line.l) + " (component " + std::to_string(line.component) +
                         ") with the value " + six_digits(line.value)
                   : std::string("the largest intensity of the file read");
    text += forcing + " forces the scale " + six_digits(outcome.coefficient) + ", which writes " +
            std::to_string(outcome.values_scaled_to_zero) +
            " non-zero intensities or sigmas as 0.00; ";
  }
  // Each reason already ends in "; ", so these words close the sentence, or stand alone when no
  // reason was added.
  return text + "nothing was saved";
}
