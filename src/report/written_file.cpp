// The warnings under a written reflection file.
#include "report/written_file.h"

#include "text/number_forms.h"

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
  if (coefficient == 1.0f) return {};
  return "intensities and sigmas scaled by " + format_real_field(coefficient, 7, 5) +
         " to fit their columns";
}
