// dravelkorn twin FILE: the twin laws an HKLF 5 file holds, recovered from its overlap groups,
// the check of laws given with --law, and starting values of the twin fractions; on HKLF 4 and
// HKLF 5 data the twinning tests (intensity statistics, twin laws from the cell).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "batch/crystal_choice.h"
#include "batch/json/twin_json.h"
#include "batch/json/twinning_tests_json.h"
#include "batch/model_twin.h"
#include "components/overlap_twin.h"
#include "crystal/cell_file.h"
#include "model/model_fcf.h"
#include "report/twin_analysis_report.h"
#include "report/twin_answers.h"
#include "symmetry/point_group_table.h"
#include "symmetry/space_group.h"
#include "text/number_text.h"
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
  // The search against a model (an FCF file, or --model with HKLF 4 data).
  std::string model_file;
  int32_t max_index = 12;
  int32_t worst = 50;
  int32_t keep = 20;
  double overlap = 0.0;
  std::string hkl_file;
  std::string output;
};

constexpr double max_law_element = 1000.0;

// N:"m1 ... m9" with nine real numbers, row by row.
Law_to_check parse_law(const std::string& text) {
  const auto [left, right] = split_pair(text, "--law");
  const int32_t component = parse_integer(left, "--law component");
  if (component < 1) fail_usage("--law: the component must be 1 or more, not " + left);
  Law_to_check law;
  law.component = static_cast<uint32_t>(component);
  // A twin law maps indices onto indices of the same size; elements beyond this bound are no
  // law, and their products with the indices would leave the range of the figures.
  law.law = parse_real_matrix(right, "--law", [](double value, std::string_view element) {
    if (std::fabs(value) > max_law_element) {
      fail_usage("--law: the element " + std::string(element) +
                 " is beyond +-1000 (a twin law maps indices onto indices of the same size)");
    }
  });
  // As --add-twin refuses it: a singular law maps three dimensions onto fewer.
  if (const std::string problem = law_problem(law.law); !problem.empty()) {
    fail_usage("--law " + text + ": " + problem);
  }
  return law;
}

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

// The symmetry, cell and wording the twinning tests need, from -p, --space-group and the cell.
struct Twinning_choice {
  int32_t point_group = 1;  // for the overlap-group analysis
  Crystal crystal;          // the space group and the cell
  Twinning_report_context context;
};

Twinning_choice twinning_choice(const Twin_options& options) {
  Twinning_choice choice;
  const Symmetry_choice symmetry =
      choose_symmetry(options.point_group_given ? std::optional{options.point_group} : std::nullopt,
                      space_group_with_ins(options.space_group, options.ins_file), false);
  warn_of_other_ins_space_group(symmetry, options.space_group, options.ins_file);
  choice.point_group = symmetry.point_group;
  if (symmetry.space_group) {
    const Space_group& group = *symmetry.space_group;
    choice.crystal.space_group = group;
    choice.context.centric_source = "the space group " + group.symbol();
  } else {
    choice.context.centric_source = "the point group " + point_group_symbol(choice.point_group) +
                                    (options.point_group_given ? " (-p)" : " (no -p given)") +
                                    "; absences unknown without --space-group";
  }
  // A space group in a setting outside the 37 merges under its own Laue class, which the list
  // has no symbol for.
  choice.context.merge_symbol = symmetry.space_group && symmetry.space_group->laue_class() == 0
                                    ? "the Laue class"
                                    : point_group_symbol(laue_class(choice.point_group));
  if (!(options.max_obliquity > 0.0 && options.max_obliquity <= 10.0)) {
    fail_usage("--max-obliquity: the maximum obliquity must lie above 0 and at most 10 degrees");
  }
  choice.context.max_obliquity = options.max_obliquity;
  const std::optional<Cell_choice> chosen = choose_cell(options.cell, options.ins_file);
  if (!chosen) return choice;
  check_setting_fits_cell(symmetry, *chosen);
  const Unit_cell& cell = chosen->cell;
  const std::string source = chosen->from_file ? " (" + chosen->source + ")" : "";
  choice.crystal.cell = cell;
  choice.context.cell_text =
      fixed_text_unsigned_zero(cell.a, 4) + ' ' + fixed_text_unsigned_zero(cell.b, 4) + ' ' +
      fixed_text_unsigned_zero(cell.c, 4) + ' ' + fixed_text_unsigned_zero(cell.alpha, 3) + ' ' +
      fixed_text_unsigned_zero(cell.beta, 3) + ' ' + fixed_text_unsigned_zero(cell.gamma, 3) +
      " (" + std::string(1, symmetry.space_group ? symmetry.space_group->centring() : 'P') +
      " lattice)" + source;
  return choice;
}

int run_twin(const Twin_options& options) {
  const Twinning_choice choice = twinning_choice(options);
  if (!options.plot_file.empty()) {
    refuse_output_over_input(options.plot_file, options.file_name, "--plot");
    if (!options.ins_file.empty()) {
      refuse_output_over_input(options.plot_file, options.ins_file, "--plot");
    }
  }
  if (!options.ins_block_file.empty()) {
    refuse_output_over_input(options.ins_block_file, options.file_name, "--ins-block");
    if (!options.ins_file.empty()) {
      refuse_output_over_input(options.ins_block_file, options.ins_file, "--ins-block");
    }
  }
  std::vector<Law_to_check> laws;
  for (const std::string& text : options.laws) laws.push_back(parse_law(text));
  // The list in file order, so that groups are reported by their line numbers.
  Data_set data = load_reflections(options.file_name, options.strict, List_order::file);
  set_aside_overloads(data, options.overloads, options.file_name);
  data.declare_point_group(choice.point_group);
  data.set_crystal(choice.crystal);
  const File_form form = form_of(data, options.hklf);
  // HKLF 5: the laws of the overlap groups first, so that the integer ones get their fractions
  // from the groups.
  std::optional<Twin_analysis> analysis;
  std::vector<std::pair<uint32_t, Index_matrix>> file_laws;
  if (form.form == Hklf_form::hklf5) {
    analysis = analyse_twins(data, laws);
    check_law_components(*analysis, options.laws, laws);
    for (const Component_law& law : analysis->laws) {
      if (law.fit.fitted && law.fit.integral && !law.point_group_operation)
        file_laws.emplace_back(law.component, law.fit.integer_law);
    }
  }
  const Twinning_tests tests =
      run_twinning_tests(data, options.max_obliquity, form.form, std::move(file_laws));
  if (!options.plot_file.empty() && !tests.sets.empty() && tests.sets[tests.law_set].tested) {
    const Data_set_tests& set = tests.sets[tests.law_set];
    std::string title = "L-test, " + options.file_name;
    if (set.component != 0) title += ", component " + std::to_string(set.component);
    write_output(options.plot_file, l_test_plot_svg(set.tests, title));
  }
  const bool centrosymmetric =
      choice.crystal.space_group
          ? choice.crystal.space_group->centrosymmetric()
          : Reflection_symmetry::of_point_group(choice.point_group).centrosymmetric();
  const Ins_block block = tests.hklf5 && analysis ? hklf5_ins_block(*analysis, tests)
                                                  : hklf4_ins_block(tests, centrosymmetric);
  if (!options.ins_block_file.empty()) {
    if (block.lines.empty()) {
      warn("--ins-block: nothing written, no lines for the .ins file (" + block.why_none + ")");
    } else {
      write_output(options.ins_block_file, ins_block_file(block));
    }
  }
  const Reflection_symmetry symmetry =
      choice.crystal.space_group ? Reflection_symmetry::of_space_group(*choice.crystal.space_group)
                                 : Reflection_symmetry::of_point_group(choice.point_group);
  const Twin_reading reading =
      read_twin(tests, symmetry, choice.crystal.space_group, choice.crystal.cell,
                choice.crystal.space_group ? choice.crystal.space_group->centring() : 'P',
                options.max_obliquity);
  const auto put_block = [&](nlohmann::ordered_json& document) {
    if (reading.applies) {
      nlohmann::ordered_json r;
      r["no_group"] = reading.no_group;
      r["centric"] = reading.centric;
      r["mean_abs_l"] = reading.mean_abs_l;
      nlohmann::ordered_json groups = nlohmann::ordered_json::array();
      for (int32_t pg : reading.point_groups_without_inversion)
        groups.push_back(point_group_symbol(pg));
      r["point_groups_without_inversion"] = groups;
      r["space_groups_without_inversion"] = reading.space_groups_without_inversion;
      r["twofold_limit_degrees"] = reading.twofold_limit;
      nlohmann::ordered_json twofolds = nlohmann::ordered_json::array();
      for (const Candidate_twofold& t : reading.twofolds) {
        twofolds.push_back({{"axis", t.axis},
                            {"obliquity_degrees", t.obliquity_degrees},
                            {"law", t.law},
                            {"integral", t.integral}});
      }
      r["lattice_twofolds"] = twofolds;
      r["text"] = twin_reading_text(reading);
      document["twin_reading"] = r;
    } else {
      document["twin_reading"] = nullptr;
    }
    document["shelx"] = block.lines;
    if (block.lines.empty()) document["undefined"]["shelx"] = block.why_none;
    if (block.alternative.empty()) {
      document["shelx_alternative"] = nullptr;
    } else {
      document["shelx_alternative"] = block.alternative;
    }
  };
  if (tests.hklf5 && analysis) {
    if (options.json) {
      nlohmann::ordered_json document = twin_analysis_json(*analysis, options.file_name, form);
      add_twinning_tests_json(document, tests, choice.context);
      put_block(document);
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
    nlohmann::ordered_json document = json_document("twin");
    document["file"] = options.file_name;
    document["point_group"] = {{"number", choice.point_group},
                               {"symbol", point_group_symbol(choice.point_group)}};
    put_form(document, form);
    add_twinning_tests_json(document, tests, choice.context);
    put_block(document);
    print_json(document);
  } else {
    write_standard_output("Twin analysis of " + options.file_name + ", point group " +
                          point_group_symbol(choice.point_group) +
                          "\nHKLF 4 data: no overlap groups, so the file holds no twin law; "
                          "the tests below look for twinning\n" +
                          twinning_tests_text(tests, choice.context) + twin_reading_text(reading) +
                          '\n' + ins_block_text(block));
  }
  return exit_success;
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
      "--model", options->model_file,
      "model CIF (atom sites): search the twin law against the model's Fc^2 (the file is then "
      "HKLF 4 data; an FCF file is told by its content and needs no --model)");
  CLI::Option* max_index = app.add_option(
      "--max-index", options->max_index,
      "model search: largest index of a direct or reciprocal rotation axis (default 12)");
  CLI::Option* worst = app.add_option(
      "--worst", options->worst,
      "model search: worst-fitting reflections for the geometric score (default 50)");
  CLI::Option* keep =
      app.add_option("--keep", options->keep,
                     "model search: best candidates fitted by least squares (default 20)");
  CLI::Option* overlap = app.add_option(
      "--overlap", options->overlap,
      "model search: overlap radius in 1/angstrom (default: the best of 0.01 to 0.05)");
  CLI::Option* hkl = app.add_option("--hkl", options->hkl_file,
                                    "model search: HKLF 4 data for the HKLF 5 file of -o");
  CLI::Option* output = add_output_option(app, options->output);
  output->description("model search: the HKLF 5 file of the best law (with --hkl)");
  CLI::Option* obliquity = app.get_option("--max-obliquity");
  return [options, point_group, model, max_index, worst, keep, overlap, hkl, output, obliquity] {
    options->point_group_given = point_group->count() > 0;
    std::string error;
    const bool fcf = options->file_name != "-" && is_cif_file(options->file_name, error);
    if (fcf || model->count() > 0) {
      Model_twin_options m;
      m.file_name = options->file_name;
      m.model_file = options->model_file;
      m.max_index = options->max_index;
      m.max_obliquity = obliquity->count() > 0 ? options->max_obliquity : 10.0;
      m.worst = options->worst;
      m.keep = options->keep;
      m.overlap = options->overlap;
      m.plot_file = options->plot_file;
      m.hkl_file = options->hkl_file;
      m.output = options->output;
      m.json = options->json;
      if (options->laws.size() > 1) fail_usage("--law: the model search judges one law");
      if (!options->laws.empty()) {
        // "m1 ... m9", or "N:m1 ... m9" as for HKLF 5 files (N is the reference, 1).
        std::string text = options->laws.front();
        if (const std::size_t colon = text.find(':'); colon != std::string::npos)
          text = text.substr(colon + 1);
        m.law = parse_real_matrix(text, "--law", [](double value, std::string_view element) {
          if (std::fabs(value) > max_law_element)
            fail_usage("--law: the element " + std::string(element) + " is beyond +-1000");
        });
      }
      return run_model_twin(m);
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
