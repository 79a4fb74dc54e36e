// The twinning tests as text. Figures that cannot be formed are "-".
#include "report/twinning_tests_report.h"

#include <cstdio>

#include "report/twin_answers.h"
#include "symmetry/point_group_table.h"
#include "text/number_text.h"

namespace {

// Lays the results of the twinning tests out as plain text in fixed-width columns.
// twinning_report_context gathers the wording that depends on the space group, point group and
// cell; twinning_tests_text takes it and appends to one string, in order, the statistics of the
// data sets, the fractions of the laws in an HKLF 5 file and the laws of the cell. The statistics
// arrive ready in Twinning_tests, and the verdict sentence and the words for missing figures come
// from twin_answers. Table headings are literal text, so a changed column width must be changed
// there too.
std::string left_aligned(const std::string& text, std::size_t width) {
  return text + std::string(text.size() < width ? width - text.size() : 1, ' ');
}

// The value is read only once defined() holds; the "-" for an undefined figure keeps its column
// filled, so the figures after it stay under their headings.
std::string figure_text(const Twin_figure& f, int decimals) {
  return f.defined() ? fixed_text_unsigned_zero(f.value, decimals) : "-";
}

// pairs, H-test, Britton and N(|H|) of a law, and the flag where they disagree.
std::string fraction_columns(const Law_fraction& f) {
  // The widths 6, 8, 9 and 8 are repeated in append_cell_laws, which writes dashes for a law
  // without estimates; change both together.
  std::string text = right_aligned(std::to_string(f.pairs), 6) +
                     right_aligned(figure_text(f.h_alpha, 3), 8) +
                     right_aligned(figure_text(f.britton_alpha, 3), 9) +
                     right_aligned(figure_text(f.cumulative_alpha, 3), 8);
  if (estimate_spread(f) > fraction_disagreement) text += "  estimates disagree";
  return text;
}

void append_statistics(std::string& text, const Data_set_tests& set) {
  const Intensity_tests& t = set.tests;
  // A d_min above 0 is taken as the sign that the intensities were normalised and the moments
  // formed. Otherwise moments_missing holds the reason, and the table below shows "-" for figures
  // left undefined.
  if (t.d_min > 0.0) {
    text += "Resolution used: " + fixed_text_unsigned_zero(t.d_max, 2) + " to " +
            fixed_text_unsigned_zero(t.d_min, 2) + " A";
    if (t.shells_dropped > 0) {
      text += " (" + std::to_string(t.shells_dropped) + " of " + std::to_string(t.shells) +
              " shells at high resolution left out: mean I/sigma below 3)";
    }
    text += "; each I normalised by the " + std::to_string(normalisation_window) +
            " reflections nearest in resolution";
    text += '\n';
  } else {
    text += "Moments not formed: " + figure_gap_text(t.moments_missing) + '\n';
  }
  text +=
      "                 acentric  untwinned  perfect twin    centric  untwinned  perfect "
      "twin\n";
  // Writes a measured figure and its two reference values, first for the acentric and then for the
  // centric class. The label takes 17 characters and the columns 8, 11, 14, 11, 11 and 14, the
  // spacing of the heading above.
  const auto row = [&](const char* name, const Twin_figure& a, double au, double ap,
                       const Twin_figure& c, double cu, double cp) {
    text += left_aligned(std::string("  ") + name, 17) + right_aligned(figure_text(a, 3), 8) +
            right_aligned(fixed_text_unsigned_zero(au, 3), 11) +
            right_aligned(fixed_text_unsigned_zero(ap, 3), 14) +
            right_aligned(figure_text(c, 3), 11) +
            right_aligned(fixed_text_unsigned_zero(cu, 3), 11) +
            right_aligned(fixed_text_unsigned_zero(cp, 3), 14) + '\n';
  };
  // Counts have no reference values, so 25 blanks stand for the two acentric reference columns, 11
  // + 14, and bring the centric count under its heading.
  const auto count_row = [&](const char* name, std::size_t a, std::size_t c) {
    text += left_aligned(std::string("  ") + name, 17) + right_aligned(std::to_string(a), 8) +
            std::string(25, ' ') + right_aligned(std::to_string(c), 11) + '\n';
  };
  const Class_statistics& a = t.acentric;
  const Class_statistics& c = t.centric;
  count_row("reflections", a.reflections, c.reflections);
  count_row("L-test pairs", a.pairs, c.pairs);
  row("<|L|>", a.mean_abs_l, acentric_untwinned.mean_abs_l, acentric_perfect_twin.mean_abs_l,
      c.mean_abs_l, centric_untwinned.mean_abs_l, centric_perfect_twin.mean_abs_l);
  row("<L^2>", a.mean_l2, acentric_untwinned.mean_l2, acentric_perfect_twin.mean_l2, c.mean_l2,
      centric_untwinned.mean_l2, centric_perfect_twin.mean_l2);
  row("<I^2>/<I>^2", a.second_moment, acentric_untwinned.second_moment,
      acentric_perfect_twin.second_moment, c.second_moment, centric_untwinned.second_moment,
      centric_perfect_twin.second_moment);
  row("<|E^2-1|>", a.mean_abs_e2_minus_1, acentric_untwinned.mean_abs_e2_minus_1,
      acentric_perfect_twin.mean_abs_e2_minus_1, c.mean_abs_e2_minus_1,
      centric_untwinned.mean_abs_e2_minus_1, centric_perfect_twin.mean_abs_e2_minus_1);
  // The pairs left out are added up over both classes, unlike the L-test pairs in the table, which
  // are given by class.
  text += "L-test pairs: those whose summed intensity has I/sigma " +
          fixed_text_unsigned_zero(pair_min_i_over_sigma, 0) + " or more (" +
          std::to_string(a.weak_pairs + c.weak_pairs) +
          " weaker pairs left out); <I^2>/<I>^2 corrected for the sigmas; mean I/sigma " +
          fixed_text_unsigned_zero(t.mean_i_over_sigma, 2) + " (" +
          fixed_text_unsigned_zero(t.used_mean_i_over_sigma, 2) + " within the resolution used)\n";
  text += "Verdict: " + twin_call_text(t) + '\n';
}

}  // namespace

std::string cell_law_text(const Cell_law& law) {
  // integral decides which of the law's two matrices is printed: integer_law as whole numbers, or
  // law with 4 decimals. append_cell_laws measures this text to set the width of its first column.
  std::string text;
  for (std::size_t i = 0; i < 9; ++i) {
    if (i > 0) text += ' ';
    text +=
        law.integral ? std::to_string(law.integer_law[i]) : fixed_text_unsigned_zero(law.law[i], 4);
  }
  return text;
}

std::string cell_law_element_text(const Cell_law& law) {
  // The order of the rotation and then its axis: 180 degrees about 1 0 0 gives "2 [1 0 0]", 120
  // degrees about 0 0 1 gives "3 [0 0 1]".
  return std::to_string(360 / law.angle_degrees) + " [" + std::to_string(law.axis[0]) + ' ' +
         std::to_string(law.axis[1]) + ' ' + std::to_string(law.axis[2]) + ']';
}

std::string tested_set_name(const Data_set_tests& set) {
  // Overlap groups are asked for first, because such a set has a component number as well and
  // would otherwise be named as single reflections.
  if (set.overlap_groups) {
    return "overlap groups at the indices of component " + std::to_string(set.component);
  }
  return set.component == 0 ? "all lines"
                            : "single reflections of component " + std::to_string(set.component);
}

namespace {

// The intensity statistics of each data set tested, and the components with too few single
// reflections for them.
void append_tested_sets(std::string& text, const Twinning_tests& tests,
                        const Twinning_report_context& c) {
  std::string untested;
  for (const Data_set_tests& set : tests.sets) {
    // Untested sets of single reflections get no section of their own but are gathered for one
    // line at the end, as in "component 3: 12", where 12 is the number of unique reflections. An
    // untested set of all lines or of overlap groups goes on to its heading and the reason in
    // why_not.
    if (!set.tested && set.component != 0 && !set.overlap_groups) {
      untested += (untested.empty() ? "" : ", ") + std::string("component ") +
                  std::to_string(set.component) + ": " + std::to_string(set.unique);
      continue;
    }
    text += '\n';
    if (set.component == 0) {
      text += "Intensity statistics of all " + std::to_string(set.lines) +
              " lines (HKLF 4: labels are batches, not twin components), ";
    } else if (set.overlap_groups) {
      text += "Intensity statistics of the " + std::to_string(set.lines) +
              " overlap groups with a line of component " + std::to_string(set.component) +
              ", each at that line's indices with the group's intensity (the twinned "
              "intensities, as in HKLF 4), ";
    } else {
      text += "Intensity statistics of the " + std::to_string(set.lines) +
              " single reflections of component " + std::to_string(set.component) + ", ";
    }
    text += "merged under " + c.merge_symbol + ": " + std::to_string(set.unique) +
            " unique reflections";
    if (set.absent_lines > 0) {
      text += "; " + std::to_string(set.absent_lines) + " systematically absent lines left out";
    }
    text += '\n';
    // The heading with its counts is already written here, so the reason stands next to the
    // numbers it concerns; the continue keeps a table without figures out of the report.
    if (!set.tested) {
      text += "Not tested: " + set.why_not + '\n';
      continue;
    }
    append_statistics(text, set);
  }
  if (!untested.empty()) {
    text += "Too few single reflections for intensity statistics (" +
            std::to_string(min_component_reflections) + " unique needed): " + untested + '\n';
  }
}

// The fractions of the laws an HKLF 5 file holds, from its pairs of overlap groups.
void append_file_law_fractions(std::string& text, const Twinning_tests& tests) {
  if (tests.file_law_fractions.empty()) return;
  text +=
      "\nTwin fractions of the file's laws, from the pairs of overlap groups at h and Th "
      "(indices of component " +
      std::to_string(tests.sets.back().component) + "), whose intensities are J(h) and J(Th):\n";
  text += "  Component  Law                     pairs  H-test  Britton  N(|H|)\n";
  for (const File_law_fraction& f : tests.file_law_fractions) {
    std::string law;
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on the inlined concatenation.
    for (std::size_t i = 0; i < 9; ++i) {
      if (i > 0) law += ' ';
      law += std::to_string(f.law[i]);
    }
    // A law such as "-1 0 0 0 -1 0 0 0 1" has 19 characters and gets 3 blanks. One of 22 or more
    // gets a single blank and pushes the columns after it to the right.
    text += "  " + left_aligned(std::to_string(f.component), 11) + left_aligned(law, 22) +
            fraction_columns(f.fraction) + '\n';
  }
}

// The twin laws of the cell, each with its fractions from the pairs (h, Th) of the data set the
// laws are tested on.
void append_cell_laws(std::string& text, const Twinning_tests& tests,
                      const Twinning_report_context& c) {
  // The early returns tell three cases apart: no cell to search, a search that ended with an
  // error, and a search that found no rotation beyond the point group.
  if (!tests.laws) {
    text += "Twin laws from the cell: no cell (give --cell or --ins)\n";
    return;
  }
  const Cell_laws& laws = *tests.laws;
  text += "Twin laws from the cell " + c.cell_text + ", lattice twofolds within " +
          fixed_text_unsigned_zero(c.max_obliquity, 2) +
          " degrees: " + std::to_string(laws.twofolds) + '\n';
  if (!laws.ok()) {
    text += "No laws: " + laws.error + '\n';
    return;
  }
  if (laws.laws.empty()) {
    text += "None: every rotation of the lattice is an operation of the point group.\n";
    return;
  }
  // The laws are tested on one data set, the one law_set points to. The pointer is null when there
  // are no sets, and the laws are then listed without fractions.
  const Data_set_tests* set = tests.sets.empty() ? nullptr : &tests.sets[tests.law_set];
  std::size_t width = 36;
  // The starting width of 36 holds the 31 characters of the heading. The longest law plus 2 blanks
  // can widen it: nine values like 0.5000 with their blanks take 62 characters and give 64, while
  // a 19-character integer law leaves it at 36.
  for (const Cell_law& law : laws.laws) width = std::max(width, cell_law_text(law).size() + 2);
  text += "  " + left_aligned("Law (reference to twin indices)", width) +
          "element     obliquity  type                 pairs  H-test  Britton  N(|H|)\n";
  // These two flags gather what the rows show, so that the notes on centric pairs and on
  // disagreeing estimates come once, below the table, and only where a row needs them.
  bool centric_form = false;
  bool disagree = false;
  for (std::size_t i = 0; i < laws.laws.size(); ++i) {
    const Cell_law& law = laws.laws[i];
    text += "  " + left_aligned(cell_law_text(law), width) +
            left_aligned(cell_law_element_text(law), 12) +
            right_aligned(fixed_text_unsigned_zero(law.obliquity_degrees, 3), 9) + "  " +
            left_aligned(law.merohedral ? "merohedral" : "pseudo-merohedral", 19);
    // fractions runs parallel to laws by index and may be shorter, so i is checked against it as
    // well; a law without an entry gets dashes.
    if (set != nullptr && set->tested && i < set->fractions.size()) {
      const Law_fraction& f = set->fractions[i];
      centric_form = centric_form || f.centric;
      text += fraction_columns(f);
      disagree = disagree || estimate_spread(f) > fraction_disagreement;
    } else {
      text += right_aligned("-", 6) + right_aligned("-", 8) + right_aligned("-", 9) +
              right_aligned("-", 8);
    }
    text += '\n';
  }
  // Without a tested set the fraction columns hold dashes, and the explanations below would have
  // nothing to explain.
  if (set == nullptr || !set->tested) return;
  text += "Twin fractions from the pairs (h, Th) both measured";
  // Component 0 is left out because tested_set_name gives "all lines" for it, which does not fit
  // after "among the".
  if (set->component != 0) text += " among the " + tested_set_name(*set);
  text +=
      "; each assumes that law is the only one.\nH-test: from <|H|> of the stronger half "
      "of the pairs; N(|H|): its cumulative distribution fitted (Yeates 1997).\n";
  if (disagree) {
    text += "Estimates that disagree by more than " +
            fixed_text_unsigned_zero(fraction_disagreement, 2) +
            ": the pairs do not follow one twin of two domains (another law at work, or noise).\n";
  }
  if (centric_form) {
    text +=
        "Centric pairs: H-test in its centric form, no Britton estimate (its plot is "
        "straight for acentric pairs only).\n";
  }
}

}  // namespace

std::string twinning_tests_text(const Twinning_tests& tests, const Twinning_report_context& c) {
  std::string text;
  text += "Centric reflections and epsilon from " + c.centric_source + '\n';
  // With no sets append_tested_sets has nothing to loop over, so this sentence takes its place.
  // The laws of the cell are still listed afterwards.
  if (tests.hklf5 && tests.sets.empty()) {
    text +=
        "No intensity statistics: every line belongs to an overlap group, no single "
        "reflection.\n";
  }
  append_tested_sets(text, tests, c);
  append_file_law_fractions(text, tests);
  text += '\n';
  append_cell_laws(text, tests, c);
  return text;
}

Twinning_report_context twinning_report_context(const Space_group* space_group, int32_t point_group,
                                                bool point_group_given, const Unit_cell* cell,
                                                const std::string& source, double max_obliquity) {
  Twinning_report_context context;
  // A space group goes before the point group in this wording, but the Laue symbol below is still
  // worked out from point_group, so a caller that passes both must pass a matching pair.
  if (space_group != nullptr) {
    context.centric_source = "the space group " + space_group->symbol();
  } else {
    // The text says whether the point group was given or assumed, because that choice decides
    // which reflections count as centric and so which reference values apply.
    context.centric_source = "the point group " + point_group_symbol(point_group) +
                             (point_group_given ? " (-p)" : " (no -p given)") +
                             "; absences unknown without --space-group";
  }
  // A space group in a setting outside the 37 merges under its own Laue class, which the list
  // has no symbol for.
  context.merge_symbol = space_group != nullptr && space_group->laue_class() == 0
                             ? "the Laue class"
                             : point_group_symbol(laue_class(point_group));
  context.max_obliquity = max_obliquity;
  // Without a cell cell_text stays empty; append_cell_laws prints it only after it has found
  // tests.laws present.
  if (cell == nullptr) return context;
  // Lengths get 4 decimals and angles 3. The centring letter is made into a string of one
  // character before it is joined, and without a space group the lattice is reported as P.
  context.cell_text =
      fixed_text_unsigned_zero(cell->a, 4) + ' ' + fixed_text_unsigned_zero(cell->b, 4) + ' ' +
      fixed_text_unsigned_zero(cell->c, 4) + ' ' + fixed_text_unsigned_zero(cell->alpha, 3) + ' ' +
      fixed_text_unsigned_zero(cell->beta, 3) + ' ' + fixed_text_unsigned_zero(cell->gamma, 3) +
      " (" + std::string(1, space_group != nullptr ? space_group->centring() : 'P') + " lattice)" +
      (source.empty() ? "" : " (" + source + ")");
  return context;
}
