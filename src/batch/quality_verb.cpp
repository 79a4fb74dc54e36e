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
#include "crystal/cell_file.h"
#include "quality/merging_cif.h"
#include "quality/merging_quality.h"
#include "quality/quality_plot.h"
#include "twin/twin_analysis.h"
#include "symmetry/point_group_table.h"
#include "symmetry/space_group.h"
#include "text/number_text.h"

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
  bool json = false;
  bool strict = false;
  int32_t hklf = 0;
  bool per_batch = false;
  Overload_options overloads;
};

// A figure with the given decimals, "-" when it is undefined.
std::string column(const Figure& figure, int width, int decimals) {
  return right_aligned(figure.defined() ? fixed_text(figure.value, decimals) : "-", width);
}

std::string column(int64_t value, int width) { return right_aligned(std::to_string(value), width); }

// A fraction as a percentage.
Figure percent(const Figure& fraction) {
  return fraction.defined() ? Figure{100.0 * fraction.value, nullptr} : fraction;
}

std::string table_row(const std::string& range, const Quality_sums& sums,
                      const Figure& completeness) {
  const Quality_figures f = figures_of(sums);
  return range + column(f.observations, 8) + column(f.unique, 7) + column(f.multiplicity, 6, 2) +
         column(percent(completeness), 7, 1) + column(f.mean_intensity, 11, 2) +
         column(f.mean_i_over_sigma, 10, 2) +
         column(f.mean_merged_i_over_sigma, 13, 2) + column(f.rmerge, 8, 4) +
         column(f.rmeas, 8, 4) + column(f.rpim, 8, 4) + column(f.cc_half, 8, 4) +
         column(f.cc_half_pairs, 7) + '\n';
}

std::string table(const std::string& heading, const Quality_line& line,
                  const Quality_report& report) {
  const std::vector<Resolution_shell>& shells = report.shells;
  const Completeness completeness = completeness_of(report, line);
  std::string text = heading + '\n';
  text +=
      "   d max   d min    Nobs  Nuniq  Mult  Compl%     Mean I  <I>/<sig>  I/sig merged"
      "  Rmerge   Rmeas    Rpim   CC1/2  Pairs\n";
  for (std::size_t i = 0; i < shells.size(); ++i) {
    const std::string range = column(Figure{shells[i].d_max, nullptr}, 8, 3) +
                              column(Figure{shells[i].d_min, nullptr}, 8, 3);
    text += table_row(range, line.shells[i], completeness.shells[i]);
  }
  text += table_row("   overall      ", line.overall, completeness.overall);
  if (line.overall.not_merged > 0) {
    text += "  " + std::to_string(line.overall.not_merged) +
            " lines not merged: in list order a line of the other kind with the same indices"
            " comes first\n";
  }
  if (line.absences.unique > 0) {
    text += "  " + std::to_string(line.absences.observations) + " lines of " +
            std::to_string(line.absences.unique) +
            " systematically absent reflections set aside; " +
            std::to_string(line.absences.strong) + " of these with I/sigma > 3\n";
  }
  return text + '\n';
}

// The shells once for all tables: d, sin(theta)/lambda, theta where the wavelength is known,
// and the unique reflections possible in each.
std::string shell_table(const Quality_report& report, double wavelength) {
  std::string text = "Resolution shells\n";
  text += "   d max   d min  sin(th)/lambda";
  if (wavelength > 0.0) text += "   theta (deg)";
  text += "  Possible\n";
  for (std::size_t i = 0; i < report.shells.size(); ++i) {
    const Resolution_shell& shell = report.shells[i];
    text += column(Figure{shell.d_max, nullptr}, 8, 3) + column(Figure{shell.d_min, nullptr}, 8, 3);
    text += column(Figure{sin_theta_over_lambda(shell.s_low), nullptr}, 8, 4) +
            column(Figure{sin_theta_over_lambda(shell.s_high), nullptr}, 8, 4);
    if (wavelength > 0.0) {
      text += column(Figure{theta_degrees(shell.s_low, wavelength), nullptr}, 7, 2) +
              column(Figure{theta_degrees(shell.s_high, wavelength), nullptr}, 7, 2);
    }
    text += column(report.has_possible ? report.possible.count(shell.s_low, shell.s_high) : 0, 10);
    text += '\n';
  }
  return text + '\n';
}

// The heading of the table of HKLF 4 data merged across its batches.
std::string merged_heading(const File_form& form) {
  const std::size_t batches = form.batch_labels().size();
  if (batches == 0) return "All reflections (no batch numbers; equivalents merged)";
  std::string heading = "All batches merged (equivalents merged across ";
  heading += batches == 1 ? std::string("the batch") : std::to_string(batches) + " batches";
  return heading + (form.unlabelled > 0 ? " and the lines without a batch number)" : ")");
}

void put_figure(nlohmann::ordered_json& object, const std::string& key, const Figure& figure,
                bool single_precision) {
  if (!figure.defined()) {
    put_undefined(object, {key}, figure.undefined_reason);
  } else if (single_precision) {
    put_real(object, key, static_cast<float>(figure.value));
  } else {
    object[key] = figure.value;
  }
}

struct Completeness_entry {
  int64_t observed = 0;
  int64_t possible = 0;
  Figure fraction;
  Figure laue_fraction;
};

nlohmann::ordered_json figures_json(const Quality_sums& sums, const Completeness_entry& c,
                                    bool anomalous) {
  const Quality_figures f = figures_of(sums);
  nlohmann::ordered_json object;
  object["observations"] = f.observations;
  object["unique"] = f.unique;
  object["not_merged"] = f.not_merged;
  object["completeness_observed"] = c.observed;
  object["completeness_possible"] = c.possible;
  put_figure(object, "completeness", c.fraction, false);
  if (anomalous) put_figure(object, "laue_completeness", c.laue_fraction, false);
  put_figure(object, "multiplicity", f.multiplicity, false);
  put_figure(object, "mean_intensity", f.mean_intensity, true);
  put_figure(object, "mean_i_over_sigma", f.mean_i_over_sigma, true);
  put_figure(object, "rmerge", f.rmerge, true);
  put_figure(object, "rmeas", f.rmeas, false);
  put_figure(object, "rpim", f.rpim, false);
  put_figure(object, "mean_merged_i_over_sigma", f.mean_merged_i_over_sigma, false);
  put_figure(object, "cc_half", f.cc_half, false);
  object["cc_half_pairs"] = f.cc_half_pairs;
  return object;
}

nlohmann::ordered_json line_json(const Quality_line& line, const Quality_report& report) {
  const Completeness c = completeness_of(report, line);
  const Completeness laue = completeness_of(report, line, true);
  nlohmann::ordered_json object;
  nlohmann::ordered_json shells = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < line.shells.size(); ++i) {
    shells.push_back(figures_json(line.shells[i],
                                  {c.observed[i], c.possible[i], c.shells[i], laue.shells[i]},
                                  report.anomalous));
  }
  object["shells"] = shells;
  object["overall"] = figures_json(
      line.overall, {c.observed_overall, c.possible_overall, c.overall, laue.overall},
      report.anomalous);
  if (line.has_completeness) {
    object["absences"] = {{"unique", line.absences.unique},
                          {"observations", line.absences.observations},
                          {"strong", line.absences.strong}};
  }
  const Index_limits& limits = line.limits;
  if (limits.lines > 0) {
    object["index_limits"] = {{"h", {limits.h_min, limits.h_max}},
                              {"k", {limits.k_min, limits.k_max}},
                              {"l", {limits.l_min, limits.l_max}}};
  } else {
    object["index_limits"] = nullptr;
  }
  return object;
}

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
      request.blocks.push_back({cif_block_name(stem + "_component_" + label),
                                supplementary + "twin component " + label +
                                    ": its single reflections",
                                &line});
    } else {
      request.blocks.push_back({cif_block_name(stem),
                                batches ? "All reflections, equivalents merged across batches"
                                        : "All reflections",
                                &line});
    }
  }
  if (batches && options.per_batch) {
    request.notes.push_back("The batches apart (--per-batch) are in the text and JSON output; "
                            "the block describes the data merged across batches.");
  }
  if (report.overlap_groups.overall.observations > 0) {
    request.blocks.push_back(
        {cif_block_name(stem + "_overlap_groups"),
         supplementary +
             "overlap groups: identical groups compared (no completeness: they are no "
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
      details += " Component " + std::to_string(law.component) + ": " +
                 std::to_string(law.fit.groups_used) + " of " +
                 std::to_string(law.shared_groups) + " shared groups reproduced" +
                 (law.fit.simplified ? ", the law of simple fractions nearest the fitted one."
                                     : ".");
    } else {
      individual.matrix_known = false;
      details += " Component " + std::to_string(law.component) + ": no law (" + law.fit.refusal +
                 ").";
    }
    cif.twin_individuals.push_back(individual);
  }
  details += " No mass fraction is refined from merging figures: they are left unknown.";
  cif.twin_details = details;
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
  for (const auto& [output, option] : {std::pair{options.plot_file, "--plot"},
                                        std::pair{options.cif_file, "--cif"}}) {
    if (output.empty()) continue;
    refuse_output_over_input(output, options.file_name, option);
    if (!options.ins_file.empty()) {
      refuse_output_over_input(output, options.ins_file, option);
    }
  }
  if (options.wavelength != 0.0 && !(options.wavelength > 0.0 && std::isfinite(options.wavelength))) {
    fail_usage("--wavelength: the wavelength must be a positive number of angstrom");
  }
  const Cell_choice chosen = *choose_cell(options.cell, options.ins_file);
  const Unit_cell& cell = chosen.cell;
  double wavelength = options.wavelength > 0.0 ? options.wavelength : chosen.wavelength;
  const std::string wavelength_source = options.wavelength > 0.0 ? "--wavelength" : chosen.source;

  Data_set data = load_reflections(options.file_name, options.strict, List_order::file);
  const Overload_report overloads = set_aside_overloads(data, options.overloads, options.file_name);
  const File_form form = form_of(data, options.hklf);
  if (options.per_batch && !form.batches()) {
    fail_usage("--per-batch: the file is read as HKLF 5, its labels are twin components (their "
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
  data.set_crystal({cell, symmetry.space_group,
                    wavelength > 0.0 ? std::optional{wavelength} : std::nullopt});

  Quality_request request;
  request.shell_count = options.shells;
  request.d_limits = options.limits;
  request.d_min = options.d_min;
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
    if (twin_items && report.has_twin_data_set) add_twin_individuals(cif, twins);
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
    write_output(options.plot_file, quality_plot_svg(report.shells, series,
                                                     options.file_name + ", point group " + symbol));
  }
  if (options.json) {
    nlohmann::ordered_json document = json_document("quality");
    document["file"] = options.file_name;
    document["point_group"] = {{"number", point_group}, {"symbol", symbol}};
    if (group != nullptr) {
      document["space_group"] = {{"symbol", group->symbol()},
                                 {"centring", std::string(1, group->centring())}};
    } else {
      document["space_group"] = nullptr;
    }
    document["anomalous"] = report.anomalous;
    document["cell"] = {{"a", cell.a},          {"b", cell.b},       {"c", cell.c},
                        {"alpha", cell.alpha},  {"beta", cell.beta}, {"gamma", cell.gamma},
                        {"source", chosen.source}};
    if (wavelength > 0.0) {
      document["wavelength"] = {{"angstrom", wavelength}, {"source", wavelength_source}};
    } else {
      document["wavelength"] = nullptr;
    }
    document["half_set_seed"] = half_set_seed;
    if (options.d_min > 0.0) {
      document["d_min_cut_off"] = options.d_min;
    } else {
      document["d_min_cut_off"] = nullptr;
    }
    document["beyond_cut_off"] = report.beyond_cut_off;
    document["overloads"] = overload_json(overloads, options.overloads.keep);
    nlohmann::ordered_json shells = nlohmann::ordered_json::array();
    for (const Resolution_shell& shell : report.shells) {
      nlohmann::ordered_json object = {
          {"d_max", shell.d_max},
          {"d_min", shell.d_min},
          {"sin_theta_over_lambda_min", sin_theta_over_lambda(shell.s_low)},
          {"sin_theta_over_lambda_max", sin_theta_over_lambda(shell.s_high)}};
      if (wavelength > 0.0) {
        object["theta_min"] = theta_degrees(shell.s_low, wavelength);
        object["theta_max"] = theta_degrees(shell.s_high, wavelength);
      } else {
        object["theta_min"] = nullptr;
        object["theta_max"] = nullptr;
      }
      object["possible"] = report.possible.count(shell.s_low, shell.s_high);
      if (report.anomalous) object["possible_laue"] = report.possible.count(shell.s_low, shell.s_high, true);
      shells.push_back(object);
    }
    document["shells"] = shells;
    const auto labelled_lines = [](const Quality_report& labelled) {
      nlohmann::ordered_json lines = nlohmann::ordered_json::array();
      for (const Quality_line& line : labelled.components) {
        nlohmann::ordered_json object;
        object["label"] = line.label;
        object.update(line_json(line, labelled));
        lines.push_back(object);
      }
      return lines;
    };
    put_form(document, form);
    if (form.batches()) {
      document["merged"] = line_json(report.components.front(), report);
      if (options.per_batch) document["batches"] = labelled_lines(batch_report);
    } else {
      document["components"] = labelled_lines(report);
      document["all_components"] = line_json(report.all_components, report);
      document["overlap_groups"] = line_json(report.overlap_groups, report);
      if (report.has_twin_data_set) {
        nlohmann::ordered_json twin;
        twin["reference_component"] = report.twin_data_set.label;
        twin.update(line_json(report.twin_data_set, report));
        document["twin_data_set"] = twin;
      } else {
        document["twin_data_set"] = nullptr;
      }
    }
    print_json(document);
    return exit_success;
  }
  std::string text;
  text += "File: " + options.file_name + '\n';
  text += "Form: " + form_name(form) +
          (form.batches() ? " (labels are batch numbers)\n" : " (labels are twin components)\n");
  text += "Point group: " + symbol + '\n';
  if (group != nullptr) {
    text += "Space group: " + group->symbol() +
            " (its lattice centring, screw axes and glide planes give the absences)\n";
  } else {
    text += "Space group: not given; completeness counts a primitive lattice without absences\n";
  }
  text += "Cell: " + fixed_text(cell.a, 4) + ' ' + fixed_text(cell.b, 4) + ' ' + fixed_text(cell.c, 4) + ' ' +
          fixed_text(cell.alpha, 3) + ' ' + fixed_text(cell.beta, 3) + ' ' + fixed_text(cell.gamma, 3) + " (" +
          chosen.source + ")\n";
  if (wavelength > 0.0) {
    text += "Wavelength: " + general_text(wavelength) + " A (" + wavelength_source + ")\n";
  } else {
    text += "Wavelength: not given (--wavelength, or a CELL line with lambda first); no theta\n";
  }
  if (!report.shells.empty()) {
    const double s_low = report.shells.front().s_low, s_high = report.shells.back().s_high;
    text += "Resolution: " + fixed_text(report.shells.front().d_max, 3) + " to " +
            fixed_text(report.shells.back().d_min, 3) + " A in " + std::to_string(report.shells.size()) +
            (options.limits.empty() ? " shells of about equal numbers of unique reflections\n"
                                    : " shells between the given limits\n");
    text += "  sin(theta)/lambda " + fixed_text(sin_theta_over_lambda(s_low), 4) + " to " +
            fixed_text(sin_theta_over_lambda(s_high), 4) + " per A";
    if (wavelength > 0.0) {
      text += "; theta " + fixed_text(theta_degrees(s_low, wavelength), 2) + " to " +
              fixed_text(theta_degrees(s_high, wavelength), 2) + " degrees";
    }
    text += '\n';
  }
  if (options.d_min > 0.0) {
    text += "Cut-off: d >= " + fixed_text(options.d_min, 3) + " A; " +
            std::to_string(report.beyond_cut_off) +
            " single reflections and overlap groups beyond it left out\n";
  }
  if (overloads.reflections > 0) {
    text += "Overloads: " + overload_text(overloads) +
            (options.overloads.keep ? "; kept in every figure (--keep-overloads)\n"
                                    : "; left out of every figure\n");
  }
  text += "Completeness: unique reflections observed over those possible between the shell's"
          " limits, under " + symbol;
  text += report.anomalous ? " with Friedel mates apart (the point group has no inversion):"
                             " the anomalous completeness\n"
                           : "\n";
  text += "Half sets for CC1/2: drawn at random, seed " + std::to_string(half_set_seed) +
          "; CC1/2 from " + std::to_string(cc_half_minimum_pairs) + " pairs on\n\n";
  if (!report.shells.empty()) text += shell_table(report, wavelength);
  // Tables without an observation are named in one line instead.
  std::vector<std::string> empty;
  const auto add_table = [&](const std::string& heading, const std::string& name,
                             const Quality_line& line) {
    if (line.overall.observations == 0 && line.absences.observations == 0) {
      empty.push_back(name);
    } else {
      text += table(heading, line, report);
    }
  };
  if (form.batches()) {
    add_table(merged_heading(form), "all batches merged", report.components.front());
    for (const Quality_line& line : batch_report.components) {
      const std::string label = std::to_string(line.label);
      if (line.label == 0) {
        add_table("Lines without a batch number (label 0; equivalents merged among them)",
                  "label 0", line);
      } else {
        add_table("Batch " + label + " (equivalents merged within the batch)", "batch " + label,
                  line);
      }
    }
  } else {
    for (const Quality_line& line : report.components) {
      const std::string label = std::to_string(line.label);
      add_table("Twin component " + label + " (single reflections)", "component " + label, line);
    }
    add_table("All components (sums of the components; equivalents merged within each)",
              "all components", report.all_components);
    add_table("Overlap groups (identical groups compared)", "overlap groups",
              report.overlap_groups);
  }
  if (!empty.empty()) {
    text += "No observation, no table:";
    for (std::size_t i = 0; i < empty.size(); ++i) text += (i == 0 ? " " : ", ") + empty[i];
    text += '\n';
  }
  write_standard_output(text);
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
  auto* shells = app.add_option(
      "--shells", options->shells,
      "number of shells of about equal unique reflection counts (default 10)");
  // Either shells of equal counts or shells between given limits: never both.
  app.add_option("--limits", options->limits, "shell limits as d-spacings in angstrom")
      ->delimiter(',')
      ->excludes(shells);
  app.add_option("--dmin", options->d_min, "resolution cut-off in angstrom");
  app.add_option("--plot", options->plot_file, "write an SVG plot to this file");
  app.add_option("--cif", options->cif_file,
                 "write the figures as CIF data items (Rint, measured fractions, shells)");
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
