// Texts of the twinning answers.
#include "report/twin_answers.h"

#include "symmetry/point_group_table.h"
#include "text/number_text.h"

#include <algorithm>
#include <map>

namespace {

// Turns the results of the twinning tests into wording for the user and instructions for a SHELXL
// .ins file. twin_call_text maps the cause and the verdict to a sentence and takes its numbers
// from figures_text, whose reference values follow the class, centric or acentric, that the call
// was made on. The two ins_block builders choose a law and starting fractions and fill an
// Ins_block, which ins_block_text and ins_block_file print. twin_reading_text deals with a twin
// the cell gives no law for. The functions keep no state between calls.
std::string figures_text(const Intensity_tests& t) {
  const Twin_call& c = t.call;
  const Expected_values& u = c.centric ? centric_untwinned : acentric_untwinned;
  const Expected_values& p = c.centric ? centric_perfect_twin : acentric_perfect_twin;
  const char* kind = c.centric ? "centric" : "acentric";
  std::string text = "<|L|> " + fixed_text(c.mean_abs_l.value, 3) + " over " +
                     std::to_string(c.pairs) + " " + kind + " pairs (untwinned " +
                     fixed_text(u.mean_abs_l, 3) + ", perfect twin " + fixed_text(p.mean_abs_l, 3) +
                     ")";
  if (c.second_moment.defined()) {
    text += "; <I^2>/<I>^2 " + fixed_text(c.second_moment.value, 3) + " (untwinned " +
            fixed_text(u.second_moment, 2) + ", perfect twin " + fixed_text(p.second_moment, 2) +
            ")";
  }
  return text;
}

// Joins the flagged causes with commas, so noise and anisotropy together give "noise, anisotropy
// of the data". With no flag set the three are named as candidates, because the sentence in
// twin_call_text needs something after "likely causes:".
std::string likely_causes(const Twin_call& c) {
  std::string list;
  const auto add = [&](const char* cause) {
    if (!list.empty()) list += ", ";
    list += cause;
  };
  if (c.noise) add("noise");
  if (c.anisotropy) add("anisotropy of the data");
  if (c.pseudo_translation)
    add("pseudo-translation (a class of reflections systematically strong)");
  if (list.empty()) add("noise, anisotropy or pseudo-translation");
  return list;
}

}  // namespace

std::string twin_verdict_word(Twin_verdict verdict) {
  switch (verdict) {
    case Twin_verdict::untwinned:
      return "untwinned";
    case Twin_verdict::twinned:
      return "twinned";
    case Twin_verdict::undecided:
      // Undecided leaves the switch and shares the return below with values outside the
      // enumeration.
      break;
  }
  return "cannot_tell";
}

std::string figure_gap_text(Figure_gap gap) {
  // There is no default label, so GCC and Clang can warn under -Wswitch when a new Figure_gap
  // value has no text here. The return after the switch covers values outside the enumeration.
  switch (gap) {
    case Figure_gap::none:
      return "";
    case Figure_gap::no_pairs:
      return "no L-test pairs in this class";
    case Figure_gap::few_reflections:
      return "fewer than " + std::to_string(min_moment_reflections) + " reflections of this class";
    case Figure_gap::no_cell:
      return "no cell: the moments need intensities normalised by resolution";
    case Figure_gap::few_law_pairs:
      return "fewer than " + std::to_string(min_fraction_pairs) +
             " pairs of twin-related reflections both measured";
    case Figure_gap::centric_britton:
      return "the Britton plot is a straight line for acentric reflections only";
    case Figure_gap::centric_cumulative:
      return "the cumulative form N(|H|) = |H|/(1 - 2 alpha) holds for acentric reflections only";
    case Figure_gap::no_tested_set:
      return "no data set could be tested";
  }
  return "";
}

std::string undecided_cause_word(Undecided_cause cause) {
  switch (cause) {
    case Undecided_cause::none:
      return "";
    case Undecided_cause::few_pairs:
      return "few_pairs";
    case Undecided_cause::weak_data:
      return "weak_data";
    case Undecided_cause::beyond_untwinned:
      return "beyond_untwinned";
    case Undecided_cause::small_twin_hidden:
      return "small_twin_hidden";
    case Undecided_cause::tests_disagree:
      return "tests_disagree";
    case Undecided_cause::between:
      return "between";
  }
  return "";
}

std::string twin_call_text(const Intensity_tests& t) {
  const Twin_call& c = t.call;
  const char* kind = c.centric ? "centric" : "acentric";
  // The cause is looked at before the verdict: a cause other than none returns from inside the
  // switch with a "cannot tell" sentence. After the switch, whatever is not twinned reads as
  // consistent with an untwinned crystal, so an undecided call must carry a cause.
  switch (c.cause) {
    // Returns without figures_text, which prints <|L|> without asking whether it is defined. With
    // too few pairs the count and the limit are the whole answer.
    case Undecided_cause::few_pairs:
      return "cannot tell: " + std::to_string(c.pairs) + " " + kind + " L-test pairs, fewer than " +
             std::to_string(min_verdict_pairs);
    case Undecided_cause::weak_data: {
      std::string text = "cannot tell: the data are weak (mean I/sigma " +
                         fixed_text(c.mean_i_over_sigma, 2) + ", below " +
                         fixed_text(weak_data_i_over_sigma, 0) +
                         "): noise spreads the intensity ratios as an untwinned crystal does, "
                         "so a twin is neither excluded nor measured; " +
                         figures_text(t);
      // Noise pushes the ratios towards the untwinned picture, so a sign of twinning that shows in
      // spite of it is worth telling although the verdict stays open.
      if (c.twinning_suggested) text += "; the strong pairs point to twinning all the same";
      return text;
    }
    case Undecided_cause::beyond_untwinned: {
      // Both flags are tested first, then <|L|> alone; the last branch takes the second moment as
      // the figure beyond its limit without testing moment_beyond. The verb goes with the subject,
      // "lie" for two figures and "lies" for one.
      std::string which = c.l_beyond && c.moment_beyond ? "<|L|> and <I^2>/<I>^2 lie"
                          : c.l_beyond                  ? "<|L|> lies"
                                                        : "<I^2>/<I>^2 lies";
      return "cannot tell: " + which +
             " beyond the untwinned value, which no crystal, twinned or not, gives; likely "
             "causes: " +
             likely_causes(c) + "; " + figures_text(t);
    }
    case Undecided_cause::small_twin_hidden:
      return "cannot tell: the figures fit an untwinned crystal, but at a mean I/sigma of " +
             fixed_text(c.used_mean_i_over_sigma, 2) + " (below " +
             fixed_text(untwinned_min_i_over_sigma, 0) +
             ") noise raises <|L|> as much as a twin fraction of 0.1 to 0.2 lowers it: " +
             figures_text(t);
    case Undecided_cause::tests_disagree:
      // An l_position at or above twinned_l_position means the L-test is the one that points to a
      // twin; below it the second moment is. The std::string around the conditional is needed
      // because two character literals cannot be joined with +.
      return "cannot tell: " +
             std::string(c.l_position >= twinned_l_position
                             ? "the L-test points to twinning, the second moment does not"
                             : "the second moment is low, the L-test is not") +
             ": " + figures_text(t);
    case Undecided_cause::between:
      return "cannot tell: <|L|> lies between the untwinned and perfect-twin values: " +
             figures_text(t);
    case Undecided_cause::none:
      break;
  }
  if (c.verdict == Twin_verdict::twinned) {
    std::string text = "twinning likely: " + figures_text(t);
    // Two centric intensities summed by a twin are distributed as one acentric intensity.
    if (c.centric) {
      text +=
          "; centric reflections of a twin look like acentric ones, as do those of a "
          "structure that is not centrosymmetric after all";
    }
    return text;
  }
  return "consistent with an untwinned crystal: " + figures_text(t);
}

std::string component_gap_warning(const std::vector<uint32_t>& missing, uint32_t largest) {
  if (missing.empty()) return "";
  // The numbers are joined as a phrase: missing {3} gives "3 has no lines", missing {2, 3, 5}
  // gives "2, 3 and 5 have no lines".
  std::string list;
  for (std::size_t i = 0; i < missing.size(); ++i) {
    if (i > 0) list += i + 1 == missing.size() ? " and " : ", ";
    list += std::to_string(missing[i]);
  }
  return "component numbers are not 1 to " + std::to_string(largest) + " without gaps: " + list +
         (missing.size() == 1 ? " has" : " have") +
         " no lines, but SHELXL expects a BASF value for every number up to " +
         std::to_string(largest) + " (renumber with the menu's R or edit --rename)";
}

namespace {

// The elements go out in storage order, m[0] to m[8], and N follows. The sign of n is kept, since
// a negative N makes SHELXL add the inverted domains; hklf4_ins_block uses that for its
// alternative.
std::string twin_line(const Index_matrix& m, int32_t n) {
  std::string line = "TWIN";
  for (std::size_t i = 0; i < 9; ++i) line += ' ' + std::to_string(m[i]);
  return line + ' ' + std::to_string(n);
}

// The best estimate of a law's fraction: the H-test, else N(|H|), else Britton.
Twin_figure best_fraction(const Law_fraction& f) {
  // The last choice is returned untested, so the result can be undefined. Both ins_block builders
  // ask defined() before they use the value.
  if (f.h_alpha.defined()) return f.h_alpha;
  if (f.cumulative_alpha.defined()) return f.cumulative_alpha;
  return f.britton_alpha;
}

}  // namespace

Ins_block hklf4_ins_block(const Twinning_tests& tests, bool centrosymmetric) {
  Ins_block block;
  // The order of the conditions matters: tests.laws is tested before it is dereferenced, and sets
  // is known to hold something before law_set indexes it. A guard that fails leaves lines empty
  // and puts the reason in why_none.
  if (!tests.laws || !tests.laws->ok() || tests.laws->laws.empty()) {
    block.why_none = "no twin law from the cell";
    return block;
  }
  if (tests.sets.empty() || !tests.sets[tests.law_set].tested) {
    block.why_none = "the data could not be tested";
    return block;
  }
  const Data_set_tests& set = tests.sets[tests.law_set];
  // The integer law with the largest fraction: the one to refine first.
  std::size_t best = tests.laws->laws.size();
  // Starting below zero lets an estimate of exactly 0 be chosen when there is no larger one.
  double alpha = -1.0;
  // Fractions belong to laws by index, so the loop stops at the end of the shorter list. Laws that
  // are not integral are passed over because twin_line takes an integer matrix, and on a tie the
  // earlier law stays.
  for (std::size_t i = 0; i < tests.laws->laws.size() && i < set.fractions.size(); ++i) {
    const Twin_figure f = best_fraction(set.fractions[i]);
    if (!tests.laws->laws[i].integral || !f.defined() || f.value <= alpha) continue;
    best = i;
    alpha = f.value;
  }
  // best still holds its starting value, one past the last index, when no law passed the
  // conditions; it must not be used as an index then.
  if (best == tests.laws->laws.size()) {
    block.why_none = "no integer law of the cell has a fraction estimate";
    return block;
  }
  const Cell_law& law = tests.laws->laws[best];
  // The order of the rotation: 180 degrees gives 2, 120 gives 3, 60 gives 6. SHELXL expects N - 1
  // BASF values, so an estimate of 0.3 is written as 0.300 for order 2 and as 0.150 0.150 for
  // order 3.
  const int32_t n = 360 / law.angle_degrees;
  std::string basf = "BASF";
  // A law of order n makes n domains; each further one starts at the estimate shared out.
  for (int32_t i = 1; i < n; ++i) basf += ' ' + fixed_text_unsigned_zero(alpha / (n - 1), 3);
  // The lines are written even when the verdict is untwinned or undecided; the REM line then puts
  // the condition in front of them.
  if (set.tests.verdict != Twin_verdict::twinned) {
    block.lines.push_back("REM the intensity statistics do not say twinned (" +
                          twin_verdict_word(set.tests.verdict) +
                          "): refine the twin only if it lowers R");
  }
  block.lines.push_back(twin_line(law.integer_law, n));
  block.lines.push_back(basf);
  // In a centrosymmetric group h and -h are equivalent, so an inversion twin would change nothing
  // and no alternative is offered.
  if (!centrosymmetric) {
    block.alternative.push_back("REM the twin law and an inversion twin (absolute structure): " +
                                std::to_string(2 * n - 1) + " BASF values; " +
                                fixed_text_unsigned_zero(guessed_inversion_fraction, 2) +
                                " for the inverted domains is a guess");
    block.alternative.push_back(twin_line(law.integer_law, -2 * n));
    // The values of the rotated domains come first, those of the inverted ones after them. For n =
    // 2 TWIN ends in -4, basf brings n - 1 = 1 value and the loop adds n = 2, which makes the 2n -
    // 1 = 3 announced in the REM line.
    std::string values = basf;
    for (int32_t i = 0; i < n; ++i)
      values += ' ' + fixed_text_unsigned_zero(guessed_inversion_fraction, 3);
    block.alternative.push_back(values);
  }
  return block;
}

Ins_block hklf5_ins_block(const Twin_analysis& a, const Twinning_tests& tests) {
  Ins_block block;
  if (a.components.empty()) {
    block.why_none = "no twin component of 1 or more";
    return block;
  }
  // components must be in ascending order: its last element is taken as the largest label, and the
  // binary searches below rely on the order too.
  const uint32_t largest = a.components.back();
  // The known fractions: from the single reflections where their spread is narrow, else from
  // the overlap groups of an integer law.
  std::map<uint32_t, double> known;
  for (const File_law_fraction& f : tests.file_law_fractions) {
    const Twin_figure alpha = best_fraction(f.fraction);
    if (alpha.defined()) known[f.component] = alpha.value;
  }
  // Runs after the loop over the file's laws, so a single-reflection fraction with a narrow spread
  // overwrites one from the overlap groups. The first component is passed over because BASF has no
  // value for it: its share is 1 minus the sum of the others.
  for (const Fraction_estimate& f : a.fractions) {
    if (f.has_fraction && !f.wide_spread && f.component != a.fractions.front().component)
      known[f.component] = f.fraction;
  }
  double known_sum = 0.0;
  std::size_t unknown = 0;
  // A first pass, because the sum of the known fractions and the number of unknown ones must be
  // complete before the guess can be formed. count() is asked before known[n], which would insert
  // a 0 for a missing key.
  for (uint32_t n = 2; n <= largest; ++n) {
    const bool present = std::binary_search(a.components.begin(), a.components.end(), n);
    if (known.count(n) != 0) {
      known_sum += known[n];
    } else if (present) {
      ++unknown;
    }
  }
  // The guess keeps the first component's share above the others'.
  const double guess = unknown == 0
                           ? 0.0
                           : std::min(guessed_fraction, std::max(0.0, 1.0 - known_sum) /
                                                            static_cast<double>(unknown + 1));
  std::string basf = "BASF";
  std::string guessed, unused;
  for (uint32_t n = 2; n <= largest; ++n) {
    const bool present = std::binary_search(a.components.begin(), a.components.end(), n);
    double value = 0.0;
    if (known.count(n) != 0) {
      value = known[n];
    } else if (present) {
      value = guess;
      guessed += (guessed.empty() ? "" : ", ") + std::to_string(n);
    } else {
      // BASF values count by position, so a number without lines keeps its place with 0. With
      // components 1, 2 and 4 the line reads value of 2, 0.000, value of 4; leaving out the zero
      // would hand the last value to component 3.
      unused += (unused.empty() ? "" : ", ") + std::to_string(n);
    }
    basf += ' ' + fixed_text_unsigned_zero(value, 3);
  }
  if (!guessed.empty()) {
    block.lines.push_back("REM BASF " + fixed_text_unsigned_zero(guess, 3) + " for component " +
                          guessed + " is a start value: no fraction is known");
  }
  if (!unused.empty()) {
    block.lines.push_back("REM component number " + unused +
                          " has no lines: BASF 0 for it, or renumber the components");
  }
  // With component 1 alone BASF would have no values, so the block is just HKLF 5.
  if (largest >= 2) block.lines.push_back(basf);
  block.lines.push_back("HKLF 5");
  return block;
}

std::string ins_block_text(const Ins_block& block) {
  // An empty lines list is the sign that a builder gave up, and why_none is read in that case
  // alone.
  if (block.lines.empty()) return "Lines for the .ins file: none (" + block.why_none + ")\n";
  std::string text = "Lines for the .ins file (SHELXL):\n";
  for (const std::string& line : block.lines) text += "  " + line + '\n';
  if (!block.alternative.empty()) {
    text += "Or, where the absolute structure is refined as an inversion twin as well:\n";
    for (const std::string& line : block.alternative) text += "  " + line + '\n';
  }
  return text;
}

std::string ins_block_file(const Ins_block& block) {
  std::string text;
  for (const std::string& line : block.lines) text += line + '\n';
  // The alternative has its own TWIN and BASF, which would clash with those of the main block, so
  // "TWIN ..." goes out as "REM TWIN ...". rfind with position 0 tests for a prefix and keeps an
  // existing REM from being doubled.
  for (const std::string& line : block.alternative) {
    text += (line.rfind("REM", 0) == 0 ? "" : "REM ") + line + '\n';
  }
  return text;
}

std::string twin_reading_text(const Twin_reading& r) {
  if (!r.applies) return "";
  std::string text = "\nTwinning indicated, but the cell gives no merohedral law";
  text += r.no_group ? " (its twofolds within --max-obliquity form no group). Two readings:\n"
                     : ". Two readings:\n";
  text +=
      "- a non-merohedral twin: search the law with twin DATA --model MODEL.cif (Fc^2 of a "
      "model), or add a law with edit --add-twin N:\"law\" --overlap D and a cell;\n";
  // The second reading depends on the symmetry: where point groups without the inversion are
  // listed, a lower symmetry is proposed, otherwise other reasons for intensities that are too
  // alike.
  if (!r.point_groups_without_inversion.empty()) {
    std::string groups;
    const std::vector<int32_t>& pg = r.point_groups_without_inversion;
    for (std::size_t i = 0; i < pg.size(); ++i) {
      if (i > 0) groups += i + 1 == pg.size() ? " or " : ", ";
      groups += point_group_symbol(pg[i]);
    }
    std::string space;
    for (std::size_t i = 0; i < r.space_groups_without_inversion.size(); ++i) {
      if (i > 0) space += i + 1 == r.space_groups_without_inversion.size() ? " or " : ", ";
      space += r.space_groups_without_inversion[i];
    }
    // Without the inversion the same <|L|> is held against another reference. A value of 0.5 is
    // low for centric reflections, where an untwinned crystal gives 2/pi = 0.637, but is just what
    // untwinned acentric ones give.
    text += "- a crystal without the inversion: in point group " + groups +
            (space.empty() ? "" : " (space group " + space + ")") +
            " these reflections are acentric, and <|L|> " + fixed_text(r.mean_abs_l, 3) +
            " would fit an untwinned crystal (acentric untwinned " +
            fixed_text(acentric_untwinned.mean_abs_l, 3) + ", perfect twin " +
            fixed_text(acentric_perfect_twin.mean_abs_l, 3) + "): run the tests again with it.\n";
  } else {
    text +=
        "- intensities made alike by something else than twinning: pseudo-symmetry, a few "
        "heavy atoms dominating the scattering, non-crystallographic symmetry.\n";
  }
  if (r.twofolds.empty()) {
    text += "No lattice twofold beyond the point group within " + fixed_text(r.twofold_limit, 1) +
            " degrees.\n";
    return text;
  }
  text += "Lattice twofolds beyond the point group within " + fixed_text(r.twofold_limit, 1) +
          " degrees, candidates for a twin by reticular pseudo-merohedry:\n";
  text += "  axis         obliquity  law\n";
  for (const Candidate_twofold& t : r.twofolds) {
    std::string law;
    for (std::size_t i = 0; i < 9; ++i) {
      if (i > 0) law += ' ';
      law += t.integral ? std::to_string(static_cast<int32_t>(t.law[i])) : fixed_text(t.law[i], 4);
    }
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on the inlined concatenation.
    std::string axis = "[";
    for (std::size_t i = 0; i < 3; ++i) {
      if (i > 0) axis += ' ';
      axis += std::to_string(t.axis[i]);
    }
    axis += ']';
    // The axis is padded to 13 characters: "[1 0 0]" has 7 and gets 6 blanks. A text of 13 or more
    // gets one blank, because the subtraction is unsigned and would wrap round for longer ones.
    text += "  " + axis + std::string(axis.size() < 13 ? 13 - axis.size() : 1, ' ') +
            fixed_text(t.obliquity_degrees, 3) + "      " + law + '\n';
  }
  return text;
}
