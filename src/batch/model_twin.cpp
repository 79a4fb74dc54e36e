#include "batch/model_twin.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "batch/batch.h"
#include "batch/overlap_twin_options.h"
#include "components/overlap_twin.h"
#include "model/model_fcf.h"
#include "model/model_structure.h"
#include "report/model_search_report.h"
#include "symmetry/point_group_table.h"
#include "twin/model_fit_plot.h"
#include "twin/model_search.h"

namespace {

nlohmann::ordered_json triple_json(const std::array<double, 3>& v) {
  return nlohmann::ordered_json::array({v[0], v[1], v[2]});
}

nlohmann::ordered_json law_json(const Model_law& law, bool hklf4) {
  nlohmann::ordered_json j;
  j["law"] = law.law;
  j["kind"] = law_kind_name(law.kind);
  j["rotation"] = {{"axis_direct", triple_json(law.rotation.axis_direct)},
                   {"axis_reciprocal", triple_json(law.rotation.axis_reciprocal)},
                   {"angle", law.rotation.angle}};
  j["obliquity"] = law.obliquity;
  j["score"] = law.score;
  j["worst_explained"] = law.worst_explained;
  j["basf"] = law.basf;
  j["basf_su"] = law.basf_su;
  j["r1_before"] = law.before.r1;
  j["r1_after"] = law.after.r1;
  j["wr2_before"] = law.before.wr2;
  j["wr2_after"] = law.after.wr2;
  j["significant"] = law.significant;
  j["overlap_radius"] = law.overlap_radius;
  j["partners_missing"] = law.partners_missing;
  j["shelx"] = shelx_lines(law, hklf4);
  if (law.refined) {
    const Model_law::Refined& r = *law.refined;
    nlohmann::ordered_json refined;
    refined["law"] = r.law;
    refined["rotation"] = {{"axis_direct", triple_json(r.rotation.axis_direct)},
                           {"axis_reciprocal", triple_json(r.rotation.axis_reciprocal)},
                           {"angle", r.rotation.angle}};
    if (r.after.ok) {
      refined["basf"] = r.after.fractions[0];
      refined["basf_su"] = r.after.fraction_su[0];
      refined["r1_after"] = r.after.r1;
      refined["wr2_after"] = r.after.wr2;
    }
    refined["better"] = r.better;
    j["refined"] = refined;
  }
  return j;
}

// The HKLF 5 file of the best law: the data read again, every label made 1 (the batches of an
// HKLF 4 file are one component), and the twin added where the spots overlap, as edit
// --add-twin does with --overlap at the law's radius.
void write_hklf5(const Model_twin_options& options, const Model_law& law,
                 const Unit_cell& cell) {
  Data_set data = load_reflections(options.hkl_file, false);
  if (!form_of(data, 0).batches()) fail_file(options.hkl_file + ": --hkl takes HKLF 4 data");
  if (!data.drop_batches()) fail_file(options.hkl_file + ": the batches cannot be dropped");
  const Metric_result metric = reciprocal_metric(cell);
  Overlap_twin_request request;
  request.component = 1;
  request.law = law.law;
  request.criterion = {Overlap_measure::distance, law.overlap_radius, law.overlap_radius};
  request.metric = metric.metric;
  request.list_left_out = false;
  if (law.integral) {
    const std::optional<Index_matrix> integer = integer_form(law.law);
    const Component_edit_result added = data.add_twin_component(1, *integer, 0);
    if (added.refusal != Component_refusal::none)
      fail_file(options.output + ": the twin component cannot be added");
  } else {
    const Overlap_twin_outcome outcome = data.add_overlap_twin(request);
    if (outcome.would_empty_list) fail_file(options.output + ": every reflection would be left out");
  }
  const Save_outcome saved = data.save(options.output);
  if (!saved.error.empty()) fail_file(options.output + ": " + saved.error);
  report_written(options.output, saved.coefficient, saved.lines_out_of_columns,
                 saved.lines_with_component_out_of_column, saved.lines_with_zero_indices);
}

}  // namespace

int run_model_twin(const Model_twin_options& options) {
  if (options.max_index < 1 || options.max_index > 30)
    fail_usage("--max-index: the largest index must be 1 to 30");
  if (!(options.max_obliquity > 0.0 && options.max_obliquity <= 10.0))
    fail_usage("--max-obliquity: the maximum obliquity must lie above 0 and at most 10 degrees");
  if (options.worst < 3) fail_usage("--worst: at least 3 reflections");
  if (options.keep < 1) fail_usage("--keep: at least 1 law");
  if (options.overlap < 0.0 || options.overlap > 0.5 || !std::isfinite(options.overlap))
    fail_usage("--overlap: the radius must lie above 0 and at most 0.5 1/angstrom");
  if (options.hkl_file.empty() != options.output.empty())
    fail_usage("--hkl and -o go together: the data and the HKLF 5 file to write");
  if (!options.output.empty()) {
    refuse_output_over_input(options.output, options.file_name, "-o");
    refuse_output_over_input(options.output, options.hkl_file, "-o");
  }
  if (!options.plot_file.empty()) refuse_output_over_input(options.plot_file, options.file_name, "--plot");

  Model_read_result read;
  if (options.model_file.empty()) {
    read = read_model_fcf(options.file_name);
  } else {
    read = read_model_data(options.file_name, options.model_file);
  }
  if (!read.ok()) fail_file(read.error);
  const Model_data& data = read.data;

  Model_search_options search;
  search.max_index = options.max_index;
  search.max_obliquity = options.max_obliquity;
  search.worst = static_cast<std::size_t>(options.worst);
  search.keep = static_cast<std::size_t>(options.keep);
  search.overlap = options.overlap;
  search.law = options.law;
  const Model_search_result result = search_model_laws(data, search);
  if (!result.ok()) fail_file(options.file_name + ": " + result.error);

  Model_search_context context;
  context.source = options.model_file.empty() ? options.file_name
                                              : options.file_name + " and " + options.model_file;
  context.data_file = options.hkl_file.empty()
                          ? (options.model_file.empty() ? std::string() : options.file_name)
                          : options.hkl_file;
  context.hklf4_data = true;
  const bool write = !options.output.empty() && !result.laws.empty() && result.significant;
  if (!options.output.empty() && !write)
    warn("no law improves the fit: " + options.output + " was not written");
  if (write) {
    write_hklf5(options, result.laws.front(), data.cell);
    context.written = options.output;
  }
  if (!options.plot_file.empty())
    write_output(options.plot_file, model_fit_plot_svg(data, result, "Fo^2 against Fc^2, " +
                                                                         context.source));
  if (options.json) {
    nlohmann::ordered_json document = json_document("twin");
    document["file"] = options.file_name;
    if (!options.model_file.empty()) document["model"] = options.model_file;
    document["reflections"] = result.reflections;
    document["point_group"] = {{"number", data.point_group},
                               {"symbol", point_group_symbol(data.point_group)}};
    document["r1_untwinned"] = result.untwinned.r1;
    document["wr2_untwinned"] = result.untwinned.wr2;
    document["candidates"] = result.candidates;
    document["chance_inflation"] = result.chance_inflation;
    nlohmann::ordered_json laws = nlohmann::ordered_json::array();
    for (const Model_law& law : result.laws) laws.push_back(law_json(law, context.hklf4_data));
    document["model_laws"] = laws;
    document["model_verdict"] = model_verdict(result);
    if (result.second) {
      const Second_law& s = *result.second;
      nlohmann::ordered_json second = law_json(s.law, context.hklf4_data);
      if (s.three.ok) {
        second["basf"] = {s.three.fractions[0], s.three.fractions[1]};
        second["basf_su"] = {s.three.fraction_su[0], s.three.fraction_su[1]};
      }
      second["wr2_before"] = s.two.wr2;
      second["wr2_after"] = s.three.wr2;
      second["r1_before"] = s.two.r1;
      second["r1_after"] = s.three.r1;
      second["significant"] = s.significant;
      document["second_law"] = second;
    } else {
      document["second_law"] = nullptr;
    }
    if (write) document["output"] = options.output;
    print_json(document);
  } else {
    write_standard_output(model_search_text(result, context, data.cell));
  }
  return exit_success;
}
