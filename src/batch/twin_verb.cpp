// dravelkorn twin FILE: the twin laws an HKLF 5 file holds, recovered from its overlap groups,
// the check of laws given with --law, and starting values of the twin fractions; on HKLF 4 and
// HKLF 5 data the twinning tests (intensity statistics, twin laws from the cell).
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "batch/crystal_choice.h"
#include "batch/json/twin_json.h"
#include "batch/json/twinning_tests_json.h"
#include "batch/model_twin.h"
#include "crystal/cell_file.h"
#include "model/model_fcf.h"
#include "report/twin_analysis_report.h"
#include "report/twin_answers.h"
#include "symmetry/point_group_table.h"
#include "symmetry/space_group.h"
#include "twin/l_test_plot.h"
#include "twin/twin_analysis.h"
#include "twin/twinning_tests.h"

namespace {

struct Twin_options {
  std::string file_name;
  Overload_options overloads;
  std::string point_group = "1";
  bool point_group_given = false;
  std::string space_group;
  std::vector<double> cell;
  std::string ins_file;
  double max_obliquity = default_max_obliquity;
  std::string plot_file;
  std::string ins_block_file;
  std::vector<std::string> laws;
  bool json = false;
  bool strict = false;
  int32_t hklf = 0;
  // The options of the search against a model alone (an FCF file, or --model with HKLF 4 data).
  Model_twin_options model;
};

// A law is checked for a component that lines carry, other than the reference (whose law is
// the identity).
void check_law_components(const Twin_analysis& analysis, const std::vector<std::string>& texts,
                          const std::vector<Law_to_check>& laws) {
  for (std::size_t i = 0; i < laws.size(); ++i) {
    const uint32_t component = laws[i].component;
    const std::string number = std::to_string(component);
    if (component == analysis.reference) {
      fail_usage("--law " + texts[i] + ": component " + number +
                 " is the reference component (the law of the others is given against it)");
    }
    if (std::find(analysis.components.begin(), analysis.components.end(), component) ==
        analysis.components.end()) {
      fail_usage("--law " + texts[i] + ": no line of component " + number);
    }
  }
}

// An output file must not replace the reflection file or the --ins file it was made from.
void refuse_outputs_over_inputs(const Twin_options& options) {
  for (const auto& [output, option] :
       {std::pair{options.plot_file, "--plot"}, std::pair{options.ins_block_file, "--ins-block"}}) {
    if (output.empty()) continue;
    refuse_output_over_input(output, options.file_name, option);
    if (!options.ins_file.empty()) refuse_output_over_input(output, options.ins_file, option);
  }
}

// HKLF 5: the laws of the overlap groups, checked and fitted, with the integer ones (other than
// operations of the point group) for the twinning tests, which give them their fractions.
std::optional<Twin_analysis> analyse_overlap_groups(
    const Data_set& data, const File_form& form, const Twin_options& options,
    const std::vector<Law_to_check>& laws,
    std::vector<std::pair<uint32_t, Index_matrix>>& file_laws) {
  if (form.form != Hklf_form::hklf5) return std::nullopt;
  Twin_analysis analysis = analyse_twins(data, laws);
  check_law_components(analysis, options.laws, laws);
  for (const Component_law& law : analysis.laws) {
    if (law.fit.fitted && law.fit.integral && !law.point_group_operation)
      file_laws.emplace_back(law.component, law.fit.integer_law);
  }
  return analysis;
}

// --plot: the L-test's cumulative distribution of the data set the laws are tested on.
void write_l_test_plot(const Twin_options& options, const Twinning_tests& tests) {
  if (options.plot_file.empty() || tests.sets.empty() || !tests.sets[tests.law_set].tested) return;
  const Data_set_tests& set = tests.sets[tests.law_set];
  std::string title = "L-test, " + options.file_name;
  if (set.component != 0) title += ", component " + std::to_string(set.component);
  write_output(options.plot_file, l_test_plot_svg(set.tests, title));
}

// --ins-block: the lines for the refinement's instruction file, where there are any.
void write_ins_block(const Twin_options& options, const Ins_block& block) {
  if (options.ins_block_file.empty()) return;
  if (block.lines.empty()) {
    warn("--ins-block: nothing written, no lines for the .ins file (" + block.why_none + ")");
  } else {
    write_output(options.ins_block_file, ins_block_file(block));
  }
}

int run_twin(const Twin_options& options) {
  const Twinning_choice choice = choose_twinning_crystal(
      options.point_group_given ? std::optional{options.point_group} : std::nullopt,
      options.space_group, options.cell, options.ins_file, options.max_obliquity);
  refuse_outputs_over_inputs(options);
  std::vector<Law_to_check> laws;
  for (const std::string& text : options.laws) laws.push_back(parse_law_to_check(text));
  // The list in file order, so that groups are reported by their line numbers.
  Data_set data = load_reflections(options.file_name, options.strict, List_order::file);
  set_aside_overloads(data, options.overloads, options.file_name);
  data.declare_point_group(choice.point_group);
  data.set_crystal(choice.crystal);
  const File_form form = form_of(data, options.hklf);
  // HKLF 5: the laws of the overlap groups first, so that the integer ones get their fractions
  // from the groups.
  std::vector<std::pair<uint32_t, Index_matrix>> file_laws;
  const std::optional<Twin_analysis> analysis =
      analyse_overlap_groups(data, form, options, laws, file_laws);
  const Twinning_tests tests =
      run_twinning_tests(data, options.max_obliquity, form.form, std::move(file_laws));
  write_l_test_plot(options, tests);
  const std::optional<Space_group>& space_group = choice.crystal.space_group;
  const bool centrosymmetric =
      space_group ? space_group->centrosymmetric()
                  : Reflection_symmetry::of_point_group(choice.point_group).centrosymmetric();
  const Ins_block block = tests.hklf5 && analysis ? hklf5_ins_block(*analysis, tests)
                                                  : hklf4_ins_block(tests, centrosymmetric);
  write_ins_block(options, block);
  const Reflection_symmetry symmetry =
      space_group ? Reflection_symmetry::of_space_group(*space_group)
                  : Reflection_symmetry::of_point_group(choice.point_group);
  const Twin_reading reading =
      read_twin(tests, symmetry, space_group, choice.crystal.cell,
                space_group ? space_group->centring() : 'P', options.max_obliquity);
  if (tests.hklf5 && analysis) {
    if (options.json) {
      nlohmann::ordered_json document = twin_analysis_json(*analysis, options.file_name, form);
      add_twinning_tests_json(document, tests, choice.context);
      add_twin_answers_json(document, reading, block);
      warn_component_gaps(data.head(), form, &document);
      print_json(document);
    } else {
      write_standard_output(twin_analysis_text(*analysis, options.file_name) + '\n' +
                            twinning_tests_text(tests, choice.context) +
                            twin_reading_text(reading) + '\n' + ins_block_text(block));
      warn_component_gaps(data.head(), form);
    }
    return exit_success;
  }
  // HKLF 4: no overlap groups, so no law can be read from the file; the tests say whether the
  // crystal is twinned and by which of the cell's laws.
  if (!laws.empty()) {
    warn("--law checks laws against overlap groups, which an HKLF 4 file does not hold");
  }
  if (options.json) {
    nlohmann::ordered_json document = hklf4_twin_json(options.file_name, choice.point_group, form);
    add_twinning_tests_json(document, tests, choice.context);
    add_twin_answers_json(document, reading, block);
    print_json(document);
  } else {
    write_standard_output(hklf4_twin_heading(options.file_name, choice.point_group) +
                          twinning_tests_text(tests, choice.context) + twin_reading_text(reading) +
                          '\n' + ins_block_text(block));
  }
  return exit_success;
}

// The options of the search against a model, from the twin verb's.
Model_twin_options model_twin_options(const Twin_options& options, bool obliquity_given) {
  Model_twin_options m = options.model;
  m.file_name = options.file_name;
  m.max_obliquity = obliquity_given ? options.max_obliquity : 10.0;
  m.plot_file = options.plot_file;
  m.json = options.json;
  if (options.laws.size() > 1) fail_usage("--law: the model search judges one law");
  if (!options.laws.empty()) m.law = parse_model_law(options.laws.front());
  return m;
}

}  // namespace

Verb_action define_twin_verb(CLI::App& app) {
  auto options = std::make_shared<Twin_options>();
  add_input_argument(app, options->file_name,
                     "HKLF 4 or HKLF 5 reflection file, or an FCF file of a refined model");
  CLI::Option* point_group = add_point_group_option(app, options->point_group);
  app.add_option("--space-group", options->space_group,
                 "space group (P21/c, C 1 2/c 1, I41/a, P32, or its number): centric "
                 "reflections, epsilon, absences; -p may then be left out");
  add_cell_options(app, options->cell, options->ins_file);
  app.add_option("--max-obliquity", options->max_obliquity,
                 "largest obliquity (degrees) of a lattice twofold for the laws from the cell "
                 "(default 3)");
  app.add_option("--plot", options->plot_file, "write the L-test's cumulative |L| as SVG");
  app.add_option("--ins-block", options->ins_block_file,
                 "write the lines for a SHELXL .ins file (TWIN/BASF or HKLF 5/BASF) to FILE");
  app.add_option("--law", options->laws,
                 "N:\"m1 ... m9\": check a law for component N against its groups")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  add_report_flags(app, options->json, options->strict, options->hklf);
  add_overload_options(app, options->overloads);
  CLI::Option* model = app.add_option(
      "--model", options->model.model_file,
      "model CIF (atom sites): search the twin law against the model's Fc^2 (the file is then "
      "HKLF 4 data; an FCF file is told by its content and needs no --model)");
  CLI::Option* max_index = app.add_option(
      "--max-index", options->model.max_index,
      "model search: largest index of a direct or reciprocal rotation axis (default 12)");
  CLI::Option* worst = app.add_option(
      "--worst", options->model.worst,
      "model search: worst-fitting reflections for the geometric score (default 50)");
  CLI::Option* keep =
      app.add_option("--keep", options->model.keep,
                     "model search: best candidates fitted by least squares (default 20)");
  CLI::Option* overlap = app.add_option(
      "--overlap", options->model.overlap,
      "model search: overlap radius in 1/angstrom (default: the best of 0.01 to 0.05)");
  CLI::Option* hkl = app.add_option("--hkl", options->model.hkl_file,
                                    "model search: HKLF 4 data for the HKLF 5 file of -o");
  CLI::Option* output = add_output_option(app, options->model.output);
  output->description("model search: the HKLF 5 file of the best law (with --hkl)");
  CLI::Option* obliquity = app.get_option("--max-obliquity");
  return [options, point_group, model, max_index, worst, keep, overlap, hkl, output, obliquity] {
    options->point_group_given = point_group->count() > 0;
    std::string error;
    const bool fcf = options->file_name != "-" && is_cif_file(options->file_name, error);
    if (fcf || model->count() > 0) {
      return run_model_twin(model_twin_options(*options, obliquity->count() > 0));
    }
    for (const CLI::Option* option : {max_index, worst, keep, overlap, hkl, output}) {
      if (option->count() > 0)
        fail_usage(option->get_name() +
                   " is an option of the search against a model (an FCF "
                   "file or --model)");
    }
    return run_twin(*options);
  };
}
