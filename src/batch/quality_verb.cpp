// dravelkorn quality FILE (-p GROUP | --space-group SG) (--cell ... | --ins FILE): merging
// figures and completeness per twin component and resolution shell for the single
// reflections, the same for the overlap groups, as a table or JSON, and optionally a plot of
// mean I/sigma and CC1/2 against resolution.
#include <cmath>
#include <memory>

#include "batch/batch.h"
#include "batch/crystal_choice.h"
#include "batch/json/quality_json.h"
#include "batch/quality_cif.h"
#include "crystal/cell_file.h"
#include "crystal/reflection_symmetry.h"
#include "quality/merging_cif.h"
#include "quality/merging_quality.h"
#include "quality/quality_plot.h"
#include "report/quality_cif_request.h"
#include "report/quality_report.h"
#include "symmetry/point_group_table.h"
#include "symmetry/space_group.h"
#include "text/number_text.h"
#include "twin/cell_laws.h"
#include "twin/twin_analysis.h"

namespace {

struct Quality_options {
  std::string file_name;
  std::string point_group;
  std::string space_group;
  std::vector<double> cell;
  std::string ins_file;
  double wavelength = 0.0;  // 0: not given
  int32_t shells = 10;
  std::vector<double> limits;
  double d_min = 0.0;
  std::string plot_file;
  std::string cif_file;
  std::string twin_law;  // nine numbers for the CIF's twinning items of HKLF 4 data
  bool json = false;
  bool strict = false;
  int32_t hklf = 0;
  bool per_batch = false;
  Overload_options overloads;
};

// The numbers and output files of the options that the parse cannot check.
void check_quality_options(const Quality_options& options) {
  if (options.shells < 1) fail_usage("--shells: the number of shells must be at least 1");
  if (!(options.d_min >= 0.0) || !std::isfinite(options.d_min)) {
    fail_usage("--dmin: the resolution cut-off must be a positive number of angstrom");
  }
  for (const double d : options.limits) {
    if (!(d > 0.0) || !std::isfinite(d)) {
      fail_usage("--limits: every shell limit must be a positive d-spacing");
    }
  }
  for (const auto& [output, option] :
       {std::pair{options.plot_file, "--plot"}, std::pair{options.cif_file, "--cif"}}) {
    if (output.empty()) continue;
    refuse_output_over_input(output, options.file_name, option);
    if (!options.ins_file.empty()) {
      refuse_output_over_input(output, options.ins_file, option);
    }
  }
  if (options.wavelength != 0.0 && !usable_wavelength(options.wavelength)) {
    fail_usage("--wavelength: the wavelength must be a finite number from 0.01 to 10 A");
  }
}

// The figures: HKLF 4 gives one table over all batches (equivalents merged across them), as a
// merging program gives it, and each batch apart, on the same shells, only when asked for (into
// batch_report).
Quality_report merging_figures(Data_set& data, Quality_request& request, const File_form& form,
                               bool per_batch, Quality_report& batch_report) {
  if (!form.batches()) return compute_quality(data, request);
  request.shells = shells_across_labels(data, request);
  if (per_batch) batch_report = compute_quality(data, request);
  data.drop_batches();
  Quality_report report = compute_quality(data, request);
  report.components.front().name = "all batches merged";
  return report;
}

// --plot: HKLF 4 data have no overlap groups to draw; with --per-batch the batches are drawn
// beside the data merged across them, on the same shells.
void write_quality_plot(const Quality_options& options, const Quality_report& report,
                        const Quality_report& batch_report, const File_form& form,
                        const std::string& symbol) {
  std::vector<Plot_series> series = plot_series_of(report);
  if (form.batches()) series.pop_back();  // the overlap groups, last
  if (options.per_batch) {
    for (const Quality_line& line : batch_report.components) {
      series.push_back({"batch " + std::to_string(line.label), &line});
    }
  }
  write_output(
      options.plot_file,
      quality_plot_svg(report, series, plot_title(options.file_name) + ", point group " + symbol));
}

int run_quality(const Quality_options& options) {
  const Symmetry_choice symmetry = choose_symmetry(
      options.point_group.empty() ? std::nullopt : std::optional{options.point_group},
      space_group_with_ins(options.space_group, options.ins_file), true);
  warn_of_other_ins_space_group(symmetry, options.space_group, options.ins_file);
  const Space_group* group = symmetry.space_group ? &*symmetry.space_group : nullptr;
  const int32_t point_group = symmetry.point_group;
  check_quality_options(options);
  const Twin_law_option twin_law = read_twin_law_option(options.twin_law, options.cif_file);
  const Cell_choice chosen = *choose_cell(options.cell, options.ins_file);
  check_setting_fits_cell(symmetry, chosen);
  double wavelength = options.wavelength > 0.0 ? options.wavelength : chosen.wavelength;
  const std::string wavelength_source = options.wavelength > 0.0 ? "--wavelength" : chosen.source;

  Data_set data = load_reflections(options.file_name, options.strict, List_order::file);
  // The overloads taken out are kept apart: the CIF counts them as measured.
  Data_set overload_set;
  const Overload_report overloads =
      set_aside_overloads(data, options.overloads, options.file_name, &overload_set);
  const File_form form = form_of(data, options.hklf);
  if (!options.twin_law.empty() && !options.cif_file.empty() && !form.batches()) {
    warn(
        "--twin-law: the twinning items of HKLF 5 data come from the file's components and the "
        "laws fitted to its overlap groups; --twin-law is not used");
  }
  if (options.per_batch && !form.batches()) {
    fail_usage(
        "--per-batch: the file is read as HKLF 5, its labels are twin components (their "
        "tables are always given)");
  }
  // The twin laws for the CIF's twinning items, fitted to the overlap groups of the list as
  // read (file order, which the fit's line numbers refer to).
  Twin_analysis twins;
  const bool twin_items = !options.cif_file.empty() && !form.batches();
  if (twin_items) twins = analyse_twins(data.head(), point_group, {});
  data.sort();  // the order the menu starts with, which the sums below follow
  // Equivalence as the point group command makes it: the single reflections reduced to their
  // canonical triples, then the list sorted so that equivalents are neighbours.
  data.choose_point_group(point_group);
  data.set_crystal({chosen.cell, symmetry.space_group,
                    wavelength > 0.0 ? std::optional{wavelength} : std::nullopt});

  Quality_request request;
  request.shell_count = options.shells;
  request.d_limits = options.limits;
  request.d_min = options.d_min;
  apply_counting_bound(data, chosen, point_group, request);
  Quality_report batch_report;  // HKLF 4 with --per-batch: each batch's equivalents apart
  const Quality_report report =
      merging_figures(data, request, form, options.per_batch, batch_report);
  const std::string symbol = point_group_symbol(point_group);
  if (wavelength > 0.0 && !report.shells.empty() &&
      std::isnan(theta_degrees(report.shells.back().s_high, wavelength))) {
    warn("the wavelength " + general_text(wavelength) + " A cannot reach d = " +
         general_text(report.shells.back().d_min) + " A (lambda / 2d > 1): no theta");
    wavelength = 0.0;
  }
  if (!options.cif_file.empty()) {
    write_quality_cif(options.file_name, options.cif_file, options.per_batch, report, symbol, group,
                      wavelength, form, twin_items ? &twins : nullptr, overload_set, data, request,
                      twin_law, symmetry);
  }
  if (!options.plot_file.empty()) write_quality_plot(options, report, batch_report, form, symbol);
  Quality_text_context context{options.file_name,
                               form_name(form),
                               form,
                               point_group,
                               symbol,
                               group,
                               chosen.cell,
                               chosen.source,
                               wavelength,
                               wavelength_source,
                               !options.limits.empty(),
                               options.d_min,
                               options.per_batch,
                               {}};
  if (overloads.reflections > 0) {
    context.overload_note = overload_text(overloads) +
                            (options.overloads.keep ? "; kept in every figure (--keep-overloads)"
                                                    : "; left out of every figure");
  }
  if (options.json) {
    nlohmann::ordered_json document = quality_json(report, batch_report, context);
    document["overloads"] = overload_json(overloads, options.overloads.keep);
    print_json(document);
    return exit_success;
  }
  write_standard_output(quality_text(report, batch_report, context));
  return exit_success;
}

}  // namespace

Verb_action define_quality_verb(CLI::App& app) {
  auto options = std::make_shared<Quality_options>();
  add_reflection_file_argument(app, options->file_name);
  add_point_group_option(app, options->point_group);
  app.add_option("--space-group", options->space_group,
                 "space group (P21/c, C2/c, P 1 21/c 1, or its number): the lattice centring "
                 "and the systematic absences; the point group when -p is not given");
  add_cell_options(app, options->cell, options->ins_file);
  app.add_option("--wavelength", options->wavelength,
                 "wavelength in angstrom (else from a CELL line with lambda first), for theta");
  auto* shells =
      app.add_option("--shells", options->shells,
                     "number of shells of about equal unique reflection counts (default 10)");
  // Either shells of equal counts or shells between given limits: never both.
  app.add_option("--limits", options->limits, "shell limits as d-spacings in angstrom")
      ->delimiter(',')
      ->excludes(shells);
  app.add_option("--dmin", options->d_min, "resolution cut-off in angstrom");
  app.add_option("--plot", options->plot_file, "write an SVG plot to this file");
  app.add_option("--cif", options->cif_file,
                 "write the figures as CIF data items (Rint, measured fractions, shells)");
  app.add_option("--twin-law", options->twin_law,
                 "for HKLF 4 data with --cif: the twin law as nine numbers, row by row, or "
                 "'cell' for the laws of the unit cell, for the CIF's twinning items");
  add_report_flags(app, options->json, options->strict, options->hklf);
  add_overload_options(app, options->overloads);
  app.add_flag("--per-batch", options->per_batch,
               "HKLF 4: a table per batch besides the one merged across batches");
  return [options] {
    if (options->cell.empty() && options->ins_file.empty()) {
      fail_usage("a unit cell is needed: --cell A B C ALPHA BETA GAMMA or --ins FILE");
    }
    return run_quality(*options);
  };
}
