/*
 * Words the results of a finished twin analysis: laws, their checks, verdicts and starting
 * fractions are read from the analysis and formatted, not computed again. twin_analysis_text
 * drives the order, from the counts through the fitted laws and the laws given by the user to the
 * fractions and the lines for refinement. The append functions write onto one shared string and
 * some continue a line their caller began, so their order matters. Groups that a law fails to
 * reproduce are stored as positions in the list of index pairs of their component, so the checks
 * and that list must come from the same analysis. refinement_lines returns its lines as data,
 * which the text then prints.
 */
#include "report/twin_analysis_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "symmetry/point_group_table.h"
#include "text/number_text.h"

namespace {

// The groups a report lists by line number; the count of the others follows.
constexpr std::size_t listed_groups = 20;

}  // namespace

// Single spaces and no padding, as in "1 -2 0", because the result is set inside running
// sentences.
std::string indices_text(const Miller_indices& x) {
  return std::to_string(x.h) + ' ' + std::to_string(x.k) + ' ' + std::to_string(x.l);
}

namespace {

void append_law_rows(std::string& text, const Real_matrix& law) {
  for (std::size_t r = 0; r < 3; ++r) {
    text += "   ";
    for (std::size_t c = 0; c < 3; ++c) {
      std::string element = fixed_text_unsigned_zero(law(r, c), 4);
      // Pads each element to 9 characters: "0.5000" gets three spaces and "-1.0000" two. An
      // element of 9 or more characters still gets one space, so neighbours never run together,
      // and the test keeps the unsigned subtraction from wrapping round.
      text += std::string(element.size() < 9 ? 9 - element.size() : 1, ' ') + element;
    }
    text += '\n';
  }
}

// The pairs must be the list the check was made on, since each unreproduced entry points into it
// by position. That is how the line numbers and both sets of indices are recovered for the
// listing.
void append_check(std::string& text, const Law_check& check, std::span<const Index_pair> pairs,
                  uint32_t component, uint32_t reference) {
  text += "  Reproduces " + std::to_string(check.reproduced) + " of " +
          std::to_string(check.groups) + " groups; " + std::to_string(check.other_setting) +
          " of them in another equivalent setting\n";
  if (check.unreproduced.empty()) return;
  text += "  Not reproduced (line numbers in the file):\n";
  // Stops at listed_groups entries, so a badly fitting law does not flood the report. With 27
  // failures, 20 are listed and the line after the loop says "and 7 more".
  for (std::size_t i = 0; i < check.unreproduced.size() && i < listed_groups; ++i) {
    const Unreproduced_group& u = check.unreproduced[i];
    const Index_pair& p = pairs[u.pair];
    text += "    line " + std::to_string(p.line) + ": " + indices_text(p.indices) + " (component " +
            std::to_string(component) + ") with line " + std::to_string(p.reference_line) + ": " +
            indices_text(p.reference) + " (component " + std::to_string(reference) +
            "); the law gives " + indices_text(u.law_gives) + '\n';
  }
  if (check.unreproduced.size() > listed_groups) {
    text += "    and " + std::to_string(check.unreproduced.size() - listed_groups) + " more\n";
  }
}

}  // namespace

// Writes the elements in stored order with one space between them, so the identity reads "1 0 0 0
// 1 0 0 0 1".
std::string integer_law_text(const Index_matrix& law) {
  std::string text;
  for (int32_t e : law) {
    if (!text.empty()) text += ' ';
    text += std::to_string(e);
  }
  return text;
}

// Four decimals make this a rounded form: an element of 1/3 is written 0.3333. The laws in
// refinement_lines pass through here and carry the same rounding.
std::string law_text(const Real_matrix& law) {
  std::string text;
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on the inlined concatenation.
  for (double e : law) {
    if (!text.empty()) text += ' ';
    text += fixed_text_unsigned_zero(e, 4);
  }
  return text;
}

namespace {

// What the single reflections of the reference component say of a law of simple fractions.
void append_singles(std::string& text, const Singles_check& singles, uint32_t reference) {
  // Shared by three cases: a law of simple fractions that was accepted, one that was refused, and
  // a law given by the user. "Under it" therefore refers to whichever law the caller has just
  // printed.
  text += "  " + std::to_string(singles.on_integers) + " of " + std::to_string(singles.singles) +
          " single reflections of component " + std::to_string(reference) +
          " fall exactly on integer indices under it;\n  " + std::to_string(singles.contradicting) +
          " of them lie farther from the fitted law's image than any reproduced group (" +
          fixed_text_unsigned_zero(singles.group_distance, 4) + ")\n";
}

void append_point_group_operation(std::string& text, int32_t point_group) {
  text += "  This law is an operation of point group " + point_group_symbol(point_group) +
          ": it maps every reflection onto an\n  equivalent, which merging joins; it is not a "
          "twin law under " +
          point_group_symbol(point_group) + ".\n";
}

// Takes a share between 0 and 1, so 0.875 is written "87.5 %".
std::string percent(double share) { return fixed_text_unsigned_zero(100.0 * share, 1) + " %"; }

// Whether a given law fits, against what a near but wrong law reproduces.
void append_verdict(std::string& text, const Law_verdict& v) {
  // Groups that the identity reproduces as well would agree with a law whether it is right or not.
  // They are reported first and kept out of the share on which the verdict rests.
  text += "  Twin-invariant groups (the identity reproduces them too, no evidence): " +
          std::to_string(v.invariant) + " of " + std::to_string(v.groups) + '\n';
  // With no informative group there is no share to compare with chance, so the reason is given and
  // the percentages are skipped.
  if (v.informative == 0) {
    text += "  Verdict: cannot tell (" + v.reason + ")\n";
    return;
  }
  text += "  Of the other " + std::to_string(v.informative) + " groups the law reproduces " +
          std::to_string(v.reproduced) + " (" + percent(v.share) +
          "); a law one element off\n  by 1/4 from " +
          (v.chance_from_fitted ? "the fitted law" : "it") + " reproduces up to " +
          percent(v.chance) + " (the chance level)\n";
  // The needed share lies midway between chance and 100 %: if near but wrong laws reach 20 %, 60 %
  // is needed.
  switch (v.verdict) {
    case Law_fits::fits:
      text += "  Verdict: fits (" + percent(v.needed) + " needed, halfway from chance to all)\n";
      break;
    case Law_fits::does_not_fit:
      // An empty reason means the law failed on its share, so the threshold is quoted; otherwise
      // the stated reason replaces it.
      if (v.reason.empty()) {
        text += "  Verdict: does not fit (" + percent(v.needed) +
                " needed, halfway from chance to all)\n";
      } else {
        text += "  Verdict: does not fit (" + v.reason + ")\n";
      }
      break;
    case Law_fits::cannot_tell:
      text += "  Verdict: cannot tell (" + v.reason + ")\n";
      break;
  }
}

}  // namespace

// Collects the laws and the fraction line without layout. Laws that could not be fitted are left
// out, and integer_laws holds a subset of laws, each entry tagged with its component. On return
// exactly one of fractions and no_fractions is filled, and append_refinement relies on that.
Refinement_lines refinement_lines(const Twin_analysis& a) {
  Refinement_lines r;
  for (const Component_law& law : a.laws) {
    if (!law.fit.fitted) continue;
    r.laws.emplace_back(law.component, law_text(law.fit.law));
    if (law.fit.integral) {
      r.integer_laws.emplace_back(law.component, integer_law_text(law.fit.integer_law));
    }
  }
  // Entry 0 is the reference component, so a list shorter than two has nothing to put on the line.
  if (a.fractions.size() < 2) {
    r.no_fractions = "no component besides the reference";
  } else if (!a.fractions[0].has_fraction) {
    r.no_fractions = "no component besides the reference has an estimate";
  } else {
    // BASF is the SHELXL instruction for twin fractions. It lists components 2 to n, and the first
    // follows as one minus their sum, so the loop starts at 1. Fractions of 0.6, 0.3 and 0.1 give
    // "BASF 0.3000 0.1000".
    r.fractions = "BASF";
    for (std::size_t i = 1; i < a.fractions.size(); ++i) {
      const Fraction_estimate& f = a.fractions[i];
      // The values are told apart by position alone. Skipping one component would hand its place
      // to the next, so a single missing estimate discards the whole line and its component is
      // named as the cause.
      if (!f.has_fraction) {
        r.fractions.clear();
        r.no_fractions = "component " + std::to_string(f.component) + " has no estimate";
        break;
      }
      r.fractions += ' ' + fixed_text_unsigned_zero(f.fraction, 4);
    }
  }
  return r;
}

namespace {

void append_refinement(std::string& text, const Twin_analysis& a) {
  const Refinement_lines r = refinement_lines(a);
  // Without a fitted law the whole section is dropped, the fraction line included.
  if (r.laws.empty()) return;
  text +=
      "\nFor refinement (laws row by row, reference indices to component n; the starting\n"
      "fractions of components 2..n):\n";
  for (const auto& [component, law] : r.laws) {
    text += "  Law " + std::to_string(component) + ": " + law + '\n';
    // Matched by component number and not by position, because components whose law is not
    // integral have no entry in integer_laws.
    for (const auto& [integer_component, integer_law] : r.integer_laws) {
      if (integer_component == component) {
        text += "  Law " + std::to_string(component) + " as integers: " + integer_law + '\n';
      }
    }
  }
  if (!r.fractions.empty()) {
    text += "  " + r.fractions + '\n';
  } else {
    text += "  No fraction line: " + r.no_fractions + ".\n";
  }
}

}  // namespace

namespace {

// One component's fitted law: the law, how well it reproduces the groups, what kind of twin.
void append_fitted_law(std::string& text, const Twin_analysis& a, const Component_law& law,
                       const std::vector<Index_pair>& pairs) {
  // Continues the line on which the caller has already written "Component n: ".
  const Law_fit& fit = law.fit;
  text += std::to_string(law.shared_groups) + " groups shared with component " +
          std::to_string(a.reference) + '\n';
  if (fit.simplified) {
    text += "  Twin law of simple fractions (reference indices to component " +
            std::to_string(law.component) + "), reproducing " + std::to_string(fit.groups_used) +
            " groups:\n";
  } else {
    text += "  Twin law (reference indices to component " + std::to_string(law.component) +
            "), fitted to " + std::to_string(fit.groups_used) + " groups:\n";
  }
  append_law_rows(text, fit.law);
  // Here fit.law is the law of simple fractions, while fitted_law keeps the least-squares result.
  // Printing both with their counts shows what the simplification cost or gained.
  if (fit.simplified) {
    text += "  Fitted law: " + law_text(fit.fitted_law) + "; reproduces " +
            std::to_string(fit.fitted_check.reproduced) + " groups\n";
    append_singles(text, fit.singles, a.reference);
  }
  text += "  Determinant " + fixed_text_unsigned_zero(fit.determinant, 4) + ", RMS residual " +
          fixed_text_unsigned_zero(fit.rms_residual, 4) + " (index units)\n";
  if (fit.integral) {
    text += "  Integer law (merohedral or pseudo-merohedral twin), as typed at A: " +
            integer_law_text(fit.integer_law) + '\n';
  } else {
    text += "  Not an integer matrix (non-merohedral twin): indices rounded per line\n";
    text += "  Distance from a twofold (largest element of |M M - I|): " +
            fixed_text_unsigned_zero(law.twofold_distance, 4);
    if (fit.simplified)
      text += ", of the fitted law " + fixed_text_unsigned_zero(law.fitted_twofold_distance, 4);
    text += '\n';
  }
  if (law.point_group_operation) append_point_group_operation(text, a.point_group);
  append_check(text, fit.check, pairs, law.component, a.reference);
  // The refused law differs from the one printed above, which stays in force. Its figures are
  // shown so that the reader can see that the groups supported it while the single reflections did
  // not.
  if (fit.simple_refused) {
    text += "  Refused, the law of simple fractions " + law_text(fit.refused.law) +
            ":\n  it "
            "reproduces " +
            std::to_string(fit.refused.check.reproduced) +
            " groups, but the single reflections contradict it:\n";
    append_singles(text, fit.refused.singles, a.reference);
  }
}

// A law given with --law: its check against the groups and the singles, and the verdict.
void append_checked_law(std::string& text, const Twin_analysis& a, const Checked_law& checked,
                        const std::vector<Index_pair>& pairs) {
  text += "\nGiven law for component " + std::to_string(checked.component) + ": " +
          law_text(checked.law) + '\n';
  if (checked.point_group_operation) append_point_group_operation(text, a.point_group);
  append_check(text, checked.check, pairs, checked.component, a.reference);
  // The singles are worth printing when at least one falls on integer indices under the given law;
  // with none there is nothing to count against it.
  if (checked.singles_checked && checked.singles.on_integers > 0) {
    append_singles(text, checked.singles, a.reference);
  }
  append_verdict(text, checked.verdict);
  text += "  Distance from a twofold (largest element of |M M - I|): " +
          fixed_text_unsigned_zero(checked.twofold_distance, 4) + '\n';
  // The comparison needs a fitted law for the same component, which may not exist.
  if (checked.has_fitted) {
    text += "  Distance from the fitted law (largest element difference): " +
            fixed_text_unsigned_zero(checked.fitted_distance, 4) + '\n';
  }
}

// The starting twin fractions from the singles, one line per component.
void append_fractions(std::string& text, const Twin_analysis& a) {
  // Reads the first entry of the fractions without a test, so the list must not be empty; the
  // caller asks for at least two entries.
  text += "\nTwin fractions: starting values for refinement, not refined values.\n";
  text += "From reflections measured alone in component " +
          std::to_string(a.fractions[0].component) +
          " and alone in component n (same\ncanonical indices under " +
          point_group_symbol(a.point_group) +
          "), I/sigma above 3 in both; k_n/k_1 is the median "
          "ratio.\n";
  text += "  Component   k_n/k_1       IQR    pairs   fraction\n";
  bool missing = false;
  bool wide = false;
  for (const Fraction_estimate& f : a.fractions) {
    const std::string fraction = f.has_fraction ? fixed_text_unsigned_zero(f.fraction, 4) : "-";
    const std::string component = "  " + padded(std::to_string(f.component), 9) + "   ";
    // The reference is the unit of the scale, so its ratio is written as 1.0000 and its spread and
    // pair count stay blank.
    if (f.component == a.fractions[0].component) {
      text += component + padded("1.0000", 7) + ' ' + padded("", 9) + ' ' + padded("", 8) + "   " +
              padded(fraction, 8) + '\n';
    } else if (f.estimated) {
      // The IQR column is the upper quartile minus the lower one: quartiles of 0.40 and 0.55 give
      // 0.1500.
      text += component + padded(fixed_text_unsigned_zero(f.ratio, 4), 7) + ' ' +
              padded(fixed_text_unsigned_zero(f.upper_quartile - f.lower_quartile, 4), 9) + ' ' +
              padded(std::to_string(f.pairs), 8) + "   " + padded(fraction, 8) +
              (f.wide_spread ? "  wide spread" : "") + '\n';
      wide = wide || f.wide_spread;
    } else {
      missing = true;
      text += component + "no pair of strong single reflections\n";
    }
  }
  // If the reference has no fraction, no other component has an estimate. This is tested first,
  // because the sentence on normalising would make no sense when there are no fractions.
  if (!a.fractions[0].has_fraction) {
    text += "No component besides the reference has an estimate: no fractions.\n";
  } else if (missing) {
    text += "The fractions are normalised over the components with an estimate.\n";
  }
  if (wide) {
    text +=
        "Wide spread: the interquartile range exceeds half the median ratio; the singles\n"
        "disagree more than counting noise would make them, and the start is rough.\n";
  }
}

}  // namespace

std::string twin_analysis_text(const Twin_analysis& a, const std::string& file_name) {
  std::string text =
      "Twin analysis of " + file_name + ", point group " + point_group_symbol(a.point_group) + '\n';
  text += "Overlap groups: " + std::to_string(a.group_count) +
          "; single reflections: " + std::to_string(a.single_count) + '\n';
  if (a.reference == 0) {
    text += "No overlap group holds a component of 1 or more: the file shows no twin law.\n";
  } else {
    text += "Reference component: " + std::to_string(a.reference) +
            " (the smallest component in overlap groups)\n";
  }
  // pairs_of returns a reference, so the fallback for a component without shared groups has to
  // outlive the call; a temporary vector would leave the reference dangling.
  static const std::vector<Index_pair> none;
  const auto pairs_of = [&](uint32_t n) -> const std::vector<Index_pair>& {
    const auto found = a.data.shared.find(n);
    return found == a.data.shared.end() ? none : found->second;
  };
  bool hint = false;
  for (const Component_law& law : a.laws) {
    // A reference of 0 means that no usable component was found, so there is nothing a law could
    // start from.
    if (a.reference == 0) break;
    text += "\nComponent " + std::to_string(law.component) + ": ";
    if (!law.fit.fitted) {
      text += std::to_string(law.shared_groups) + " groups shared with component " +
              std::to_string(a.reference) + "; no law: " + law.fit.refusal + '\n';
      continue;
    }
    append_fitted_law(text, a, law, pairs_of(law.component));
    // The hint is kept for point group 1, where a group given in an equivalent setting counts as a
    // failure. In a higher point group the equivalent settings have already been tried.
    if (!law.fit.check.unreproduced.empty() && a.point_group == 1) hint = true;
  }
  for (const Checked_law& checked : a.checks) {
    append_checked_law(text, a, checked, pairs_of(checked.component));
    if (!checked.check.unreproduced.empty() && a.point_group == 1) hint = true;
  }
  if (hint) {
    text +=
        "\nGroups may give a component's indices as a symmetry equivalent (for instance the\n"
        "Friedel opposite): with -p POINT_GROUP each group may take any equivalent setting.\n";
  }
  // With the reference alone there is no ratio to show, so the table is left out.
  if (a.fractions.size() > 1) append_fractions(text, a);
  append_refinement(text, a);
  return text;
}

// Ends with a line feed, so that the caller can append the results of the tests directly below it.
std::string hklf4_twin_heading(const std::string& file_name, int32_t point_group) {
  return "Twin analysis of " + file_name + ", point group " + point_group_symbol(point_group) +
         "\nHKLF 4 data: no overlap groups, so the file holds no twin law; the tests below look "
         "for twinning\n";
}
