// Menu command S: propose a free name, save the list as an HKLF 5 file and report the
// scaling coefficient, or why the file could not be saved (the list is kept either way).
#include "console/save_command.h"

#include "console/console.h"
#include "report/written_file.h"
#include "text/number_forms.h"

void warn_about_written_lines(Console& console, int32_t lines_out_of_columns,
                              int32_t lines_with_component_out_of_column,
                              int32_t lines_with_zero_indices) {
  for (const std::string& warning : written_line_warnings(
           lines_out_of_columns, lines_with_component_out_of_column, lines_with_zero_indices)) {
    console.line(" Warning: " + warning + ".");
  }
}

void save_file(Console& console, const Data_set& data) {
  const std::string default_name = default_save_name();
  console.clear_screen();
  console.empty_line();
  console.line(" Enter the file name [" + default_name + "]:");
  const std::string answer = file_name_of(console.get_line());
  const std::string name = answer.empty() ? default_name : answer;

  const Save_outcome outcome = data.save(name);
  console.empty_line();
  if (outcome.error.empty()) {
    console.line(" File saved. Scaling coefficient: " +
                 format_real_field(outcome.coefficient, 7, 5));
    warn_about_written_lines(console, outcome.lines_out_of_columns,
                             outcome.lines_with_component_out_of_column,
                             outcome.lines_with_zero_indices);
  } else {
    console.line(" The file could not be saved: " + name + ": " + outcome.error);
  }
  console.wait_for_key();
  console.clear_screen();
}
