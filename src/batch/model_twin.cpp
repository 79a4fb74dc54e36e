/*
 * Runs the search for a twin law that explains the misfit between measured data and a model, and
 * delivers the result. run_model_twin checks the options, reads the model data, searches, and then
 * writes the outputs asked for: the HKLF 5 file, the plot, and text or JSON. The HKLF 5 file
 * depends on the search finding a significant law, and write_hklf5 makes it from a fresh reading
 * of the --hkl data with the model's cell. It is written before the report, because the report
 * names it.
 */
#include "batch/model_twin.h"

#include <cmath>

#include "batch/batch.h"
#include "batch/crystal_choice.h"
#include "batch/json/model_search_json.h"
#include "components/overlap_twin.h"
#include "model/model_fcf.h"
#include "model/model_structure.h"
#include "report/model_search_report.h"
#include "symmetry/point_group_table.h"
#include "twin/model_fit_plot.h"
#include "twin/model_search.h"

namespace {

// The HKLF 5 file of the best law: the data read again, every label made 1 (the batches of an
// HKLF 4 file are one component), and the twin added where the spots overlap, as edit
// --add-twin does with --overlap at the law's radius.
void write_hklf5(const Model_twin_options& options, const Model_law& law, const Unit_cell& cell) {
  Data_set data = load_reflections(options.hkl_file, false);
  // The form is tested before the batches are dropped, since dropping them removes the labels that
  // tell batches from twin components.
  if (!form_of(data, 0).batches()) fail_file(options.hkl_file + ": --hkl takes HKLF 4 data");
  if (!data.drop_batches()) fail_file(options.hkl_file + ": the batches cannot be dropped");
  const Metric_result metric = reciprocal_metric(cell);
  Overlap_twin_request request;
  request.component = 1;
  request.law = law.law;
  // Full and partial radius are the same, so no zone of partial overlap lies between them: a spot
  // either overlaps or it does not.
  request.criterion = {Overlap_measure::distance, law.overlap_radius, law.overlap_radius};
  request.metric = metric.metric;
  request.list_left_out = false;
  // An integral law maps every reflection onto another lattice point, so the twin is added to all
  // of them and no radius is needed. Other laws go through the overlap criterion.
  if (law.integral) {
    const std::optional<Index_matrix> integer = integer_form(law.law);
    const Component_edit_result added = data.add_twin_component(1, *integer, 0);
    if (added.refusal != Component_refusal::none)
      fail_file(options.output + ": the twin component cannot be added");
  } else {
    const Overlap_twin_outcome outcome = data.add_overlap_twin(request);
    // With every reflection left out there would be nothing to save, so the run fails before an
    // empty file replaces the output.
    if (outcome.would_empty_list)
      fail_file(options.output + ": every reflection would be left out");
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
  // Written as a negated range so that NaN, for which every comparison is false, is refused too.
  if (!(options.max_obliquity > 0.0 && options.max_obliquity <= 10.0))
    fail_usage("--max-obliquity: the maximum obliquity must lie above 0 and at most 10 degrees");
  if (options.worst < 3) fail_usage("--worst: at least 3 reflections");
  if (options.keep < 1) fail_usage("--keep: at least 1 law");
  // The two comparisons let NaN through, hence the finite test. A radius of 0 passes and asks for
  // the scan.
  if (options.overlap < 0.0 || options.overlap > 0.5 || !std::isfinite(options.overlap))
    fail_usage("--overlap: the radius must lie above 0 and at most 0.5 1/angstrom");
  // The two emptiness tests differ exactly when one of the pair is missing; both given or both
  // left out is accepted.
  if (options.hkl_file.empty() != options.output.empty())
    fail_usage("--hkl and -o go together: the data and the HKLF 5 file to write");
  // Done before anything is read or written, so that a mistyped -o cannot replace the data the run
  // needs.
  if (!options.output.empty()) {
    refuse_output_over_input(options.output, options.file_name, "-o");
    refuse_output_over_input(options.output, options.hkl_file, "-o");
  }
  if (!options.plot_file.empty())
    refuse_output_over_input(options.plot_file, options.file_name, "--plot");

  Model_read_result read;
  // The model file decides what file_name means: with it, file_name holds the reflections; without
  // it, the FCF file supplies both data and model.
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
  // The lower limits tested above keep both numbers positive, so the casts to an unsigned type
  // cannot wrap round.
  search.worst = static_cast<std::size_t>(options.worst);
  search.keep = static_cast<std::size_t>(options.keep);
  search.overlap = options.overlap;
  search.law = options.law;
  const Model_search_result result = search_model_laws(data, search);
  if (!result.ok()) fail_file(options.file_name + ": " + result.error);

  Model_search_context context;
  context.source = options.model_file.empty() ? options.file_name
                                              : options.file_name + " and " + options.model_file;
  // The data named in the report are the --hkl file if given, otherwise the reflections read with
  // --model. A lone FCF file leaves the name empty.
  context.data_file = options.hkl_file.empty()
                          ? (options.model_file.empty() ? std::string() : options.file_name)
                          : options.hkl_file;
  context.hklf4_data = true;
  // Three conditions must hold: an output was asked for, at least one law was found, and the
  // search calls the result significant. The second also guards the call to front below.
  const bool write = !options.output.empty() && !result.laws.empty() && result.significant;
  // Finding no law is a result, not an error: the user is warned, the report still follows and the
  // exit code is success.
  if (!options.output.empty() && !write)
    warn("no law improves the fit: " + options.output + " was not written");
  if (write) {
    write_hklf5(options, result.laws.front(), data.cell);
    context.written = options.output;
  }
  if (!options.plot_file.empty())
    write_output(options.plot_file,
                 model_fit_plot_svg(data, result, "Fo^2 against Fc^2, " + context.source));
  if (options.json) {
    Model_search_json_input input;
    input.file_name = options.file_name;
    input.model_file = options.model_file;
    input.hklf4_data = context.hklf4_data;
    // Set only when the file was written, so the JSON does not name a file that the run left
    // unmade.
    if (write) input.output = options.output;
    print_json(model_search_json(result, data, input));
  } else {
    write_standard_output(model_search_text(result, context, data.cell));
  }
  return exit_success;
}
