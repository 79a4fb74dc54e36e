// dravelkorn fcf2hkl FILE.fcf [-o OUT]: the conversion of command F, from an FCF file written
// with LIST 8 to an HKL file (h, k, l, I, sigma; no component column), NAME.hkl by default.
// A file without the LIST 8 marker line is read by its CIF item names (LIST 4 or 6) and
// written in the same way.
#include <iostream>
#include <optional>

#include "batch/batch.h"
#include "fcf/fcf.h"
#include "files/file_names.h"
#include "files/file_replacement.h"
#include "model/model_fcf.h"
#include "report/written_file.h"

namespace {

struct Fcf2hkl_options {
  std::string file_name;
  std::string output;
};

// The conversion into standard_output (standard output, for -o -) or the named file.
int convert(const std::string& name, const std::string& output, File_replacement* standard_output) {
  Fcf_outcome outcome = standard_output != nullptr
                            ? convert_fcf(name, *standard_output, "standard output", true)
                            : convert_fcf_file(name, output, true);
  const auto fail_outcome = [&] {
    const bool to_output = standard_output != nullptr && outcome.error_file != name;
    fail_file((to_output ? "standard output: could not be written" : outcome.error_file) + ": " +
              outcome.error);
  };
  if (!outcome.error.empty()) fail_outcome();
  if (!outcome.marker_found) {
    // No LIST 8 file: an FCF file of LIST 4 or 6, read by the names of its items.
    const Model_read_result model = read_model_fcf(name);
    if (!model.reflection_loop) {
      fail_file(name + ": no reflections found: the file has no _shelx_refinement_sigma line");
    }
    if (!model.ok()) fail_file(name + ": " + model.error);
    std::optional<File_replacement> file;
    if (standard_output == nullptr) file.emplace(output);
    outcome = convert_fcf_rows(hkl_rows(model.data),
                               standard_output != nullptr ? *standard_output : *file,
                               standard_output != nullptr ? "standard output" : output, true);
    if (!outcome.error.empty()) fail_outcome();
  }
  if (outcome.refused) {
    fail_file((standard_output != nullptr ? std::string("standard output") : output) + ": " +
              written_line_warnings(outcome.lines_out_of_columns, 0, 0).front() +
              "; nothing was saved");
  }
  // A marker line without a readable row after it: nothing was written, as F writes nothing,
  // and an older output file must not pass for the result.
  if (outcome.rows == 0) {
    fail_file(name + ": no reflections found after the _shelx_refinement_sigma line");
  }
  report_written(output, outcome.coefficient, outcome.lines_out_of_columns, 0,
                 outcome.lines_with_zero_indices);
  return exit_success;
}

int run_fcf2hkl(const Fcf2hkl_options& options) {
  const std::string& name = options.file_name;
  // F leaves at once when the file is not there; here that is a file that cannot be read.
  if (!file_exists(name)) fail_file(name + ": No such file or directory");
  const std::string output = options.output.empty() ? name + ".hkl" : options.output;
  refuse_output_over_input(output, name, "--output");
  if (output == "-") {
    File_replacement out = File_replacement::standard_output();
    std::cout.flush();
    return convert(name, output, &out);
  }
  return convert(name, output, nullptr);
}

}  // namespace

Verb_action define_fcf2hkl_verb(CLI::App& app) {
  auto options = std::make_shared<Fcf2hkl_options>();
  app.add_option("FILE", options->file_name, "FCF file written with LIST 8 (or LIST 4 or 6)")
      ->required();
  add_output_option(app, options->output)
      ->description("HKL file to write (default FILE.hkl, as command F; - for standard output)");
  return [options] { return run_fcf2hkl(*options); };
}
