/*
 * Turns merging figures that are already computed into one plain-text report, built by appending
 * to a single string from top to bottom. The settings come first, then the shell limits, then one
 * table per quality line; the form of the file decides whether those lines are batches or twin
 * components. Each table row passes its sums through figures_of and then pads every figure to a
 * fixed width, with a dash for an undefined one. The reasons behind such gaps are worded
 * separately, by quality_gap_text. The shells of the report, of each quality line and of its
 * completeness are read with the same index, so they must run in parallel.
 */
#include "report/quality_report.h"

#include <vector>

#include "crystal/resolution_shells.h"
#include "text/number_text.h"

namespace {

// A figure with the given decimals, "-" when it is undefined.
std::string column(const Quality_figure& figure, int width, int decimals) {
  // The dash is aligned to the same width as a number, so an undefined figure does not shift the
  // columns after it.
  return right_aligned(figure.defined() ? fixed_text(figure.value, decimals) : "-", width);
}

// Counts have no undefined state, so zero prints as 0 and not as a dash. The number of arguments
// picks the overload: two for a count, three for a figure.
std::string column(int64_t value, int width) { return right_aligned(std::to_string(value), width); }

// A fraction as a percentage.
Quality_figure percent(const Quality_figure& fraction) {
  // A defined 0.985 becomes 98.5. An undefined fraction is handed back unchanged, so column still
  // sees it as undefined and prints the dash.
  return fraction.defined() ? Quality_figure::of(100.0 * fraction.value) : fraction;
}

// The range text must be 16 characters wide, since it stands in for the two d columns of 8.
// Completeness comes in as an argument because it depends on the possible reflections, which the
// sums do not hold. The order of the columns here has to follow the heading line in table.
std::string table_row(const std::string& range, const Quality_sums& sums,
                      const Quality_figure& completeness) {
  const Quality_figures f = figures_of(sums);
  return range + column(f.observations, 8) + column(f.unique, 7) + column(f.multiplicity, 6, 2) +
         column(percent(completeness), 7, 1) + column(f.mean_intensity, 11, 2) +
         column(f.mean_i_over_sigma, 14, 2) + column(f.mean_merged_i_over_sigma, 14, 2) +
         column(f.merged_mean_ratio, 15, 2) + column(f.rmerge, 8, 4) + column(f.rmeas, 8, 4) +
         column(f.rpim, 8, 4) + column(f.cc_half, 8, 4) + column(f.cc_half_pairs, 7) + '\n';
}

std::string table(const std::string& heading, const Quality_line& line,
                  const Quality_report& report) {
  const std::vector<Resolution_shell>& shells = report.shells;
  // Worked out once per table; it supplies a value for each shell and a separate one for the
  // overall row.
  const Completeness completeness = completeness_of(report, line);
  std::string text = heading + '\n';
  text +=
      "   d max   d min    Nobs  Nuniq  Mult  Compl%     Mean I  <I>/<sig> obs  I/sig merged"
      "  <I>/<sig> CIF  Rmerge   Rmeas    Rpim   CC1/2  Pairs\n";
  for (std::size_t i = 0; i < shells.size(); ++i) {
    const std::string range = column(Quality_figure::of(shells[i].d_max), 8, 3) +
                              column(Quality_figure::of(shells[i].d_min), 8, 3);
    text += table_row(range, line.shells[i], completeness.shells[i]);
  }
  // The label is padded by hand to 16 characters, the width of the d max and d min columns it
  // replaces.
  text += table_row("   overall      ", line.overall, completeness.overall);
  if (line.overall.not_merged > 0) {
    text += "  " + std::to_string(line.overall.not_merged) +
            " lines not merged: in list order a line of the other kind with the same indices"
            " comes first\n";
  }
  // This note can follow a table whose rows count no observation: add_table keeps a line that has
  // absences alone.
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
  // The same test guards the theta values in the rows below; if the two differed, heading and
  // columns would no longer match.
  if (wavelength > 0.0) text += "   theta (deg)";
  text += "  Possible\n";
  for (std::size_t i = 0; i < report.shells.size(); ++i) {
    const Resolution_shell& shell = report.shells[i];
    text += column(Quality_figure::of(shell.d_max), 8, 3) +
            column(Quality_figure::of(shell.d_min), 8, 3);
    // The low s limit belongs to d max and the high one to d min, because sin(theta)/lambda equals
    // 1/(2d): it grows as d shrinks. A d of 0.8 gives 0.6250.
    text += column(Quality_figure::of(sin_theta_over_lambda(shell.s_low)), 8, 4) +
            column(Quality_figure::of(sin_theta_over_lambda(shell.s_high)), 8, 4);
    if (wavelength > 0.0) {
      text += column(Quality_figure::of(theta_degrees(shell.s_low, wavelength)), 7, 2) +
              column(Quality_figure::of(theta_degrees(shell.s_high, wavelength)), 7, 2);
    }
    // Without a count of the possible reflections the column shows 0, not a dash.
    text += column(report.has_possible ? report.possible.count(shell.s_low, shell.s_high) : 0, 10);
    text += '\n';
  }
  return text + '\n';
}

// The heading of the table of HKLF 4 data merged across its batches.
std::string merged_heading(const File_form& form) {
  const std::size_t batches = form.batch_labels().size();
  // Taken first, so that the heading below does not speak of 0 batches. With three batches and
  // some unlabelled lines the result reads "All batches merged (equivalents merged across 3
  // batches and the lines without a batch number)".
  if (batches == 0) return "All reflections (no batch numbers; equivalents merged)";
  std::string heading = "All batches merged (equivalents merged across ";
  heading += batches == 1 ? std::string("the batch") : std::to_string(batches) + " batches";
  return heading + (form.unlabelled > 0 ? " and the lines without a batch number)" : ")");
}

}  // namespace

std::string quality_text(const Quality_report& report, const Quality_report& batch_report,
                         const Quality_text_context& c) {
  const File_form& form = c.form;
  std::string text;
  text += "File: " + c.file_name + '\n';
  text += "Form: " + c.form_name +
          (form.batches() ? " (labels are batch numbers)\n" : " (labels are twin components)\n");
  text += "Point group: " + c.point_group_symbol + '\n';
  if (c.space_group != nullptr) {
    text += "Space group: " + c.space_group->symbol() +
            " (its lattice centring, screw axes and glide planes give the absences)\n";
  } else {
    text += "Space group: not given; completeness counts a primitive lattice without absences\n";
  }
  text += "Cell: " + fixed_text(c.cell.a, 4) + ' ' + fixed_text(c.cell.b, 4) + ' ' +
          fixed_text(c.cell.c, 4) + ' ' + fixed_text(c.cell.alpha, 3) + ' ' +
          fixed_text(c.cell.beta, 3) + ' ' + fixed_text(c.cell.gamma, 3) + " (" + c.cell_source +
          ")\n";
  if (c.wavelength > 0.0) {
    text += "Wavelength: " + general_text(c.wavelength) + " A (" + c.wavelength_source + ")\n";
  } else {
    text += "Wavelength: not given (--wavelength, or a CELL line with lambda first); no theta\n";
  }
  // The test protects front() and back(), which need at least one shell. The shells run from low
  // to high resolution, so the first holds the largest d and the last the smallest.
  if (!report.shells.empty()) {
    const double s_low = report.shells.front().s_low, s_high = report.shells.back().s_high;
    text += "Resolution: " + fixed_text(report.shells.front().d_max, 3) + " to " +
            fixed_text(report.shells.back().d_min, 3) + " A in " +
            std::to_string(report.shells.size()) +
            (!c.limits_given ? " shells of about equal numbers of unique reflections\n"
                             : " shells between the given limits\n");
    text += "  sin(theta)/lambda " + fixed_text(sin_theta_over_lambda(s_low), 4) + " to " +
            fixed_text(sin_theta_over_lambda(s_high), 4) + " per A";
    if (c.wavelength > 0.0) {
      text += "; theta " + fixed_text(theta_degrees(s_low, c.wavelength), 2) + " to " +
              fixed_text(theta_degrees(s_high, c.wavelength), 2) + " degrees";
    }
    text += '\n';
  }
  // A cut-off of 0 means none was set, and then the count of what was left out is not mentioned
  // either.
  if (c.d_min > 0.0) {
    text += "Cut-off: d >= " + fixed_text(c.d_min, 3) + " A; " +
            std::to_string(report.beyond_cut_off) +
            " single reflections and overlap groups beyond it left out\n";
  }
  if (!c.overload_note.empty()) text += "Overloads: " + c.overload_note + '\n';
  text +=
      "Completeness: unique reflections observed over those possible between the shell's"
      " limits, under " +
      c.point_group_symbol;
  text += report.anomalous ? " with Friedel mates apart (the point group has no inversion):"
                             " the anomalous completeness\n"
                           : "\n";
  // Printing the seed lets a reader tell which random split the CC1/2 values rest on. The minimum
  // number of pairs is the constant that quality_gap_text quotes, so both texts stay in step.
  text += "Half sets for CC1/2: drawn at random, seed " + std::to_string(half_set_seed) +
          "; CC1/2 from " + std::to_string(cc_half_minimum_pairs) + " pairs on\n\n";
  if (!report.shells.empty()) text += shell_table(report, c.wavelength);
  // Tables without an observation are named in one line instead.
  std::vector<std::string> empty;
  // Captures text, empty and report by reference, so the order of the calls is the order of the
  // tables. The short name is used just for the closing line on tables left out.
  const auto add_table = [&](const std::string& heading, const std::string& name,
                             const Quality_line& line) {
    // Both counts must be 0 before a table is dropped; otherwise reflections set aside as absent
    // would vanish from the report without a word.
    if (line.overall.observations == 0 && line.absences.observations == 0) {
      empty.push_back(name);
    } else {
      text += table(heading, line, report);
    }
  };
  if (form.batches()) {
    // For batch data the first component of the report is the line merged across batches, so
    // components must not be empty here. The separate batches come from batch_report, and when
    // that holds none the loop adds nothing.
    add_table(merged_heading(form), "all batches merged", report.components.front());
    for (const Quality_line& line : batch_report.components) {
      const std::string label = std::to_string(line.label);
      // Label 0 marks lines that carry no batch number; they get a table of their own wording
      // instead of "Batch 0".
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
  // With two tables left out this gives, for example, "No observation, no table: component 2,
  // overlap groups".
  if (!empty.empty()) {
    text += "No observation, no table:";
    for (std::size_t i = 0; i < empty.size(); ++i) text += (i == 0 ? " " : ", ") + empty[i];
    text += '\n';
  }
  return text;
}

std::string quality_gap_text(Quality_gap gap) {
  // There is no default case, so a compiler that checks switches over enumerations can point out a
  // newly added gap that has no words yet. The return after the switch covers values outside the
  // enumerators.
  switch (gap) {
    case Quality_gap::none:
      return "";
    case Quality_gap::no_unique:
      return "no unique reflection";
    case Quality_gap::no_observation:
      return "no observation";
    case Quality_gap::zero_mean_sigma:
      return "the mean sigma is 0";
    case Quality_gap::none_repeated:
      return "no unique reflection measured more than once";
    case Quality_gap::repeated_sum_not_positive:
      return "the intensities of the repeated reflections do not sum to a positive value";
    case Quality_gap::few_cc_half_pairs:
      return "fewer than " + std::to_string(cc_half_minimum_pairs) +
             " unique reflections measured more than once";
    // This limit is lower than that of the case above, which uses the report's own minimum: a
    // correlation needs at least two points to exist at all.
    case Quality_gap::few_half_set_pairs:
      return "fewer than 2 unique reflections measured more than once";
    case Quality_gap::constant_half_sets:
      return "the half-set means do not vary";
    case Quality_gap::no_merged_sigma:
      return "no merged reflection with a positive sigma";
    case Quality_gap::no_possible:
      return "no possible reflection";
    case Quality_gap::overlap_groups:
      return "overlap groups have no completeness";
    case Quality_gap::no_cell:
      return "no cell";
    case Quality_gap::no_reflection:
      return "no reflection";
    case Quality_gap::no_acentric:
      return "no acentric reflection: no Friedel pair";
  }
  return "";
}
