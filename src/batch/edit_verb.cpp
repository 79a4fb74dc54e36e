// dravelkorn edit FILE ... -o OUT: the menu's editing commands in one call. -p acts first, as
// command C would; then the operations in the order given, each the menu command's own core
// function with the menu's rules and its sort where the menu sorts; then one save as S does.
#include <iostream>

#include "batch/batch.h"
#include "components/component_edit.h"
#include "files/file_replacement.h"
#include "hklf5/hklf5_writer.h"
#include "list/sort.h"
#include "stats/merge.h"

namespace {

struct Edit_options {
  std::string file_name;
  std::string point_group;
  std::string output;
  bool strict = false;
  std::vector<std::string> deletions;
  std::vector<std::string> renames;
  std::vector<std::string> transforms;
  std::vector<std::string> twins;
  bool merge = false;  // the values are taken in command-line order from parse_order()
};

struct Edit_state {
  Loaded_data data;
  int32_t point_group = 1;
};

// One operation of the command line, its values read and checked before the file is read, so
// that a usage error costs no reading and changes nothing.
struct Operation {
  enum class Kind { deletion, rename, transform, add_twin, merge } kind;
  std::string text;  // the option and its value, for messages
  int32_t number = 0;
  int32_t new_number = 0;
  char scope = 0;
  Index_matrix matrix{};
};

// --delete N:SCOPE, as D with the number N and the scope N, O or A.
Operation deletion_of(const std::string& value) {
  Operation operation{Operation::Kind::deletion, "--delete " + value};
  const auto [number_text, scope_text] = split_pair(value, "--delete");
  operation.number = parse_integer(number_text, "--delete");
  if (scope_text == "single") operation.scope = 'N';
  if (scope_text == "overlap") operation.scope = 'O';
  if (scope_text == "all") operation.scope = 'A';
  if (operation.scope == 0) {
    fail_usage(operation.text + ": unknown scope '" + scope_text + "' (single, overlap or all)");
  }
  return operation;
}

// --rename OLD:NEW, as R, refused as R refuses numbers that break the sign rule.
Operation rename_of(const std::string& value) {
  Operation operation{Operation::Kind::rename, "--rename " + value};
  const auto [old_text, new_text] = split_pair(value, "--rename");
  operation.number = parse_integer(old_text, "--rename");
  operation.new_number = parse_integer(new_text, "--rename");
  if (!valid_rename(operation.number, operation.new_number)) {
    fail_usage(operation.text +
               ": invalid twin component number (components are 0 or more, new ones 1 or more)");
  }
  return operation;
}

// --transform C:MATRIX, as I: C a component, or all (the menu's 0); -C acts as C.
Operation transform_of(const std::string& value) {
  Operation operation{Operation::Kind::transform, "--transform " + value};
  const auto [component_text, matrix_text] = split_pair(value, "--transform");
  operation.number = component_text == "all" ? 0 : parse_integer(component_text, "--transform");
  operation.matrix = parse_matrix(matrix_text, "--transform");
  return operation;
}

// --add-twin N:MATRIX, as A, refused as A refuses a negative number (it would take members
// for main nodes and break the chains).
Operation add_twin_of(const std::string& value) {
  Operation operation{Operation::Kind::add_twin, "--add-twin " + value};
  const auto [number_text, matrix_text] = split_pair(value, "--add-twin");
  operation.number = parse_integer(number_text, "--add-twin");
  operation.matrix = parse_matrix(matrix_text, "--add-twin");
  if (operation.number < 0) fail_usage(operation.text + ": invalid twin component number");
  return operation;
}

// Each operation is its menu command's core function; the list is sorted again where the
// menu sorts (after D, I and A; not after R and M).
void apply(Edit_state& state, const Operation& operation) {
  Loaded_data& data = state.data;
  switch (operation.kind) {
    case Operation::Kind::deletion:
      if (!domain_kill(data.head, operation.number, operation.scope, data.reflection_count,
                       state.point_group)) {
        fail_file(operation.text + ": no reflections would be left; nothing was saved");
      }
      sort_reflections(data.head);
      break;
    case Operation::Kind::rename:
      rename_component(data.head, operation.number, operation.new_number);
      break;
    case Operation::Kind::transform:
      transform_component(data.head, operation.number, operation.matrix);
      sort_reflections(data.head);
      break;
    case Operation::Kind::add_twin:
      add_twin_component(data.head, operation.number, operation.matrix, data.reflection_count);
      sort_reflections(data.head);
      break;
    case Operation::Kind::merge:
      merge_equivalents(data.head, data.reflection_count);
      break;
  }
}

void save(const Edit_state& state, const std::string& output) {
  const Loaded_data& data = state.data;
  Save_outcome outcome;
  if (output == "-") {
    File_replacement out = File_replacement::standard_output();
    std::cout.flush();
    outcome = save_hklf5(out, data.head, data.max_intensity);
  } else {
    outcome = save_hklf5_file(output, data.head, data.max_intensity);
  }
  if (!outcome.error.empty()) {
    fail_file((output == "-" ? "standard output: could not be written" : output) + ": " +
              outcome.error);
  }
  report_written(output, outcome.coefficient, outcome.lines_out_of_columns,
                 outcome.lines_with_zero_indices);
}

}  // namespace

Verb_action define_edit_verb(CLI::App& app) {
  auto options = std::make_shared<Edit_options>();
  add_input_argument(app, options->file_name, "HKLF 5 or HKLF 4 reflection file");
  add_point_group_option(app, options->point_group);
  add_output_option(app, options->output)->required();
  add_strict_flag(app, options->strict);
  CLI::Option* deletion =
      app.add_option("--delete", options->deletions,
                     "N:SCOPE  delete component N from single reflections, overlap groups or "
                     "both (SCOPE single, overlap or all), as D");
  CLI::Option* renaming = app.add_option("--rename", options->renames,
                                         "OLD:NEW  give component OLD the number NEW, as R");
  CLI::Option* transformation = app.add_option(
      "--transform", options->transforms,
      "C:\"m1 ... m9\"  multiply the indices of component C (or all) by the matrix, as I");
  CLI::Option* twin = app.add_option(
      "--add-twin", options->twins,
      "N:\"m1 ... m9\"  add a component by the twin law to every reflection of N, as A");
  CLI::Option* merging =
      app.add_flag("--merge", options->merge, "merge equivalents and identical groups, as M");
  for (CLI::Option* option : {deletion, renaming, transformation, twin}) {
    option->allow_extra_args(false);
  }
  app.footer(
      "The operations run in the order given (each as often as given), after -p; the file is\n"
      "then saved once as S saves it, to -o. A matrix is nine integers row by row, in quotes.");

  CLI::App* parsed = &app;
  return [options, parsed, deletion, renaming, transformation, twin, merging] {
    const int32_t point_group =
        options->point_group.empty() ? 1 : parse_point_group(options->point_group);
    // The values of each option are in command-line order; parse_order() interleaves them.
    std::vector<Operation> operations;
    std::size_t next_deletion = 0;
    std::size_t next_rename = 0;
    std::size_t next_transform = 0;
    std::size_t next_twin = 0;
    for (const CLI::Option* option : parsed->parse_order()) {
      if (option == deletion) {
        operations.push_back(deletion_of(options->deletions[next_deletion++]));
      } else if (option == renaming) {
        operations.push_back(rename_of(options->renames[next_rename++]));
      } else if (option == transformation) {
        operations.push_back(transform_of(options->transforms[next_transform++]));
      } else if (option == twin) {
        operations.push_back(add_twin_of(options->twins[next_twin++]));
      } else if (option == merging) {
        operations.push_back(Operation{Operation::Kind::merge, "--merge"});
      }
    }
    Edit_state state{load_reflections(options->file_name, options->strict), point_group};
    if (!options->point_group.empty()) choose_point_group(state.data.head, point_group);
    for (const Operation& operation : operations) apply(state, operation);
    save(state, options->output);
    return exit_success;
  };
}
