// dravelkorn edit FILE ... -o OUT: the menu's editing commands in one call. -p acts first, as
// command C would; then the operations in the order given, each the menu command's own core
// function with the menu's rules and its sort where the menu sorts; then one save as S does.
// --add-twin also takes a law with non-integer elements (a non-merohedral twin), which adds
// the twin only where the spots overlap, by the criterion of --overlap.
#include <iostream>

#include "batch/batch.h"
#include "batch/crystal_choice.h"
#include "batch/json/overlap_twin_json.h"
#include "components/component_edit.h"
#include "components/overlap_twin.h"
#include "files/file_replacement.h"
#include "report/overlap_twin_report.h"
#include "report/written_file.h"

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
  // For a non-integer law: the criterion, the cell, the new component's number.
  std::string overlap;
  std::string measure;
  std::vector<double> cell;
  std::string ins_file;
  int32_t label = 0;
  bool json = false;
  bool drop_batches = false;
  int32_t hklf = 0;
  Overload_options overloads;
};

// What a non-integer law needs besides itself, checked before the file is read.
struct Overlap_setup {
  Overlap_criterion criterion;
  Reciprocal_metric metric;
  std::string cell_source;  // empty when the measure needs no cell
};

struct Edit_state {
  Data_set data;
  Overlap_setup overlap;
  int32_t label = 0;  // --as, 0 for the smallest free number
  bool json = false;
  nlohmann::ordered_json twins = nlohmann::ordered_json::array();  // with --json
  File_form form = {};                                             // as read
};

// One operation of the command line, its values read and checked before the file is read, so
// that a usage error costs no reading and changes nothing.
struct Operation {
  enum class Kind { deletion, rename, transform, add_twin, merge, drop_batches } kind;
  std::string text;  // the option and its value, for messages
  int32_t number = 0;
  int32_t new_number = 0;
  Delete_scope scope = Delete_scope::all;
  Index_matrix matrix{};
  bool integral = true;  // --add-twin: the law is matrix; otherwise law
  Real_matrix law{};
};

// A refused component number stops the verb with the refusal in words.
void check_refusal(const std::string& operation, Component_refusal refusal,
                   void (*fail)(std::string)) {
  switch (refusal) {
    case Component_refusal::none:
      return;
    case Component_refusal::invalid_number:
      fail(operation +
           ": invalid twin component number (components are 0 or more, new ones 1 or more)");
      return;
    case Component_refusal::beyond_column:
      fail(operation + ": twin component numbers above " +
           std::to_string(largest_component_number) + " do not fit the component column");
      return;
  }
}

// An operation whose value is NUMBER:REST: its kind, its text for messages and the component
// number (`all`, where the option names it, for 0), with REST for the caller to read.
std::pair<Operation, std::string> numbered_operation(Operation::Kind kind,
                                                     const std::string& option,
                                                     const std::string& value,
                                                     std::string_view all = {}) {
  std::pair<Operation, std::string> result{Operation{kind, option + " " + value}, {}};
  const auto [number_text, rest] = split_pair(value, option);
  result.first.number = !all.empty() && number_text == all ? 0 : parse_integer(number_text, option);
  result.second = rest;
  return result;
}

// --delete N:SCOPE, as D with the number N and the scope N, O or A.
Operation deletion_of(const std::string& value) {
  auto [operation, scope_text] = numbered_operation(Operation::Kind::deletion, "--delete", value);
  if (scope_text == "single") {
    operation.scope = Delete_scope::non_overlapping;
  } else if (scope_text == "overlap") {
    operation.scope = Delete_scope::overlapping;
  } else if (scope_text != "all") {
    fail_usage(operation.text + ": unknown scope '" + scope_text + "' (single, overlap or all)");
  }
  return operation;
}

// --rename OLD:NEW, as R, refused as R refuses numbers that break the sign rule.
Operation rename_of(const std::string& value) {
  auto [operation, new_text] = numbered_operation(Operation::Kind::rename, "--rename", value);
  operation.new_number = parse_integer(new_text, "--rename");
  check_refusal(operation.text, rename_refusal(operation.number, operation.new_number), fail_usage);
  return operation;
}

// A matrix with determinant 0 maps indices onto 0 0 0, where reading the saved file stops;
// I and A ask again for it.
void refuse_singular(const Operation& operation) {
  if (is_singular(operation.matrix)) {
    fail_usage(operation.text +
               ": the matrix has determinant 0 (it would map indices onto "
               "0 0 0, where reading the saved file stops)");
  }
}

// --transform C:MATRIX, as I: C a component, or all (the menu's 0); -C acts as C.
Operation transform_of(const std::string& value) {
  auto [operation, matrix_text] =
      numbered_operation(Operation::Kind::transform, "--transform", value, "all");
  operation.matrix = parse_matrix(matrix_text, "--transform");
  refuse_singular(operation);
  return operation;
}

// --add-twin N:MATRIX, as A, refused as A refuses a negative number (it would take members
// for main nodes and break the chains). A law of integers is A's; any other one must be
// regular.
Operation add_twin_of(const std::string& value) {
  auto [operation, matrix_text] =
      numbered_operation(Operation::Kind::add_twin, "--add-twin", value);
  operation.law = parse_real_matrix(matrix_text, "--add-twin");
  check_refusal(operation.text, twin_source_refusal(operation.number), fail_usage);
  if (const std::optional<Index_matrix> integers = integer_form(operation.law)) {
    operation.matrix = *integers;
    refuse_singular(operation);
  } else {
    operation.integral = false;
    const std::string problem = law_problem(operation.law);
    if (!problem.empty()) fail_usage(operation.text + ": " + problem);
  }
  return operation;
}

// The options that go with a non-integer law, read once for all of them.
Overlap_setup overlap_setup_of(const Edit_options& options, const std::string& law_text) {
  Overlap_setup setup;
  Overlap_measure measure = Overlap_measure::distance;
  if (!options.measure.empty()) {
    const std::optional<Overlap_measure> named = measure_of_name(options.measure);
    if (!named) {
      fail_usage("--measure: unknown measure '" + options.measure + "' (distance, index or stol)");
    }
    measure = *named;
  }
  if (options.overlap.empty()) {
    fail_usage(law_text + ": a law with non-integer elements needs --overlap R1[:R2]");
  }
  setup.criterion = parse_overlap(options.overlap, measure);
  if (measure_needs_cell(measure)) {
    if (options.cell.empty() && options.ins_file.empty()) {
      fail_usage(law_text +
                 ": the overlap criterion needs the unit cell: --cell A B C ALPHA "
                 "BETA GAMMA or --ins FILE");
    }
    setup.metric = overlap_cell_metric(options.cell, options.ins_file, setup.cell_source);
  }
  return setup;
}

nlohmann::ordered_json integer_twin_json(const Operation& operation,
                                         const Component_edit_result& added) {
  return {{"component", operation.number},
          {"law", operation.matrix},
          {"integral", true},
          {"new_component", added.label},
          {"lines_added", added.added}};
}

// --as K: a number that the file does not use yet, so that the new lines form a component of
// their own.
void check_new_label(const Reflection_list* head, int32_t label) {
  if (label == 0) return;
  for (const uint32_t used : labels_in_use(head)) {
    if (used == static_cast<uint32_t>(label)) {
      fail_usage("--as " + std::to_string(label) + ": component " + std::to_string(label) +
                 " is in use");
    }
  }
}

// An edit of a component that no line carries (a typo, a component already gone) changes
// nothing: worth a word, since the command itself succeeds.
void warn_no_line(const Operation& operation, const char* outcome) {
  warn(operation.text + ": no line of component " + std::to_string(operation.number) + "; " +
       outcome);
}

// Each operation is the data set's edit that the menu command makes, with its rules (the sort
// after D, I and A; the refusals).
void apply(Edit_state& state, const Operation& operation) {
  Data_set& data = state.data;
  switch (operation.kind) {
    case Operation::Kind::deletion: {
      const int32_t before = data.reflection_count();
      if (!data.delete_component(operation.number, operation.scope)) {
        fail_file(operation.text + ": no reflections would be left; nothing was saved");
      }
      // A number no line carries (a typo, a component already gone) deletes nothing: worth
      // a word, since the command itself succeeds.
      if (data.reflection_count() == before) {
        warn(operation.text + ": no line of component " + std::to_string(operation.number) +
             " in that scope; nothing was deleted");
      }
      break;
    }
    case Operation::Kind::rename: {
      const Component_edit_result renamed =
          data.rename_component(operation.number, operation.new_number);
      check_refusal(operation.text, renamed.refusal, fail_usage);
      if (renamed.changed == 0) warn_no_line(operation, "nothing was renamed");
      break;
    }
    case Operation::Kind::transform:
      if (data.transform_component(operation.number, operation.matrix) == 0) {
        warn_no_line(operation, "nothing was transformed");
      }
      break;
    case Operation::Kind::add_twin: {
      check_new_label(data.head(), state.label);
      if (operation.integral) {
        const Component_edit_result added =
            data.add_twin_component(operation.number, operation.matrix, state.label);
        check_refusal(operation.text, added.refusal, fail_file);
        if (added.added == 0) warn_no_line(operation, "nothing was added");
        if (state.json) state.twins.push_back(integer_twin_json(operation, added));
      } else {
        Overlap_twin_request request{operation.number,     operation.law, state.overlap.criterion,
                                     state.overlap.metric, state.label,   state.json};
        const Overlap_twin_outcome outcome = data.add_overlap_twin(request);
        check_refusal(operation.text, outcome.refusal, fail_file);
        if (outcome.examined == 0) warn_no_line(operation, "nothing was added");
        if (outcome.would_empty_list) {
          fail_file(operation.text + ": every reflection would be left out; nothing was saved");
        }
        for (const std::string& line : overlap_twin_summary(outcome, request)) warn(line);
        if (state.json) {
          state.twins.push_back(overlap_twin_json(outcome, request, state.overlap.cell_source));
        }
      }
      break;
    }
    case Operation::Kind::merge:
      data.merge();
      break;
    case Operation::Kind::drop_batches:
      // HKLF 4 data made one component: every label 1, then sorted as after R and a new
      // start, so that equivalents of all batches are neighbours for --merge.
      if (!state.form.batches()) {
        fail_file(
            "--drop-batches: the file is read as HKLF 5, its labels are twin components "
            "(--rename changes those); nothing was saved");
      }
      if (!data.drop_batches()) {
        fail_file(
            "--drop-batches: an earlier operation made overlap groups; give "
            "--drop-batches first; nothing was saved");
      }
      break;
  }
}

void save(const Edit_state& state, const std::string& output) {
  const Data_set& data = state.data;
  Save_outcome outcome;
  if (output == "-") {
    File_replacement out = File_replacement::standard_output();
    std::cout.flush();
    outcome = data.save(out, Lossy_save::refuse);
  } else {
    outcome = data.save(output, Lossy_save::refuse);
  }
  if (outcome.refused)
    fail_file((output == "-" ? "standard output" : output) + ": " + save_refusal(outcome));
  if (!outcome.error.empty()) {
    fail_file((output == "-" ? "standard output: could not be written" : output) + ": " +
              outcome.error);
  }
  report_written(output, outcome.coefficient, outcome.lines_out_of_columns,
                 outcome.lines_with_component_out_of_column, outcome.lines_with_zero_indices);
}

// Which of the options that go with --add-twin were given: they are checked before reading.
struct Given_option {
  std::string name;
  std::size_t count = 0;
};
struct Given_options {
  int32_t point_group = 1;                 // -p, read first (1 when not given)
  std::size_t twins = 0;                   // --add-twin
  std::vector<Given_option> twin_options;  // --overlap, --measure, --cell, --ins, --as
  std::size_t overlap_options = 0;         // --overlap, --measure, --cell and --ins together
  bool label = false;                      // --as
};

// The operations in command-line order on the file, saved once to -o.
int run_edit(const Edit_options& options, const std::vector<Operation>& operations,
             const Given_options& given) {
  // What goes with --add-twin, checked before reading.
  const Operation* non_integer = nullptr;
  for (const Operation& operation : operations) {
    if (operation.kind == Operation::Kind::add_twin && !operation.integral) {
      non_integer = &operation;
      break;
    }
  }
  Overlap_setup setup;
  if (non_integer != nullptr) setup = overlap_setup_of(options, non_integer->text);
  if (given.twins == 0) {
    for (const Given_option& option : given.twin_options) {
      if (option.count > 0) fail_usage(option.name + " goes with --add-twin");
    }
  } else if (non_integer == nullptr && given.overlap_options > 0) {
    warn(
        "every --add-twin law is integral: each reflection gains its partner, as A; "
        "--overlap, --measure, --cell and --ins are not used");
  }
  if (given.label) {
    if (given.twins > 1) fail_usage("--as goes with a single --add-twin");
    if (rename_refusal(0, options.label) != Component_refusal::none) {
      fail_usage("--as " + std::to_string(options.label) +
                 ": the new component's number must be 1 to 999");
    }
  }
  if (options.json && options.output == "-") {
    fail_usage("--json prints to standard output; -o - cannot share it");
  }
  // Overloads are set aside on the list as read (their line numbers), unless kept: a marker
  // such as 999999. is no intensity to scale a saved file by (one would write the file at a
  // tenth, or refuse it for the weak values lost).
  Data_set data = load_reflections(options.file_name, options.strict, List_order::file);
  set_aside_overloads(data, options.overloads, options.file_name);
  data.sort();
  Edit_state state{std::move(data), setup, options.label, options.json};
  state.form = form_of(state.data, options.hklf);
  if (!options.point_group.empty()) {
    state.data.choose_point_group(given.point_group);
  }
  for (const Operation& operation : operations) apply(state, operation);
  save(state, options.output);
  if (options.json) {
    nlohmann::ordered_json document = json_document("edit");
    document["file"] = options.file_name;
    document["output"] = options.output;
    document["add_twin"] = state.twins;
    warn_component_gaps(state.data.head(), state.form, &document);
    print_json(document);
  } else {
    warn_component_gaps(state.data.head(), state.form);
  }
  return exit_success;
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
      "N:\"m1 ... m9\"  add a component by the twin law to every reflection of N, as A; a "
      "law that is not all integers only where --overlap finds the spots overlapping");
  CLI::Option* merging =
      app.add_flag("--merge", options->merge, "merge equivalents and identical groups, as M");
  CLI::Option* overlap = app.add_option(
      "--overlap", options->overlap,
      "R1[:R2]  for a non-integer law: overlap group at or below R1, single above R2, left out "
      "in between (R1 = R2 when one number)");
  CLI::Option* measure = app.add_option(
      "--measure", options->measure,
      "distance (1/angstrom, default), index (largest index deviation) or stol (difference in "
      "sin(theta)/lambda): what --overlap compares");
  const Cell_options cell_options = add_cell_options(app, options->cell, options->ins_file);
  CLI::Option* cell = cell_options.cell;
  CLI::Option* ins = cell_options.ins;
  CLI::Option* label =
      app.add_option("--as", options->label,
                     "K  number of the component --add-twin adds (default: the smallest free)");
  add_json_flag(app, options->json)
      ->description("print what --add-twin did as one JSON object (the file goes to -o)");
  CLI::Option* dropping =
      app.add_flag("--drop-batches", options->drop_batches,
                   "HKLF 4: every label (batch number) set to 1, one twin component; then sorted");
  add_hklf_option(app, options->hklf);
  add_overload_options(app, options->overloads);
  for (CLI::Option* option :
       {deletion, renaming, transformation, twin, overlap, measure, ins, label}) {
    option->allow_extra_args(false);
  }
  app.footer(
      "The operations run in the order given (each as often as given), after -p; the file is\n"
      "then saved once as S saves it, to -o. A matrix is nine integers row by row, in quotes;\n"
      "for --add-twin nine real numbers, and a law that is not all integers (a non-merohedral\n"
      "twin) needs --overlap and, for the distance and stol measures, --cell or --ins.");

  CLI::App* parsed = &app;
  return [options, parsed, deletion, renaming, transformation, twin, merging, overlap, measure,
          cell, ins, label, dropping] {
    Given_options given;
    if (!options->point_group.empty()) given.point_group = parse_point_group(options->point_group);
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
      } else if (option == dropping) {
        operations.push_back(Operation{Operation::Kind::drop_batches, "--drop-batches"});
      }
    }
    given.twins = next_twin;
    for (const CLI::Option* option : {overlap, measure, cell, ins, label}) {
      given.twin_options.push_back({option->get_name(), option->count()});
    }
    given.overlap_options = overlap->count() + measure->count() + cell->count() + ins->count();
    given.label = label->count() > 0;
    return run_edit(*options, operations, given);
  };
}
