// The options that several verbs share, with the same names and meaning everywhere.
#include "batch/batch.h"

CLI::Option* add_input_argument(CLI::App& app, std::string& file_name, const std::string& what) {
  // CLI11 stores a reference to file_name, as it does for the variables in the functions below, so
  // the caller's variable must live until parsing is done.
  return app.add_option("FILE", file_name, what + " (- reads standard input)")->required();
}

// The text is taken as typed and interpreted later. Callers keep the returned option to ask
// whether -p was given at all.
CLI::Option* add_point_group_option(CLI::App& app, std::string& text) {
  return app.add_option("-p,--point-group", text,
                        "point group by symbol (2/m, -3m1, m-3m) or number 1-37");
}

Cell_options add_cell_options(CLI::App& app, std::vector<double>& cell, std::string& ins_file) {
  CLI::Option* by_numbers =
      app.add_option("--cell", cell, "unit cell: a b c alpha beta gamma")->expected(6);
  CLI::Option* by_file = app.add_option(
      "--ins", ins_file, "file with a CELL line (.ins, .res, .p4p) or CIF _cell_ items");
  // The cell can come from one source only, so giving both options is a usage error. Both are
  // returned so that a verb can test or constrain them further.
  by_numbers->excludes(by_file);
  by_file->excludes(by_numbers);
  return {by_numbers, by_file};
}

// Not required here; a verb that cannot do without a file adds that itself, as merge does.
CLI::Option* add_output_option(CLI::App& app, std::string& file_name) {
  return app.add_option("-o,--output", file_name, "file to write (- for standard output)");
}

CLI::Option* add_json_flag(CLI::App& app, bool& json) {
  return app.add_flag("--json", json, "print one JSON object instead of text");
}

CLI::Option* add_strict_flag(CLI::App& app, bool& strict) {
  return app.add_flag("--strict", strict, "fail when reading stopped before the end of the data");
}

CLI::Option* add_hklf_option(CLI::App& app, int32_t& form) {
  // Without the option, form keeps the value the caller gave it, which must therefore be neither 4
  // nor 5 if the file is to decide.
  return app
      .add_option("--hklf", form,
                  "4 or 5: read the labels as batch numbers (4) or twin components (5); by "
                  "default a file with overlap groups is HKLF 5, one without is HKLF 4")
      ->check(CLI::IsMember({4, 5}));
}

CLI::Option* add_reflection_file_argument(CLI::App& app, std::string& file_name) {
  return add_input_argument(app, file_name, "HKLF 5 or HKLF 4 reflection file");
}

// Takes the three options in one call, so verbs that report on a file list them in the same order
// in their help.
void add_report_flags(CLI::App& app, bool& json, bool& strict, int32_t& form) {
  add_json_flag(app, json);
  add_strict_flag(app, strict);
  add_hklf_option(app, form);
}

void add_overload_options(CLI::App& app, Overload_options& options) {
  // The limit itself counts: with the default, an intensity of exactly 999999 is an overload.
  app.add_option("--overload", options.marker,
                 "intensity at or above which a line is an overload (default 999999): counted, "
                 "named and left out");
  app.add_flag("--keep-overloads", options.keep, "keep the overloads in every figure");
}
