// Writing the merging figures as CIF 1.1 data items. Each item follows its definition in the
// IUCr Core CIF dictionary (coreCIF 2.4, the DIFFRN_REFLNS, REFLNS and REFLNS_SHELL
// categories); where the program's figure is the one refinement programs write under an item
// whose wording differs, the comment at the item says so.
#include "quality/merging_cif.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// A number with the given decimals, or '?' (unknown) where it is not defined.
std::string number(double value, int decimals) {
  if (!std::isfinite(value)) return "?";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string number(const Quality_figure& figure, int decimals) {
  return figure.defined() ? number(figure.value, decimals) : "?";
}

// Comment text in the characters CIF 1.1 allows: printable ASCII and tabs.
std::string comment_text(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    out += (u >= 0x20 && u < 0x7f) || c == '\t' ? c : '?';
  }
  return out;
}

// One item on a line, the value from column 50 on.
void item(std::string& cif, const char* name, const std::string& value) {
  std::string line = name;
  line.resize(std::max<std::size_t>(line.size() + 1, 49), ' ');
  cif += line + value + '\n';
}

void block(std::string& cif, const Quality_report& report, const Cif_request& request,
           const Cif_block& b) {
  const Quality_line& line = *b.line;
  const Quality_figures overall = figures_of(line.overall);
  const Index_limits& limits = line.limits;
  const bool known_wavelength = request.wavelength > 0.0;
  // The data's highest resolution, and the journals' "full" one where the data reach it.
  const double s_max = limits.s_max;
  const double s_full_wanted = 4.0 * full_sin_theta_over_lambda * full_sin_theta_over_lambda;
  const double s_full = std::min(s_full_wanted, s_max);

  cif += "\n# " + comment_text(b.comment) + '\n';
  cif += "data_" + b.name + '\n';
  // The total number of measured intensities, without the systematically absent ones: an
  // overload was measured, though no figure takes its intensity.
  item(cif, "_diffrn_reflns_number", std::to_string(line.overall.observations + b.overloads));
  // Rint: sum |I - <I>| / sum I over the reflections measured more than once (Rmerge, the
  // form refinement programs write; the dictionary words it as sum avdel(I) / sum av(I)).
  item(cif, "_diffrn_reflns_av_R_equivalents", number(overall.rmerge, 4));
  // sum u(net I) / sum net I over the merged reflections as SHELXL writes it for the data it
  // merged: <I> the plain mean of a set's intensities, u(<I>) the larger of the internal
  // estimate (sum 1/u^2)^(-1/2) and the external one sqrt(sum (I - <I>)^2) / n. The
  // dictionary words it over the measured reflections.
  const double unet = line.overall.merged_intensity_sum > 0.0
                          ? line.overall.merged_larger_sigma_sum / line.overall.merged_intensity_sum
                          : std::nan("");
  item(cif, "_diffrn_reflns_av_unetI/netI", number(unet, 4));
  // The limits of the Miller indices of the measured intensities.
  const bool measured = limits.lines > 0;
  const auto index = [&](int32_t value) { return measured ? std::to_string(value) : "?"; };
  item(cif, "_diffrn_reflns_limit_h_min", index(limits.h_min));
  item(cif, "_diffrn_reflns_limit_h_max", index(limits.h_max));
  item(cif, "_diffrn_reflns_limit_k_min", index(limits.k_min));
  item(cif, "_diffrn_reflns_limit_k_max", index(limits.k_max));
  item(cif, "_diffrn_reflns_limit_l_min", index(limits.l_min));
  item(cif, "_diffrn_reflns_limit_l_max", index(limits.l_max));
  if (known_wavelength && measured) {
    // The extreme theta angles of the measured intensities, and the angle to which the data
    // are taken as complete (sin(theta)/lambda = 0.6, or theta_max where the data stop short).
    item(cif, "_diffrn_reflns_theta_min",
         number(theta_degrees(limits.s_min, request.wavelength), 3));
    item(cif, "_diffrn_reflns_theta_max", number(theta_degrees(s_max, request.wavelength), 3));
    item(cif, "_diffrn_reflns_theta_full", number(theta_degrees(s_full, request.wavelength), 3));
  } else if (!known_wavelength) {
    cif += "# _diffrn_reflns_theta_min, _max and _full left out: no wavelength\n";
  }
  // Fractions of the unique reflections measured from d infinite out to the highest and to
  // the "full" resolution: Friedel mates one (Laue), and apart where the point group has no
  // inversion (point group); the older item is the Laue fraction.
  const Quality_figure laue_max = measured_fraction(report, line, s_max, true);
  const Quality_figure laue_full = measured_fraction(report, line, s_full, true);
  item(cif, "_diffrn_measured_fraction_theta_max", number(laue_max, 3));
  item(cif, "_diffrn_measured_fraction_theta_full", number(laue_full, 3));
  item(cif, "_diffrn_reflns_Laue_measured_fraction_max", number(laue_max, 3));
  item(cif, "_diffrn_reflns_Laue_measured_fraction_full", number(laue_full, 3));
  item(cif, "_diffrn_reflns_point_group_measured_fraction_max",
       number(measured_fraction(report, line, s_max, false), 3));
  item(cif, "_diffrn_reflns_point_group_measured_fraction_full",
       number(measured_fraction(report, line, s_full, false), 3));
  // The Friedel pairs: the share of the unique reflections that are Friedel mates measured
  // both, and the pairs measured out to theta_max and theta_full over those possible. For a
  // point group with the inversion the coverage is 0 and the fractions 0/0, written '.'.
  if (report.anomalous) {
    item(cif, "_reflns_Friedel_coverage", number(friedel_coverage(line), 3));
    item(cif, "_reflns_Friedel_fraction_max", number(friedel_fraction(report, line, s_max), 3));
    item(cif, "_reflns_Friedel_fraction_full", number(friedel_fraction(report, line, s_full), 3));
  } else {
    item(cif, "_reflns_Friedel_coverage", measured ? "0.000" : "?");
    item(cif, "_reflns_Friedel_fraction_max", ".");
    item(cif, "_reflns_Friedel_fraction_full", ".");
  }
  // The unique reflections after merging, and those of them above the threshold.
  item(cif, "_reflns_number_total", std::to_string(line.overall.unique));
  item(cif, "_reflns_number_gt", std::to_string(line.overall.merged_above_two_sigma));
  item(cif, "_reflns_threshold_expression", "'I > 2\\s(I)'");

  // Per shell: d limits, measured and unique counts, percentage of the possible unique
  // reflections, Rmerge, and the ratio of the mean merged I to the mean merged sigma.
  const Completeness completeness = completeness_of(report, line);
  cif += "\nloop_\n";
  for (const char* name :
       {"_reflns_shell_d_res_high", "_reflns_shell_d_res_low", "_reflns_shell_number_measured_all",
        "_reflns_shell_number_unique_all", "_reflns_shell_percent_possible_all",
        "_reflns_shell_Rmerge_I_all", "_reflns_shell_meanI_over_sigI_all"}) {
    cif += std::string(name) + '\n';
  }
  for (std::size_t i = 0; i < report.shells.size(); ++i) {
    const Quality_sums& sums = line.shells[i];
    const Quality_figures f = figures_of(sums);
    const Quality_figure percent = completeness.shells[i].defined()
                                       ? Quality_figure::of(100.0 * completeness.shells[i].value)
                                       : completeness.shells[i];
    cif += number(report.shells[i].d_min, 4) + ' ' + number(report.shells[i].d_max, 4) + ' ' +
           std::to_string(sums.observations) + ' ' + std::to_string(sums.unique) + ' ' +
           number(percent, 1) + ' ' + number(f.rmerge, 4) + ' ' + number(f.merged_mean_ratio, 2) +
           '\n';
  }
}

// A text value in CIF 1.1: a semicolon text field, its lines in the characters CIF allows.
std::string text_field(const std::string& text) {
  std::string field = "\n;\n";
  std::size_t column = 0;
  std::string word;
  // Lines of at most 78 characters, broken between words.
  const auto flush_word = [&] {
    if (word.empty()) return;
    if (column > 0 && column + 1 + word.size() > 78) {
      field += '\n';
      column = 0;
    } else if (column > 0) {
      field += ' ';
      ++column;
    }
    field += word;
    column += word.size();
    word.clear();
  };
  for (const char c : comment_text(text)) {
    if (c == ' ' || c == '\t') {
      flush_word();
    } else {
      word += c;
    }
  }
  flush_word();
  return field + "\n;";
}

// The twinning items (the IUCr twinning dictionary, cif_twin.dic: TWIN and TWIN_INDIVIDUAL):
// one row per individual with its refined mass fraction ('?' where none is known) and the
// matrix that takes the reference individual's indices to its own.
void twin_items(std::string& cif, const Cif_request& request) {
  cif += '\n';
  cif += "_twin_special_details" + text_field(request.twin_details) + '\n';
  cif += "\nloop_\n_twin_individual_id\n_twin_individual_mass_fraction_refined\n";
  for (const char* element : {"11", "12", "13", "21", "22", "23", "31", "32", "33"}) {
    cif += std::string("_twin_individual_twin_matrix_") + element + '\n';
  }
  for (const Cif_twin_individual& individual : request.twin_individuals) {
    std::string row = cif_block_name(individual.id) + ' ' + number(individual.mass_fraction, 4);
    for (const double element : individual.matrix) {
      std::string text = individual.matrix_known ? number(element, 4) : "?";
      if (text == "-0.0000") text = "0.0000";  // no sign on a zero
      row += ' ' + text;
    }
    cif += row + '\n';
  }
}

}  // namespace

std::string cif_block_name(const std::string& text) {
  std::string name;
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    name += u > 0x20 && u < 0x7f ? c : '_';
    if (name.size() == 70) break;
  }
  return name.empty() ? "reflections" : name;
}

std::string merging_cif(const Quality_report& report, const Cif_request& request) {
  std::string cif = "#\\#CIF_1.1\n";
  cif += "# Merging figures of " + comment_text(request.file_name) +
         " as data items of the IUCr Core CIF dictionary.\n";
  cif += "# Point group " + comment_text(request.point_group) + "; ";
  if (request.space_group.empty()) {
    cif += "no space group given: a primitive lattice without systematic absences.\n";
  } else {
    cif += "space group " + comment_text(request.space_group) +
           ", whose systematically absent reflections are left out of every count.\n";
  }
  if (request.wavelength <= 0.0) {
    cif += "# No wavelength: the theta items are left out.\n";
  }
  for (const std::string& note : request.notes) cif += "# " + comment_text(note) + '\n';
  cif +=
      "# Measured fractions count the unique reflections from d infinite out to the highest\n"
      "# resolution measured (_max) and out to sin(theta)/lambda = 0.6 per angstrom (_full;\n"
      "# the highest resolution measured where the data stop short of it).\n";
  for (std::size_t i = 0; i < request.blocks.size(); ++i) {
    block(cif, report, request, request.blocks[i]);
    if (i == 0 && !request.twin_individuals.empty()) twin_items(cif, request);
  }
  return cif;
}
