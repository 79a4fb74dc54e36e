/*
 * Writes the merging figures of a quality report as one JSON document. quality_json puts down the
 * head, the crystal data and the resolution shells, then passes each line of the report to
 * line_json, which calls figures_json once per shell and once for the overall sums. Each figure
 * goes through put_figure, so an undefined one becomes null with its reason beside it. Batch files
 * and component files end in different keys, chosen by the file's form.
 */
#include "batch/json/quality_json.h"

#include "batch/batch.h"
#include "crystal/resolution_shells.h"

namespace {

// Writes one figure, or null with the reason when it is not defined. With single_precision the
// value is narrowed to float first, so that put_real can store the shortest decimal of that float:
// 0.1 then prints as 0.1 and not as 0.10000000149011612. The other figures keep their full double.
void put_figure(nlohmann::ordered_json& object, const std::string& key,
                const Quality_figure& figure, bool single_precision) {
  if (!figure.defined()) {
    put_undefined(object, {key}, quality_gap_text(figure.undefined_reason));
  } else if (single_precision) {
    put_real(object, key, static_cast<float>(figure.value));
  } else {
    object[key] = figure.value;
  }
}

// The completeness figures of one shell or of the overall line. line_json fills it from a braced
// list, so the order of the fields matters: swapping the two counts or the two fractions would
// still compile.
struct Completeness_entry {
  int64_t observed = 0;
  int64_t possible = 0;
  Quality_figure fraction;
  Quality_figure laue_fraction;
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
  // The key exists only in an anomalous report; otherwise it is left out, not null.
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

// Works out the completeness twice, the second time with the flag that gives the Laue fraction.
// The observed and possible counts come from the first call alone. A line must be passed with the
// report it belongs to, since completeness_of reads both.
nlohmann::ordered_json line_json(const Quality_line& line, const Quality_report& report) {
  const Completeness c = completeness_of(report, line);
  const Completeness laue = completeness_of(report, line, true);
  nlohmann::ordered_json object;
  nlohmann::ordered_json shells = nlohmann::ordered_json::array();
  // The sums and the completeness vectors are read with the same index, so they must cover the
  // same shells in the same order.
  for (std::size_t i = 0; i < line.shells.size(); ++i) {
    shells.push_back(figures_json(line.shells[i],
                                  {c.observed[i], c.possible[i], c.shells[i], laue.shells[i]},
                                  report.anomalous));
  }
  object["shells"] = shells;
  object["overall"] =
      figures_json(line.overall, {c.observed_overall, c.possible_overall, c.overall, laue.overall},
                   report.anomalous);
  // Without completeness the absences key is left out altogether.
  if (line.has_completeness) {
    object["absences"] = {{"unique", line.absences.unique},
                          {"observations", line.absences.observations},
                          {"strong", line.absences.strong}};
  }
  const Index_limits& limits = line.limits;
  // With no lines counted there are no limits to give, so the key is null. Otherwise each index
  // gets a two-number array: h from -5 to 7 prints as "h": [-5, 7].
  if (limits.lines > 0) {
    object["index_limits"] = {{"h", {limits.h_min, limits.h_max}},
                              {"k", {limits.k_min, limits.k_max}},
                              {"l", {limits.l_min, limits.l_max}}};
  } else {
    object["index_limits"] = nullptr;
  }
  return object;
}

}  // namespace

nlohmann::ordered_json quality_json(const Quality_report& report,
                                    const Quality_report& batch_report,
                                    const Quality_text_context& c) {
  const File_form& form = c.form;
  nlohmann::ordered_json document = json_document("quality");
  document["file"] = c.file_name;
  document["point_group"] = {{"number", c.point_group}, {"symbol", c.point_group_symbol}};
  if (c.space_group != nullptr) {
    // The centring is one character and is made a string here, because the JSON library would
    // store a bare char as a number.
    document["space_group"] = {{"symbol", c.space_group->symbol()},
                               {"centring", std::string(1, c.space_group->centring())}};
  } else {
    document["space_group"] = nullptr;
  }
  document["anomalous"] = report.anomalous;
  document["cell"] = {{"a", c.cell.a},          {"b", c.cell.b},       {"c", c.cell.c},
                      {"alpha", c.cell.alpha},  {"beta", c.cell.beta}, {"gamma", c.cell.gamma},
                      {"source", c.cell_source}};
  // A wavelength of zero or less counts as unknown. The shells below make the same test, as their
  // theta limits cannot be worked out without one.
  if (c.wavelength > 0.0) {
    document["wavelength"] = {{"angstrom", c.wavelength}, {"source", c.wavelength_source}};
  } else {
    document["wavelength"] = nullptr;
  }
  document["half_set_seed"] = half_set_seed;
  if (c.d_min > 0.0) {
    document["d_min_cut_off"] = c.d_min;
  } else {
    document["d_min_cut_off"] = nullptr;
  }
  document["beyond_cut_off"] = report.beyond_cut_off;
  nlohmann::ordered_json shells = nlohmann::ordered_json::array();
  for (const Resolution_shell& shell : report.shells) {
    // The low end of s belongs to the large d: d_max goes with the smallest sin(theta)/lambda and
    // the smallest theta, d_min with the largest.
    nlohmann::ordered_json object = {
        {"d_max", shell.d_max},
        {"d_min", shell.d_min},
        {"sin_theta_over_lambda_min", sin_theta_over_lambda(shell.s_low)},
        {"sin_theta_over_lambda_max", sin_theta_over_lambda(shell.s_high)}};
    if (c.wavelength > 0.0) {
      object["theta_min"] = theta_degrees(shell.s_low, c.wavelength);
      object["theta_max"] = theta_degrees(shell.s_high, c.wavelength);
    } else {
      object["theta_min"] = nullptr;
      object["theta_max"] = nullptr;
    }
    object["possible"] = report.possible.count(shell.s_low, shell.s_high);
    if (report.anomalous)
      object["possible_laue"] = report.possible.count(shell.s_low, shell.s_high, true);
    shells.push_back(object);
  }
  document["shells"] = shells;
  // Takes the report as a parameter because the batches come from batch_report and the components
  // from report, and line_json needs the one that holds the line.
  const auto labelled_lines = [](const Quality_report& labelled) {
    nlohmann::ordered_json lines = nlohmann::ordered_json::array();
    for (const Quality_line& line : labelled.components) {
      nlohmann::ordered_json object;
      object["label"] = line.label;
      // The label is set first and the figures are merged in after it, so it prints at the head of
      // the object; line_json writes no label key that could replace it.
      object.update(line_json(line, labelled));
      lines.push_back(object);
    }
    return lines;
  };
  put_form(document, form);
  if (form.batches()) {
    // A batch file gives its merged figures from the first component, so the report must hold at
    // least one. The lines of the single batches come from batch_report and are added only on
    // request.
    document["merged"] = line_json(report.components.front(), report);
    if (c.per_batch) document["batches"] = labelled_lines(batch_report);
  } else {
    document["components"] = labelled_lines(report);
    document["all_components"] = line_json(report.all_components, report);
    document["overlap_groups"] = line_json(report.overlap_groups, report);
    // The key is present for every component file, null when the report has no such data set, so a
    // reader can tell it from a batch file, which lacks it.
    if (report.has_twin_data_set) {
      nlohmann::ordered_json twin;
      twin["reference_component"] = report.twin_data_set.label;
      twin.update(line_json(report.twin_data_set, report));
      document["twin_data_set"] = twin;
    } else {
      document["twin_data_set"] = nullptr;
    }
  }
  return document;
}
