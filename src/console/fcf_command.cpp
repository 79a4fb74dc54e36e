// Menu command F: convert an FCF (LIST 8) file into NAME.hkl and report the coefficient.
#include "console/fcf_command.h"

#include "console/console.h"
#include "console/save_command.h"
#include "fcf/fcf.h"
#include "files/file_names.h"
#include "text/number_forms.h"

// Asks for a file name and converts that file into one of the same name with .hkl added. An empty
// name or one that does not exist returns at once, with no message or key press; every later
// outcome, failures included, waits for a key so that its lines can be read before the screen is
// cleared.
void fcf_to_hkl(Console& console) {
  console.clear_screen();
  console.empty_line();
  console.line(" Enter the file name (SHELXL FCF LIST 8):");
  const std::string name = file_name_of(console.get_line());
  if (name.empty()) return;
  if (!file_exists(name)) return;

  const Fcf_outcome outcome = convert_fcf_file(name, name + ".hkl");
  if (!outcome.error.empty()) {
    // The file named in the outcome tells the two failures apart: the typed name means reading
    // failed, another name writing.
    const char* what = outcome.error_file == name ? "read" : "saved";
    console.line(std::string(" The file could not be ") + what + ": " + outcome.error_file + ": " +
                 outcome.error);
  } else if (!outcome.marker_found) {
    console.line(" No reflections found: the file has no _shelx_refinement_sigma line.");
  } else if (outcome.rows == 0) {
    console.line(" No reflections found after the _shelx_refinement_sigma line.");
  } else {
    console.line(" Done. Scaling coefficient: " + format_real_field(outcome.coefficient, 7, 5));
    warn_about_written_lines(console, outcome.lines_out_of_columns, 0,
                             outcome.lines_with_zero_indices);
  }
  console.wait_for_key();
  console.clear_screen();
}
