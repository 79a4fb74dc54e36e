// The words of the twinning answers on hand-made results of the core: the verdict line for
// every verdict and every cause of an undecided call, the warning for gaps in the component
// numbers, the .ins lines for HKLF 4 and HKLF 5 data and the readings of a twin the cell does
// not explain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/twin_answers.h"
#include "twin_fixtures.h"

namespace {

// An HKLF 4 call on acentric pairs: <|L|> 0.42, <I^2>/<I>^2 1.75.
Intensity_tests acentric_call(Twin_verdict verdict, Undecided_cause cause) {
  // Just the call is filled and the rest keeps its defaults. With centric left alone the texts
  // below read acentric, and a case changes only the fields it is about.
  Intensity_tests t;
  t.call.verdict = verdict;
  t.call.cause = cause;
  t.call.pairs = 1234;
  t.call.mean_abs_l = Twin_figure::of(0.42);
  t.call.second_moment = Twin_figure::of(1.75);
  // The two means differ on purpose, so the text shows which one was read: the weak-data cases
  // must print 2.50, the hidden small twin 6.40.
  t.call.mean_i_over_sigma = 2.5;
  t.call.used_mean_i_over_sigma = 6.4;
  return t;
}

// The tail shared by the cases that leave the figures of acentric_call as they are. A change to
// 0.42, 1.75 or 1234 there has to be made here too. Measured figures carry three decimals; the
// reference values of the second moment carry two.
const std::string acentric_figures =
    "<|L|> 0.420 over 1234 acentric pairs (untwinned 0.500, perfect twin 0.375); <I^2>/<I>^2 "
    "1.750 (untwinned 2.00, perfect twin 1.50)";

// A table of hand-made calls, each with its complete expected sentence; one loop at the end
// compares them. The blocks in braces are for cases that start from acentric_call and then alter
// some fields.
TEST(TwinCallText, EveryVerdictAndCause) {
  using V = Twin_verdict;
  using C = Undecided_cause;
  // The tests are held by value, so a block may go on changing its own t after a case is pushed
  // without touching the case already stored.
  struct Case {
    const char* name;
    Intensity_tests tests;
    std::string expected;
  };
  std::vector<Case> cases;
  // This case and the next carry the same figures and differ in the verdict alone. The text
  // therefore has to take the verdict as given and must not judge the figures a second time.
  cases.push_back({"untwinned", acentric_call(V::untwinned, C::none),
                   "consistent with an untwinned crystal: " + acentric_figures});
  cases.push_back(
      {"twinned", acentric_call(V::twinned, C::none), "twinning likely: " + acentric_figures});
  {
    // Centric pairs, and no second moment (no cell): the figures stop after <|L|>.
    Intensity_tests t = acentric_call(V::twinned, C::none);
    // The flag switches the reference values to 0.637 and 0.500 and adds the caution about centric
    // reflections at the end of the sentence.
    t.call.centric = true;
    t.call.pairs = 80;
    // On the centric scale 0.55 lies between the two references, (0.637 - 0.55) / (0.637 - 0.500)
    // = 0.64 of the way to a perfect twin. On the acentric scale it would lie above the untwinned
    // 0.500, so wrong references would read as nonsense.
    t.call.mean_abs_l = Twin_figure::of(0.55);
    // A figure that could not be formed drops its whole clause from the sentence; no dash or zero
    // stands in for it.
    t.call.second_moment = Twin_figure::undefined(Figure_gap::few_reflections);
    cases.push_back({"twinned on centric pairs without a moment", t,
                     "twinning likely: <|L|> 0.550 over 80 centric pairs (untwinned 0.637, "
                     "perfect twin 0.500); centric reflections of a twin look like acentric "
                     "ones, as do those of a structure that is not centrosymmetric after all"});
  }
  {
    // Too few pairs: no <|L|> to show, and none is read.
    Intensity_tests t = acentric_call(V::undecided, C::few_pairs);
    // The count is still printed when it is zero, beside the limit of 50 that it misses.
    t.call.pairs = 0;
    t.call.mean_abs_l = Twin_figure::undefined(Figure_gap::no_pairs);
    t.call.second_moment = Twin_figure::undefined(Figure_gap::few_reflections);
    cases.push_back({"no pairs", t, "cannot tell: 0 acentric L-test pairs, fewer than 50"});
  }
  // The sentence gives the reason first and the figures last: here the figures are a record and
  // not the ground of the answer.
  cases.push_back({"weak data", acentric_call(V::undecided, C::weak_data),
                   "cannot tell: the data are weak (mean I/sigma 2.50, below 3): noise spreads "
                   "the intensity ratios as an untwinned crystal does, so a twin is neither "
                   "excluded nor measured; " +
                       acentric_figures});
  {
    Intensity_tests t = acentric_call(V::undecided, C::weak_data);
    // The hint from the strong pairs is added after the figures; the verdict stays undecided and
    // the words before it stay the same.
    t.call.twinning_suggested = true;
    cases.push_back({"weak data, strong pairs twinned", t,
                     "cannot tell: the data are weak (mean I/sigma 2.50, below 3): noise "
                     "spreads the intensity ratios as an untwinned crystal does, so a twin is "
                     "neither excluded nor measured; " +
                         acentric_figures + "; the strong pairs point to twinning all the same"});
  }
  {
    // Which figure lies beyond, and the causes named (all three where none is flagged).
    struct Beyond {
      // The first two flags choose the subject and the verb (one figure lies, two lie); the other
      // three choose the causes that are named.
      bool l, moment, noise, anisotropy, pseudo;
      const char* words;
    };
    // The rows cover one figure, both figures and the other figure alone. With no cause flagged
    // the three are joined by "or"; flagged causes are listed with commas and in fuller words,
    // such as "anisotropy of the data".
    const Beyond beyond[] = {
        {true, false, false, false, false,
         "<|L|> lies beyond the untwinned value, which no crystal, twinned or not, gives; likely "
         "causes: noise, anisotropy or pseudo-translation"},
        {true, true, true, true, false,
         "<|L|> and <I^2>/<I>^2 lie beyond the untwinned value, which no crystal, twinned or "
         "not, gives; likely causes: noise, anisotropy of the data"},
        {false, true, false, false, true,
         "<I^2>/<I>^2 lies beyond the untwinned value, which no crystal, twinned or not, gives; "
         "likely causes: pseudo-translation (a class of reflections systematically strong)"},
    };
    // The flags are set by hand and the figures stay at 0.42 and 1.75, which are not beyond
    // anything: the wording must follow the flags and not the numbers.
    for (const Beyond& b : beyond) {
      Intensity_tests t = acentric_call(V::undecided, C::beyond_untwinned);
      t.call.l_beyond = b.l;
      t.call.moment_beyond = b.moment;
      t.call.noise = b.noise;
      t.call.anisotropy = b.anisotropy;
      t.call.pseudo_translation = b.pseudo;
      // The words serve as the case name as well. They point to string literals, which live as
      // long as the program, so the name stays valid after the array of rows is gone.
      cases.push_back(
          {b.words, t, std::string("cannot tell: ") + b.words + "; " + acentric_figures});
    }
  }
  // The 6.40 comes from used_mean_i_over_sigma, unlike the 2.50 of the weak-data cases, which is
  // the mean from the other field.
  cases.push_back({"small twin hidden", acentric_call(V::undecided, C::small_twin_hidden),
                   "cannot tell: the figures fit an untwinned crystal, but at a mean I/sigma of "
                   "6.40 (below 10) noise raises <|L|> as much as a twin fraction of 0.1 to 0.2 "
                   "lowers it: " +
                       acentric_figures});
  {
    // The L-test at the twinned cut (0.4 of the way) counts as pointing to twinning.
    Intensity_tests t = acentric_call(V::undecided, C::tests_disagree);
    // The position is put exactly on the cut, so the boundary value itself must count as twinned;
    // a strict comparison in the text would give the other sentence.
    t.call.l_position = twinned_l_position;
    cases.push_back({"L-test twinned, moment not", t,
                     "cannot tell: the L-test points to twinning, the second moment does not: " +
                         acentric_figures});
    // The same t is used again, as the vector already holds its own copy of the first case. At 0.1
    // the position is below the cut, which turns the sentence round: now the moment is the figure
    // that points to twinning.
    t.call.l_position = 0.1;
    cases.push_back(
        {"moment low, L-test not", t,
         "cannot tell: the second moment is low, the L-test is not: " + acentric_figures});
  }
  // Here too the cause is taken as given: 0.42 is named as lying between 0.500 and 0.375 because
  // the call says so.
  cases.push_back({"between", acentric_call(V::undecided, C::between),
                   "cannot tell: <|L|> lies between the untwinned and perfect-twin values: " +
                       acentric_figures});
  // EXPECT_EQ lets the loop go on after a mismatch, so one run shows all the sentences that
  // differ, each under its case name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(twin_call_text(c.tests), c.expected);
  }
}

// Programs may read these words, so a change of spelling is a change of the document format. The
// word for undecided also turns up in the REM line of the .ins tests below.
TEST(TwinCallText, WordsOfTheVerdictsAndCauses) {
  // The words the JSON documents carry: one per verdict and cause, none for no cause.
  const std::pair<Twin_verdict, const char*> verdicts[] = {
      {Twin_verdict::untwinned, "untwinned"},
      {Twin_verdict::twinned, "twinned"},
      {Twin_verdict::undecided, "cannot_tell"},
  };
  for (const auto& [verdict, word] : verdicts) EXPECT_EQ(twin_verdict_word(verdict), word);
  // The cause none maps to an empty string, since a verdict that was reached has no cause to name.
  const std::pair<Undecided_cause, const char*> causes[] = {
      {Undecided_cause::none, ""},
      {Undecided_cause::few_pairs, "few_pairs"},
      {Undecided_cause::weak_data, "weak_data"},
      {Undecided_cause::beyond_untwinned, "beyond_untwinned"},
      {Undecided_cause::small_twin_hidden, "small_twin_hidden"},
      {Undecided_cause::tests_disagree, "tests_disagree"},
      {Undecided_cause::between, "between"},
  };
  for (const auto& [cause, word] : causes) EXPECT_EQ(undecided_cause_word(cause), word);
}

TEST(ComponentGapWarning, ListsTheMissingNumbers) {
  // The rows go from no gap to three, because the wording changes with the count: "2 has", "1 and
  // 3 have", "2, 3 and 5 have". Only this first half of the warning is stored in a row.
  const struct {
    std::vector<uint32_t> missing;
    uint32_t largest;
    std::string expected;  // empty: no warning
  } cases[] = {
      {{}, 4, ""},
      {{2}, 3, "component numbers are not 1 to 3 without gaps: 2 has no lines"},
      {{1, 3}, 4, "component numbers are not 1 to 4 without gaps: 1 and 3 have no lines"},
      {{2, 3, 5}, 6, "component numbers are not 1 to 6 without gaps: 2, 3 and 5 have no lines"},
  };
  for (const auto& c : cases) {
    const std::string warning = component_gap_warning(c.missing, c.largest);
    // The case without a gap has to be taken out first: the tail added below would otherwise make
    // its expected text non-empty.
    if (c.expected.empty()) {
      EXPECT_EQ(warning, "");
      continue;
    }
    // The tail is the same for all gaps but for the largest number, so it is joined on here and
    // kept out of the rows.
    EXPECT_EQ(warning, c.expected + ", but SHELXL expects a BASF value for every number up to " +
                           std::to_string(c.largest) +
                           " (renumber with the menu's R or edit --rename)");
  }
}

// A cell law: the twofold along [1 1 0] of a tetragonal lattice, or another integral law.
Cell_law cell_law(Index_matrix m, int32_t angle, bool integral = true) {
  Cell_law law;
  // The entries are copied one by one because the law holds real numbers while the argument holds
  // integers.
  for (std::size_t i = 0; i < 9; ++i) law.law[i] = m[i];
  law.integral = integral;
  // The integer matrix is filled even where integral is false. A law of fractions made here thus
  // looks usable, and the code under test has to refuse it by its flag.
  law.integer_law = m;
  law.angle_degrees = angle;
  return law;
}

// Applied to a column (h, k, l) this gives (k, h, -l); applied twice it gives the indices back, as
// a twofold must.
const Index_matrix twofold_110{0, 1, 0, 1, 0, 0, 0, 0, -1};
// Gives (h, -k, -l), a second twofold that can be told from the first in the TWIN line.
const Index_matrix twofold_100{1, 0, 0, 0, -1, 0, 0, 0, -1};
// Gives (l, k, -h-l), then (-h-l, k, h), then (h, k, l) again: the law has order 3, which fits the
// angle of 120 degrees passed with it.
const Index_matrix threefold_b{0, 0, 1, 0, 1, 0, -1, 0, -1};

// HKLF 4 tests with the given laws and one estimate per law.
Twinning_tests hklf4_tests(std::vector<Cell_law> laws, std::vector<Law_fraction> fractions,
                           Twin_verdict verdict = Twin_verdict::twinned) {
  // Laws and fractions are matched by position, the first estimate belonging to the first law, so
  // both lists need the same length and order.
  Twinning_tests tests;
  // The laws are optional. Assigning an empty Cell_laws makes them present, which the arrow on the
  // next line needs; a cell with zero laws is thus a different state from no cell.
  tests.laws = Cell_laws{};
  tests.laws->laws = std::move(laws);
  Data_set_tests set;
  set.tested = true;
  // The .ins lines take their verdict from this field: the threefold test below passes undecided
  // here and gets the REM line for it.
  set.tests.verdict = verdict;
  set.fractions = std::move(fractions);
  tests.sets.push_back(set);
  return tests;
}

// Three reasons are told apart: no law, no tested set, no usable estimate. Most inputs start from
// one that would give lines and have one thing spoilt, so the reason can come from that thing
// alone.
TEST(Hklf4InsBlock, WhyNoLines) {
  // This input has neither laws nor sets, and the expected reason is the missing law: the laws are
  // looked at before the sets.
  Twinning_tests no_cell;
  Twinning_tests error = hklf4_tests({cell_law(twofold_110, 180)}, {law_estimates(0.3, 0.3)});
  // The law stays in the list beside the error, so the error alone must be enough to reject the
  // search.
  error.laws->error = "the cell is not reduced";
  Twinning_tests untested = hklf4_tests({cell_law(twofold_110, 180)}, {law_estimates(0.3, 0.3)});
  untested.sets[0].tested = false;
  Twinning_tests no_sets = hklf4_tests({cell_law(twofold_110, 180)}, {});
  // The helper adds one set whatever it is given, so the set is removed afterwards.
  no_sets.sets.clear();
  const struct {
    const char* name;
    Twinning_tests tests;
    const char* why;
  } cases[] = {
      {"no cell", no_cell, "no twin law from the cell"},
      {"search failed", error, "no twin law from the cell"},
      {"zero laws", hklf4_tests({}, {}), "no twin law from the cell"},
      {"not tested", untested, "the data could not be tested"},
      {"no set", no_sets, "the data could not be tested"},
      {"no estimate", hklf4_tests({cell_law(twofold_110, 180)}, {law_estimates({}, {})}),
       "no integer law of the cell has a fraction estimate"},
      {"only a law of fractions has an estimate",
       hklf4_tests({cell_law(twofold_110, 180, false)}, {law_estimates(0.3, 0.3)}),
       "no integer law of the cell has a fraction estimate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The second argument says whether the group has the inversion. It is true here, as the -2N
    // alternative belongs to groups without it.
    const Ins_block block = hklf4_ins_block(c.tests, true);
    EXPECT_TRUE(block.lines.empty());
    EXPECT_TRUE(block.alternative.empty());
    EXPECT_EQ(block.why_none, c.why);
    // The reason is meant for the reader on the screen. The file version is empty instead, so that
    // no such sentence ends up among the instructions.
    EXPECT_EQ(ins_block_text(block),
              std::string("Lines for the .ins file: none (") + c.why + ")\n");
    EXPECT_EQ(ins_block_file(block), "");
  }
}

TEST(Hklf4InsBlock, TheLawWithTheLargestEstimate) {
  // The H-test comes first, then N(|H|), then the Britton plot: the first law's estimate is its
  // H-test 0.10 although its Britton estimate is 0.40, and the second law, without an H-test,
  // wins with its N(|H|) 0.25 (not its Britton 0.20).
  const Twinning_tests tests =
      hklf4_tests({cell_law(twofold_110, 180), cell_law(twofold_100, 180)},
                  {law_estimates(0.10, 0.40), law_estimates({}, 0.2, 0.25)});
  const Ins_block block = hklf4_ins_block(tests, true);
  // The largest first-choice estimate decides, 0.25 against 0.10. The 2 after the matrix is the
  // number of domains, from 360 / 180, and BASF has one value fewer because the first domain takes
  // the remainder, 0.75.
  EXPECT_EQ(block.lines, (std::vector<std::string>{"TWIN 1 0 0 0 -1 0 0 0 -1 2", "BASF 0.250"}));
  EXPECT_TRUE(block.alternative.empty());
  EXPECT_EQ(ins_block_text(block),
            "Lines for the .ins file (SHELXL):\n"
            "  TWIN 1 0 0 0 -1 0 0 0 -1 2\n"
            "  BASF 0.250\n");
}

TEST(Hklf4InsBlock, ThreefoldNotTwinnedWithoutTheInversion) {
  // A law of order 3 makes three domains, the estimate shared by the two twins; the statistics
  // cannot tell, which a REM line says; without the inversion the -2N alternative follows.
  const Twinning_tests tests =
      hklf4_tests({cell_law(threefold_b, 120)}, {law_estimates(0.5, {})}, Twin_verdict::undecided);
  // The angle of 120 degrees gives 360 / 120 = 3 domains, and the 0.5 is split into 0.25 for each
  // twin. With the inversion the domains double to 6, written -6, with 5 BASF values: 2 x 0.25 + 3
  // x 0.05 = 0.65 leaves 0.35 for the first.
  const Ins_block block = hklf4_ins_block(tests, false);
  EXPECT_EQ(ins_block_text(block),
            "Lines for the .ins file (SHELXL):\n"
            "  REM the intensity statistics do not say twinned (cannot_tell): refine the twin "
            "only if it lowers R\n"
            "  TWIN 0 0 1 0 1 0 -1 0 -1 3\n"
            "  BASF 0.250 0.250\n"
            "Or, where the absolute structure is refined as an inversion twin as well:\n"
            "  REM the twin law and an inversion twin (absolute structure): 5 BASF values; 0.05 "
            "for the inverted domains is a guess\n"
            "  TWIN 0 0 1 0 1 0 -1 0 -1 -6\n"
            "  BASF 0.250 0.250 0.050 0.050 0.050\n");
  // In the file the alternative is commented out; the REM line stays one REM.
  EXPECT_EQ(ins_block_file(block),
            "REM the intensity statistics do not say twinned (cannot_tell): refine the twin only "
            "if it lowers R\n"
            "TWIN 0 0 1 0 1 0 -1 0 -1 3\n"
            "BASF 0.250 0.250\n"
            "REM the twin law and an inversion twin (absolute structure): 5 BASF values; 0.05 "
            "for the inverted domains is a guess\n"
            "REM TWIN 0 0 1 0 1 0 -1 0 -1 -6\n"
            "REM BASF 0.250 0.250 0.050 0.050 0.050\n");
}

Twin_analysis analysis_of(std::vector<uint32_t> components) {
  Twin_analysis a;
  a.components = std::move(components);
  // The reference is the first component listed. The test for an empty list comes first because
  // front() on an empty vector is undefined; it reads a.components, as the parameter has been
  // moved from.
  a.reference = a.components.empty() ? 0 : a.components.front();
  return a;
}

// A fraction from the single reflections that is marked as both estimated and present. Passing
// wide as true keeps the value but marks it as spread too far to be used.
Fraction_estimate estimate(uint32_t component, double value, bool wide = false) {
  Fraction_estimate f;
  f.component = component;
  f.estimated = true;
  f.has_fraction = true;
  f.fraction = value;
  f.wide_spread = wide;
  return f;
}

TEST(Hklf5InsBlock, KnownGuessedAndUnusedComponents) {
  // The file's law for component 2 gives 0.45 on the overlap groups.
  Twinning_tests groups;
  // The entry is the component, its law and the estimates. The H-test 0.45 is the one used, ahead
  // of the Britton 0.5, as in the HKLF 4 block.
  groups.file_law_fractions.push_back({2, twofold_110, law_estimates(0.45, 0.5)});
  // The singles, where they spread narrowly, come before the groups.
  Twin_analysis known = analysis_of({1, 2});
  // The expected BASF is 0.400 although the groups offer 0.45. The 0.6 of component 1 is not
  // written, since SHELXL takes the first share as what the others leave.
  known.fractions = {estimate(1, 0.6), estimate(2, 0.4)};
  // Widely spread singles count for nothing: 2 takes the groups' 0.45 and 3 is guessed, at
  // most half of what 2 leaves, so that the first component keeps the largest share.
  Twin_analysis wide = analysis_of({1, 2, 3});
  // The expected guess for 3 is (1 - 0.45) / 2 = 0.275. In all the rows a guess is the smaller of
  // 0.3 and the unknown rest divided evenly among the guessed components and the first: 1 / 3 is
  // cut to 0.3, and 1 / 5 gives 0.2.
  wide.fractions = {estimate(1, 0.5), estimate(2, 0.2, true), estimate(3, 0.3, true)};
  const struct {
    const char* name;
    Twin_analysis analysis;
    Twinning_tests tests;
    // The order is part of the check: REM lines, then BASF, then HKLF 5. BASF values go by
    // position, so the missing component 3 needs its 0.000 or the value of 4 would be read as that
    // of 3. A single component needs no BASF.
    std::vector<std::string> lines;
    const char* why;
  } cases[] = {
      {"no component", analysis_of({}), {}, {}, "no twin component of 1 or more"},
      {"one component", analysis_of({1}), {}, {"HKLF 5"}, ""},
      {"known", known, groups, {"BASF 0.400", "HKLF 5"}, ""},
      {"wide spread guessed",
       wide,
       groups,
       {"REM BASF 0.275 for component 3 is a start value: no fraction is known", "BASF 0.450 0.275",
        "HKLF 5"},
       ""},
      {"a gap",
       analysis_of({1, 2, 4}),
       {},
       {"REM BASF 0.300 for component 2, 4 is a start value: no fraction is known",
        "REM component number 3 has no lines: BASF 0 for it, or renumber the components",
        "BASF 0.300 0.000 0.300", "HKLF 5"},
       ""},
      // Four guessed components: 0.3 each would leave the first less than the others.
      {"many guessed",
       analysis_of({1, 2, 3, 4, 5}),
       {},
       {"REM BASF 0.200 for component 2, 3, 4, 5 is a start value: no fraction is known",
        "BASF 0.200 0.200 0.200 0.200", "HKLF 5"},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Ins_block block = hklf5_ins_block(c.analysis, c.tests);
    EXPECT_EQ(block.lines, c.lines);
    EXPECT_TRUE(block.alternative.empty());
    EXPECT_EQ(block.why_none, c.why);
  }
}

// The integral flag decides how the law is printed: whole numbers if set, four decimals if not.
Candidate_twofold twofold(std::array<int32_t, 3> axis, double obliquity, Real_matrix law,
                          bool integral) {
  Candidate_twofold t;
  t.axis = axis;
  t.obliquity_degrees = obliquity;
  t.law = law;
  t.integral = integral;
  return t;
}

TEST(TwinReadingText, TheReadingsOfATwinTheCellDoesNotExplain) {
  // A reading that does not apply gives an empty string, without even the leading line break.
  EXPECT_EQ(twin_reading_text(Twin_reading{}), "");

  // A centrosymmetric group whose reflections look acentric, no twofold to offer.
  Twin_reading acentric;
  acentric.applies = true;
  acentric.centric = true;
  acentric.mean_abs_l = 0.4962;
  // These are point group numbers, which the text turns into symbols: 9 and 10 appear as 4 and -4.
  // The space groups are given as text and printed as they are.
  acentric.point_groups_without_inversion = {9, 10};
  acentric.space_groups_without_inversion = {"P 4", "P -4"};
  acentric.twofold_limit = 10.0;
  EXPECT_EQ(twin_reading_text(acentric),
            "\nTwinning indicated, but the cell gives no merohedral law. Two readings:\n"
            "- a non-merohedral twin: search the law with twin DATA --model MODEL.cif (Fc^2 of a "
            "model), or add a law with edit --add-twin N:\"law\" --overlap D and a cell;\n"
            "- a crystal without the inversion: in point group 4 or -4 (space group P 4 or P "
            "-4) these reflections are acentric, and <|L|> 0.496 would fit an untwinned crystal "
            "(acentric untwinned 0.500, perfect twin 0.375): run the tests again with it.\n"
            "No lattice twofold beyond the point group within 10.0 degrees.\n");

  // Three groups without a space group; twofolds that form no group within the limit.
  Twin_reading three = acentric;
  three.point_groups_without_inversion = {12, 13, 14};
  // Without space groups the whole parenthesis after the point groups must go, not just its
  // contents.
  three.space_groups_without_inversion.clear();
  three.no_group = true;
  three.twofold_limit = 3.0;
  // Both laws are true twofolds, giving the identity when multiplied by themselves; for the second
  // the first entry is 0.25 + 0.25 x 3 = 1. The long axis [-1 0 12] also checks that the columns
  // stay in line.
  three.twofolds = {twofold({1, 1, 0}, 0.25, {0, 1, 0, 1, 0, 0, 0, 0, -1}, true),
                    twofold({-1, 0, 12}, 2.5, {-0.5, 0, 0.25, 0, -1, 0, 3, 0, 0.5}, false)};
  EXPECT_EQ(twin_reading_text(three),
            "\nTwinning indicated, but the cell gives no merohedral law (its twofolds within "
            "--max-obliquity form no group). Two readings:\n"
            "- a non-merohedral twin: search the law with twin DATA --model MODEL.cif (Fc^2 of a "
            "model), or add a law with edit --add-twin N:\"law\" --overlap D and a cell;\n"
            "- a crystal without the inversion: in point group 422, 4mm or -42m these "
            "reflections are acentric, and <|L|> 0.496 would fit an untwinned crystal (acentric "
            "untwinned 0.500, perfect twin 0.375): run the tests again with it.\n"
            "Lattice twofolds beyond the point group within 3.0 degrees, candidates for a twin "
            "by reticular pseudo-merohedry:\n"
            "  axis         obliquity  law\n"
            "  [1 1 0]      0.250      0 1 0 1 0 0 0 0 -1\n"
            "  [-1 0 12]    2.500      -0.5000 0.0000 0.2500 0.0000 -1.0000 0.0000 3.0000 "
            "0.0000 0.5000\n");

  // An acentric group: intensities made alike otherwise.
  Twin_reading other = acentric;
  // The copy still has centric set, so it is the empty list of groups that replaces the reading
  // without the inversion by the one on intensities made alike.
  other.point_groups_without_inversion.clear();
  other.space_groups_without_inversion.clear();
  const std::string text = twin_reading_text(other);
  // The searched piece begins at the line break before the dash and runs into the next sentence,
  // so it fixes where the item starts and ends without repeating the whole text.
  EXPECT_NE(text.find("\n- intensities made alike by something else than twinning: "
                      "pseudo-symmetry, a few heavy atoms dominating the scattering, "
                      "non-crystallographic symmetry.\nNo lattice twofold"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("without the inversion"), std::string::npos) << text;
}

}  // namespace
