// dravelkorn quality FILE (-p GROUP | --space-group SG) (--cell ... | --ins FILE): merging
// figures and completeness per twin component and resolution shell for the single
// reflections, the same for the overlap groups, as a table or JSON, and optionally a plot of
// mean I/sigma and CC1/2 against resolution.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>

#include "batch/batch.h"
#include "batch/crystal_choice.h"
#include "batch/json/quality_json.h"
#include "crystal/cell_file.h"
#include "crystal/reflection_symmetry.h"
#include "quality/merging_cif.h"
#include "quality/merging_quality.h"
#include "quality/quality_plot.h"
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

// The CIF's blocks: one per twin component where the file holds overlap groups or several
// labels, and one for the overlap groups; else one for all reflections. Named after the file;
// lines without an observation have no block. HKLF 4 data are described merged across batches,
// with or without --per-batch: the _diffrn_reflns_ and _reflns_ items describe the data set
// that goes into refinement, and a journal's check reads one such block; the batches apart are
// a diagnostic, given in the text, the JSON and the plot.
Cif_request cif_request(const Quality_options& options, const Quality_report& report,
                        const std::string& symbol, const Space_group* group, double wavelength,
                        bool batches) {
  Cif_request request;
  request.file_name = options.file_name;
  request.point_group = symbol;
  request.space_group = group != nullptr ? group->symbol() : "";
  request.wavelength = wavelength;
  std::string stem = std::filesystem::path(options.file_name).stem().string();
  if (stem.empty() || stem == "-") stem = "reflections";
  const bool twinned =
      report.overlap_groups.overall.observations > 0 || report.components.size() > 1;
  std::vector<std::string> empty;
  if (report.has_twin_data_set) {
    const std::string label = std::to_string(report.twin_data_set.label);
    request.blocks.push_back(
        {cif_block_name(stem),
         "The twin data set as refined: component " + label +
             "'s reflections, single and overlapped (each overlap group once, under component " +
             label + "'s indices, with the group's intensity)",
         &report.twin_data_set});
  }
  const std::string supplementary = report.has_twin_data_set ? "Supplementary: " : "";
  for (const Quality_line& line : report.components) {
    const std::string label = std::to_string(line.label);
    if (line.overall.observations == 0) {
      empty.push_back("component " + label);
    } else if (twinned) {
      request.blocks.push_back(
          {cif_block_name(stem + "_component_" + label),
           supplementary + "twin component " + label + ": its single reflections", &line});
    } else {
      request.blocks.push_back(
          {cif_block_name(stem),
           batches ? "All reflections, equivalents merged across batches" : "All reflections",
           &line});
    }
  }
  if (batches && options.per_batch) {
    request.notes.push_back(
        "The batches apart (--per-batch) are in the text and JSON output; "
        "the block describes the data merged across batches.");
  }
  if (report.overlap_groups.overall.observations > 0) {
    request.blocks.push_back(
        {cif_block_name(stem + "_overlap_groups"),
         supplementary + "overlap groups: identical groups compared (no completeness: they are no "
                         "component's)",
         &report.overlap_groups});
  }
  if (!empty.empty()) {
    std::string note = "No single reflection, no block:";
    for (std::size_t i = 0; i < empty.size(); ++i) note += (i == 0 ? " " : ", ") + empty[i];
    request.notes.push_back(note + '.');
  }
  return request;
}

// The twin individuals of an HKLF 5 file: the reference component with the identity, and each
// other component with the law fitted to the overlap groups it shares with the reference (its
// matrix unknown where none could be fitted). No fraction is refined here: '?'.
void add_twin_individuals(Cif_request& cif, const Twin_analysis& twins) {
  if (twins.reference == 0) return;
  cif.twin_individuals.push_back({std::to_string(twins.reference)});
  std::string details = "Twin individuals are the components of the HKLF 5 file; " +
                        std::to_string(twins.reference) +
                        " is the reference. Each matrix takes the reference's indices to the "
                        "individual's and was fitted by least squares to the overlap groups "
                        "the two share in the file, under point group " +
                        point_group_symbol(twins.point_group) + ".";
  for (const Component_law& law : twins.laws) {
    Cif_twin_individual individual{std::to_string(law.component)};
    if (law.fit.fitted) {
      individual.matrix = law.fit.law;
      details +=
          " Component " + std::to_string(law.component) + ": " +
          std::to_string(law.fit.groups_used) + " of " + std::to_string(law.shared_groups) +
          " shared groups reproduced" +
          (law.fit.simplified ? ", the law of simple fractions nearest the fitted one." : ".");
    } else {
      individual.matrix_known = false;
      details +=
          " Component " + std::to_string(law.component) + ": no law (" + law.fit.refusal + ").";
    }
    cif.twin_individuals.push_back(individual);
  }
  details += " No mass fraction is refined from merging figures: they are left unknown.";
  cif.twin_details = details;
}

// The overloads set aside counted, block by block, among the reflections that count there
// (absences of the space group and the cut-off as for the rest; HKLF 4 merged across batches):
// an overload was measured, so _diffrn_reflns_number holds it, though no figure takes its
// intensity (the data set as SHELXL counts it, Rint and the rest without the marker).
void count_measured_overloads(Data_set& overload_set, const Crystal& crystal, int32_t point_group,
                              bool batches, Quality_request request, const Quality_report& report,
                              Cif_request& cif) {
  overload_set.sort();
  overload_set.choose_point_group(point_group);
  overload_set.set_crystal(crystal);
  if (batches) overload_set.drop_batches();
  request.shells = report.shells;
  const Quality_report over = compute_quality(overload_set, request);
  const auto of_label = [&](int32_t label) {
    for (const Quality_line& line : over.components) {
      if (line.label == label) return line.overall.observations;
    }
    return 0;
  };
  int32_t counted = 0;
  for (Cif_block& block : cif.blocks) {
    if (block.line == &report.twin_data_set) {
      block.overloads = over.has_twin_data_set ? over.twin_data_set.overall.observations
                                               : of_label(report.twin_data_set.label);
    } else if (block.line == &report.overlap_groups) {
      block.overloads = over.overlap_groups.overall.observations;
    } else {
      block.overloads = of_label(block.line->label);
    }
    counted += block.overloads;
  }
  if (counted > 0) {
    cif.notes.push_back(
        "Overloads (intensity at or above the marker) count as measured in _diffrn_reflns_number");
    cif.notes.push_back("and are left out of every other figure (--keep-overloads merges them).");
  }
}

// HKLF 4 data with --twin-law cell: the twin individuals of the unit cell's laws (the lattice
// twofolds within the default obliquity, Le Page 1982, and the rotations they generate, one law
// per coset of the crystal's Laue class, as `twin` lists them), individual 1 the reference with
// the identity. The laws come from the metric alone, not from these data; no fraction is
// refined. A cell without a law gives no twinning items, with a warning.
void add_cell_law_individuals(Cif_request& cif, const Unit_cell& cell,
                              const Symmetry_choice& symmetry) {
  const Reflection_symmetry reflection_symmetry =
      symmetry.space_group ? Reflection_symmetry::of_space_group(*symmetry.space_group)
                           : Reflection_symmetry::of_point_group(symmetry.point_group);
  const char centring = symmetry.space_group ? symmetry.space_group->centring() : 'P';
  const Cell_laws laws = find_cell_laws(cell, centring, reflection_symmetry, default_max_obliquity);
  const std::string obliquity = fixed_text_unsigned_zero(default_max_obliquity, 1);
  if (!laws.ok() || laws.laws.empty()) {
    warn("--twin-law cell: " +
         (laws.ok()
              ? "the cell has no twin law within " + obliquity +
                    " degrees obliquity for point group " + point_group_symbol(symmetry.point_group)
              : laws.error) +
         "; no twinning items written");
    return;
  }
  cif.twin_individuals.push_back({"1"});
  std::string details =
      std::to_string(laws.laws.size() + 1) +
      " twin individuals; individual 1 is the reference. The matrices of the others take its "
      "indices to their own and are the twin laws of the unit cell for point group " +
      point_group_symbol(symmetry.point_group) +
      ": the rotations of the lattice, from its twofold axes within " + obliquity +
      " degrees obliquity (Le Page 1982), outside the Laue class, one per coset. They follow "
      "from the cell's metric, not from these HKLF 4 data.";
  for (std::size_t i = 0; i < laws.laws.size(); ++i) {
    const Cell_law& law = laws.laws[i];
    const std::string id = std::to_string(i + 2);
    Cif_twin_individual individual{id};
    individual.matrix = law.law;
    cif.twin_individuals.push_back(individual);
    details += " Individual " + id + ": " + (law.merohedral ? "merohedral" : "pseudo-merohedral") +
               ", " + std::to_string(360 / law.angle_degrees) + "-fold rotation about [" +
               std::to_string(law.axis[0]) + ' ' + std::to_string(law.axis[1]) + ' ' +
               std::to_string(law.axis[2]) + "], obliquity " +
               fixed_text_unsigned_zero(law.obliquity_degrees, 2) + " degrees.";
  }
  cif.twin_details = details + " No fraction was refined.";
}

// The possible reflections are counted only so far out (see Counting_bound): a few far lines
// are left out with a word, a cell that puts much of the data out there is refused.
void apply_counting_bound(const Data_set& data, const Cell_choice& chosen, int32_t point_group,
                          Quality_request& request) {
  const Counting_bound bound = counting_bound(data.head(), chosen.cell, point_group);
  if (bound.lines_beyond == 0) return;
  const auto d_of = [](double s) { return general_text(1.0 / std::sqrt(s)); };
  const Miller_indices& far = bound.farthest;
  const std::string farthest = std::to_string(far.h) + " " + std::to_string(far.k) + " " +
                               std::to_string(far.l) + " (component " +
                               std::to_string(bound.farthest_component) +
                               ", d = " + d_of(bound.farthest_s) + " A)";
  if (bound.refused) {
    const std::string reason =
        chosen.source + ": the cell puts " + std::to_string(bound.lines_beyond) + " of " +
        std::to_string(bound.lines) + " lines beyond d = " + d_of(bound.s_limit) +
        " A, out to the line " + farthest +
        ", where the possible reflections would number "
        "about " +
        general_text(bound.lattice_points) +
        ": the cell does not fit the data (a nearly flat cell?)";
    if (chosen.from_file) fail_file(reason);
    fail_usage(reason);
  }
  warn("the line " + farthest +
       " lies far beyond the rest of the data (d >= " + d_of(bound.bulk_s) + " A)" +
       (bound.lines_beyond > 1 ? std::string(" with ") + std::to_string(bound.lines_beyond - 1) +
                                     " more beyond d = " + d_of(bound.s_limit) + " A"
                               : std::string()) +
       ": left out of the figures, as beyond a cut-off at d = " + d_of(bound.s_limit) + " A");
  const double d_limit = 1.0 / std::sqrt(bound.s_limit);
  if (request.d_min <= 0.0 || request.d_min < d_limit) request.d_min = d_limit;
}

int run_quality(const Quality_options& options) {
  const Symmetry_choice symmetry = choose_symmetry(
      options.point_group.empty() ? std::nullopt : std::optional{options.point_group},
      space_group_with_ins(options.space_group, options.ins_file), true);
  warn_of_other_ins_space_group(symmetry, options.space_group, options.ins_file);
  const Space_group* group = symmetry.space_group ? &*symmetry.space_group : nullptr;
  const int32_t point_group = symmetry.point_group;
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
  // --twin-law: nine numbers, or "cell" for the laws of the unit cell; read before the file.
  const bool laws_of_cell = options.twin_law == "cell";
  std::optional<Real_matrix> given_law;
  if (!options.twin_law.empty() && !laws_of_cell) {
    given_law = parse_real_matrix(options.twin_law, "--twin-law");
  }
  if (!options.twin_law.empty() && options.cif_file.empty()) {
    warn(
        "--twin-law: only the CIF's twinning items use the law, and no --cif is given; "
        "--twin-law is not used");
  }
  const Cell_choice chosen = *choose_cell(options.cell, options.ins_file);
  check_setting_fits_cell(symmetry, chosen);
  const Unit_cell& cell = chosen.cell;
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
  data.set_crystal(
      {cell, symmetry.space_group, wavelength > 0.0 ? std::optional{wavelength} : std::nullopt});

  Quality_request request;
  request.shell_count = options.shells;
  request.d_limits = options.limits;
  request.d_min = options.d_min;
  apply_counting_bound(data, chosen, point_group, request);
  Quality_report report;
  Quality_report batch_report;  // HKLF 4 with --per-batch: each batch's equivalents apart
  if (form.batches()) {
    // HKLF 4: one table over all batches (equivalents merged across them), as a merging
    // program gives it; each batch apart, on the same shells, only when asked for.
    request.shells = shells_across_labels(data, request);
    if (options.per_batch) batch_report = compute_quality(data, request);
    data.drop_batches();
    report = compute_quality(data, request);
    report.components.front().name = "all batches merged";
  } else {
    report = compute_quality(data, request);
  }
  const std::string symbol = point_group_symbol(point_group);
  if (wavelength > 0.0 && !report.shells.empty() &&
      std::isnan(theta_degrees(report.shells.back().s_high, wavelength))) {
    warn("the wavelength " + general_text(wavelength) + " A cannot reach d = " +
         general_text(report.shells.back().d_min) + " A (lambda / 2d > 1): no theta");
    wavelength = 0.0;
  }

  if (!options.cif_file.empty()) {
    Cif_request cif = cif_request(options, report, symbol, group, wavelength, form.batches());
    if (overload_set.reflection_count() > 0) {
      count_measured_overloads(overload_set, data.crystal(), point_group, form.batches(), request,
                               report, cif);
    }
    if (twin_items && report.has_twin_data_set) add_twin_individuals(cif, twins);
    if (given_law && form.batches()) {
      // HKLF 4 data hold no twin components: the law is the user's, its fraction unknown.
      cif.twin_individuals.push_back({"1"});
      Cif_twin_individual second{"2"};
      second.matrix = *given_law;
      cif.twin_individuals.push_back(second);
      cif.twin_details =
          "Two twin individuals; the matrix of individual 2 takes the indices of "
          "individual 1 to its own and was given by the user (--twin-law), not "
          "derived from these HKLF 4 data. No fraction was refined.";
    } else if (laws_of_cell && form.batches()) {
      add_cell_law_individuals(cif, cell, symmetry);
    }
    write_output(options.cif_file, merging_cif(report, cif));
  }
  if (!options.plot_file.empty()) {
    // HKLF 4 data have no overlap groups to draw; with --per-batch the batches are drawn
    // beside the data merged across them, on the same shells.
    std::vector<Plot_series> series = plot_series_of(report);
    if (form.batches()) series.pop_back();  // the overlap groups, last
    if (options.per_batch) {
      for (const Quality_line& line : batch_report.components) {
        series.push_back({"batch " + std::to_string(line.label), &line});
      }
    }
    write_output(options.plot_file,
                 quality_plot_svg(report, series,
                                  plot_title(options.file_name) + ", point group " + symbol));
  }
  Quality_text_context context{options.file_name,
                               form_name(form),
                               form,
                               point_group,
                               symbol,
                               group,
                               cell,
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
