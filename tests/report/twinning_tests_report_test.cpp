// The text of the twinning tests on hand-made results of the core: the table of the intensity
// statistics with figures that cannot be formed, the laws from the cell with their fractions,
// and what the text says where there is no cell, no law, or too few reflections.
#include <gtest/gtest.h>

#include <string>

#include "report/twinning_tests_report.h"
#include "twin_fixtures.h"

namespace {

// The strings are printed as they stand, with the source of each value already in them: the point
// group for the first line, the Laue class for the merging, the cell for the heading of the laws.
// The 3.0 is the obliquity limit, shown as 3.00.
const Twinning_report_context context{"the point group 4 (-p)", "4/m", "8 8 14 90 90 90 (--cell)",
                                      3.0};

// An HKLF 4 set: acentric figures formed, the centric class too small for them.
Data_set_tests hklf4_set() {
  // The common starting point of the tests below, which change a copy where they need another
  // state. The numbers have more digits than the text shows, so rounding is checked too.
  Data_set_tests set;
  set.lines = 5120;
  set.merged_lines = 5100;
  set.unique = 1480;
  set.tested = true;
  Intensity_tests& t = set.tests;
  // The text gives the range from the low-resolution end, so d_max comes first: 7.25 to 0.70 A.
  t.d_min = 0.7;
  t.d_max = 7.25;
  t.shells = 10;
  t.shells_dropped = 0;
  // Both means appear in one sentence, 24.13 for all the data and 23.40 within the resolution
  // used; unequal values reveal a swap.
  t.mean_i_over_sigma = 24.1262;
  t.used_mean_i_over_sigma = 23.4;
  t.acentric.reflections = 1400;
  t.acentric.pairs = 1320;
  // The note under the table gives one count for both classes: these 7 and the 1 centric weak pair
  // make the 8 expected there.
  t.acentric.weak_pairs = 7;
  t.acentric.mean_abs_l = Twin_figure::of(0.4312);
  t.acentric.mean_l2 = Twin_figure::of(0.2604);
  t.acentric.second_moment = Twin_figure::of(1.7149);
  t.acentric.mean_abs_e2_minus_1 = Twin_figure::of(0.6051);
  // The second moment and <|E^2-1|> of this class are left at their defaults, which count as not
  // formed and print as a dash. The reference values beside them are printed all the same.
  t.centric.reflections = 12;
  t.centric.pairs = 3;
  t.centric.weak_pairs = 1;
  t.centric.mean_abs_l = Twin_figure::of(0.61);
  t.centric.mean_l2 = Twin_figure::of(0.45);
  // The table reads the figures of the two classes, the verdict line reads the call. The call
  // repeats the acentric numbers by hand, so a change above needs the same change here.
  t.call.verdict = Twin_verdict::twinned;
  t.call.pairs = 1320;
  t.call.mean_abs_l = Twin_figure::of(0.4312);
  t.call.second_moment = Twin_figure::of(1.7149);
  t.verdict = Twin_verdict::twinned;
  return set;
}

// The law is given as real numbers and as integers, and the integral flag selects the short
// integer form in the text. The merohedral flag, not the obliquity of 0, is what gives the type
// its name.
Cell_law twofold_110() {
  Cell_law law;
  law.law = {0, 1, 0, 1, 0, 0, 0, 0, -1};
  law.integral = true;
  law.integer_law = {0, 1, 0, 1, 0, 0, 0, 0, -1};
  law.axis = {1, 1, 0};
  law.angle_degrees = 180;
  law.obliquity_degrees = 0.0;
  law.merohedral = true;
  return law;
}

// The whole text is compared, so column widths, blank lines and the order of the sections are all
// fixed here. A change of layout has to be copied into the expected strings.
TEST(TwinningTestsText, Hklf4WithALawFromTheCell) {
  Twinning_tests tests;
  tests.sets.push_back(hklf4_set());
  tests.laws = Cell_laws{};
  // The heading counts lattice twofolds, not laws: it says 3 while two laws are listed.
  tests.laws->twofolds = 3;
  tests.laws->laws.push_back(twofold_110());
  // A law of fractions (pseudo-merohedral, a centred lattice) with estimates that disagree.
  Cell_law fractional;
  // The integral and merohedral flags stay at their defaults, so all nine entries get four
  // decimals and the type reads pseudo-merohedral. Multiplied by itself the matrix gives the
  // identity (0.25 + 0.75 = 1 in the first place), as a twofold must.
  fractional.law = {0.5, 0.5, 0, 1.5, -0.5, 0, 0, 0, -1};
  fractional.axis = {3, 1, 0};
  fractional.angle_degrees = 180;
  fractional.obliquity_degrees = 1.234;
  tests.laws->laws.push_back(fractional);
  // The arguments are the H-test, Britton, N(|H|) and the number of pairs, one entry per law in
  // the order of the laws. The first three differ by at most 0.008; the second law has 0.20 - 0.05
  // = 0.15, above the limit of 0.10, and gets the remark. Its missing Britton value prints as a
  // dash.
  tests.sets[0].fractions = {law_estimates(0.301, 0.297, 0.3049, 640),
                             law_estimates(0.05, std::nullopt, 0.2, 25)};
  EXPECT_EQ(twinning_tests_text(tests, context),
            "Centric reflections and epsilon from the point group 4 (-p)\n"
            "\n"
            "Intensity statistics of all 5120 lines (HKLF 4: labels are batches, not twin "
            "components), merged under 4/m: 1480 unique reflections\n"
            "Resolution used: 7.25 to 0.70 A; each I normalised by the 100 reflections nearest in "
            "resolution\n"
            "                 acentric  untwinned  perfect twin    centric  untwinned  perfect "
            "twin\n"
            "  reflections        1400                                  12\n"
            "  L-test pairs       1320                                   3\n"
            "  <|L|>             0.431      0.500         0.375      0.610      0.637         "
            "0.500\n"
            "  <L^2>             0.260      0.333         0.200      0.450      0.500         "
            "0.333\n"
            "  <I^2>/<I>^2       1.715      2.000         1.500          -      3.000         "
            "2.000\n"
            "  <|E^2-1|>         0.605      0.736         0.541          -      0.968         "
            "0.736\n"
            "L-test pairs: those whose summed intensity has I/sigma 3 or more (8 weaker pairs left "
            "out); <I^2>/<I>^2 corrected for the sigmas; mean I/sigma 24.13 (23.40 within the "
            "resolution used)\n"
            "Verdict: twinning likely: <|L|> 0.431 over 1320 acentric pairs (untwinned 0.500, "
            "perfect twin 0.375); <I^2>/<I>^2 1.715 (untwinned 2.00, perfect twin 1.50)\n"
            "\n"
            "Twin laws from the cell 8 8 14 90 90 90 (--cell), lattice twofolds within 3.00 "
            "degrees: 3\n"
            // The law column as wide as the widest law. The headings of pairs to N(|H|) stand
            // one place right of their figures, as the README shows them.
            "  Law (reference to twin indices)                                   element     "
            "obliquity  type                 pairs  H-test  Britton  N(|H|)\n"
            "  0 1 0 1 0 0 0 0 -1                                                2 [1 1 0]       "
            "0.000  merohedral            640   0.301    0.297   0.305\n"
            "  0.5000 0.5000 0.0000 1.5000 -0.5000 0.0000 0.0000 0.0000 -1.0000  2 [3 1 0]       "
            "1.234  pseudo-merohedral      25   0.050        -   0.200  estimates disagree\n"
            "Twin fractions from the pairs (h, Th) both measured; each assumes that law is the "
            "only one.\n"
            "H-test: from <|H|> of the stronger half of the pairs; N(|H|): its cumulative "
            "distribution fitted (Yeates 1997).\n"
            "Estimates that disagree by more than 0.10: the pairs do not follow one twin of two "
            "domains (another law at work, or noise).\n");
}

TEST(TwinningTestsText, Hklf5ComponentsWithoutACell) {
  // Component 1 tested without a cell (no moments, no resolution), 2 and 3 too small, the
  // overlap groups of 1 untested; a law of the file with its fraction from the groups.
  Twinning_tests tests;
  // The flag changes the meaning of the sets: they are now single reflections or overlap groups of
  // a component, and the headings have to say which.
  tests.hklf5 = true;
  Data_set_tests first;
  first.component = 1;
  first.lines = 900;
  first.unique = 410;
  // A count above zero adds the clause on absent lines; the HKLF 4 set above leaves it at its
  // default and has no such clause.
  first.absent_lines = 6;
  first.tested = true;
  // The reason takes the place of the line on the resolution used, and the two rows of moments
  // keep their reference values with dashes for the figures.
  first.tests.moments_missing = Figure_gap::no_cell;
  first.tests.acentric.reflections = 400;
  first.tests.acentric.pairs = 180;
  first.tests.acentric.mean_abs_l = Twin_figure::of(0.49);
  first.tests.acentric.mean_l2 = Twin_figure::of(0.33);
  first.tests.mean_i_over_sigma = 15.0;
  first.tests.used_mean_i_over_sigma = 15.0;
  // The verdict line goes by the call alone, as tests.verdict is not set here. The second moment
  // is missing from the call too, so the sentence ends after <|L|>.
  first.tests.call.verdict = Twin_verdict::untwinned;
  first.tests.call.pairs = 180;
  first.tests.call.mean_abs_l = Twin_figure::of(0.49);
  tests.sets.push_back(first);
  // The first pair spells out its type so that the braces of the second can be converted to it.
  for (const auto& [component, unique] : {std::pair<uint32_t, std::size_t>{2, 40}, {3, 12}}) {
    Data_set_tests small;
    small.component = component;
    small.unique = unique;
    // This reason is not printed. Small sets of single reflections are gathered in one line that
    // names each component with its number of unique reflections.
    small.why_not = "too few reflections";
    tests.sets.push_back(small);
  }
  Data_set_tests groups;
  groups.component = 1;
  // This flag keeps the set out of the line for small components: it gets a paragraph of its own,
  // where its why_not is printed after "Not tested". Without it the entry would count as another
  // set of single reflections of component 1.
  groups.overlap_groups = true;
  groups.lines = 60;
  groups.unique = 55;
  groups.why_not = "55 unique reflections, fewer than 100";
  tests.sets.push_back(groups);
  // The estimates 0.21 and 0.5 are 0.29 apart, so this table gives the same remark as the table of
  // the cell laws. The laws from the cell are left unset, which is what makes the last section ask
  // for a cell.
  tests.file_law_fractions.push_back(
      {2, Index_matrix{0, 1, 0, 1, 0, 0, 0, 0, -1}, law_estimates(0.21, 0.5, std::nullopt, 48)});
  EXPECT_EQ(twinning_tests_text(tests, context),
            "Centric reflections and epsilon from the point group 4 (-p)\n"
            "\n"
            "Intensity statistics of the 900 single reflections of component 1, merged under "
            "4/m: 410 unique reflections; 6 systematically absent lines left out\n"
            "Moments not formed: no cell: the moments need intensities normalised by resolution\n"
            "                 acentric  untwinned  perfect twin    centric  untwinned  perfect "
            "twin\n"
            "  reflections         400                                   0\n"
            "  L-test pairs        180                                   0\n"
            "  <|L|>             0.490      0.500         0.375          -      0.637         "
            "0.500\n"
            "  <L^2>             0.330      0.333         0.200          -      0.500         "
            "0.333\n"
            "  <I^2>/<I>^2           -      2.000         1.500          -      3.000         "
            "2.000\n"
            "  <|E^2-1|>             -      0.736         0.541          -      0.968         "
            "0.736\n"
            "L-test pairs: those whose summed intensity has I/sigma 3 or more (0 weaker pairs left "
            "out); <I^2>/<I>^2 corrected for the sigmas; mean I/sigma 15.00 (15.00 within the "
            "resolution used)\n"
            "Verdict: consistent with an untwinned crystal: <|L|> 0.490 over 180 acentric pairs "
            "(untwinned 0.500, perfect twin 0.375)\n"
            "\n"
            "Intensity statistics of the 60 overlap groups with a line of component 1, each at "
            "that line's indices with the group's intensity (the twinned intensities, as in HKLF "
            "4), merged under 4/m: 55 unique reflections\n"
            "Not tested: 55 unique reflections, fewer than 100\n"
            "Too few single reflections for intensity statistics (100 unique needed): component "
            "2: 40, component 3: 12\n"
            "\n"
            "Twin fractions of the file's laws, from the pairs of overlap groups at h and Th "
            "(indices of component 1), whose intensities are J(h) and J(Th):\n"
            "  Component  Law                     pairs  H-test  Britton  N(|H|)\n"
            "  2          0 1 0 1 0 0 0 0 -1        48   0.210    0.500       -  estimates "
            "disagree\n"
            "\n"
            "Twin laws from the cell: no cell (give --cell or --ins)\n");
}

TEST(TwinningTestsText, TheLawsSection) {
  // What follows the heading of the laws from the cell, by what the search and the tests gave.
  const std::string heading =
      "Twin laws from the cell 8 8 14 90 90 90 (--cell), lattice twofolds within 3.00 degrees: ";
  Cell_law centric_law = twofold_110();
  // There is one estimate only, so nothing can disagree, and both missing ones print as dashes.
  // The flag set next adds the closing note on centric pairs.
  Law_fraction centric_pairs = law_estimates(0.12, std::nullopt, std::nullopt, 30);
  centric_pairs.centric = true;
  // A row holds what the search and the tests would have left behind: an error, the laws, whether
  // the set was tested, the fractions and the number of twofolds.
  struct Case {
    const char* name;
    std::string error;
    std::vector<Cell_law> laws;
    bool tested;
    std::vector<Law_fraction> fractions;
    std::size_t twofolds;
    std::string expected;  // after the heading
  };
  // An error replaces the table by its message. Twofolds without laws mean that the point group
  // holds them already, hence 2 beside "None". An untested set still lists its law, with dashes
  // for the estimates and without the notes that explain them.
  const Case cases[] = {
      {"search failed",
       "the cell's angles do not close",
       {},
       true,
       {},
       0,
       "0\nNo laws: the cell's angles do not close\n"},
      {"zero laws",
       "",
       {},
       true,
       {},
       2,
       "2\nNone: every rotation of the lattice is an operation of the point group.\n"},
      {"set not tested",
       "",
       {twofold_110()},
       false,
       {},
       1,
       "1\n  Law (reference to twin indices)     element     obliquity  type                 "
       "pairs  H-test  Britton  N(|H|)\n"
       "  0 1 0 1 0 0 0 0 -1                  2 [1 1 0]       0.000  merohedral              "
       "-       -        -       -\n"},
      {"centric pairs",
       "",
       {centric_law},
       true,
       {centric_pairs},
       1,
       "1\n  Law (reference to twin indices)     element     obliquity  type                 "
       "pairs  H-test  Britton  N(|H|)\n"
       "  0 1 0 1 0 0 0 0 -1                  2 [1 1 0]       0.000  merohedral             "
       "30   0.120        -       -\n"
       "Twin fractions from the pairs (h, Th) both measured; each assumes that law is the only "
       "one.\n"
       "H-test: from <|H|> of the stronger half of the pairs; N(|H|): its cumulative "
       "distribution fitted (Yeates 1997).\n"
       "Centric pairs: H-test in its centric form, no Britton estimate (its plot is straight for "
       "acentric pairs only).\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Twinning_tests tests;
    // The HKLF 4 set gives the text above the heading, which is not compared here; just the tested
    // flag and the fractions change with the row.
    Data_set_tests set = hklf4_set();
    set.tested = c.tested;
    set.fractions = c.fractions;
    tests.sets.push_back(set);
    tests.laws = Cell_laws{};
    tests.laws->error = c.error;
    tests.laws->laws = c.laws;
    tests.laws->twofolds = c.twofolds;
    const std::string text = twinning_tests_text(tests, context);
    const std::size_t at = text.find(heading);
    // This has to be an ASSERT: adding the heading's length to npos would wrap round to a small
    // offset, and the comparison below would then look at an unrelated part of the text.
    ASSERT_NE(at, std::string::npos) << text;
    // The rest is compared to its very end, so anything printed after the section fails as well.
    EXPECT_EQ(text.substr(at + heading.size()), c.expected);
  }
}

TEST(TwinningTestsText, ShellsLeftOutAndNoSingleReflection) {
  Twinning_tests tests;
  tests.sets.push_back(hklf4_set());
  // The HKLF 4 set has 10 shells with none dropped, and its full text above lacks the parenthesis.
  // One dropped shell must bring in "1 of 10".
  tests.sets[0].tests.shells_dropped = 1;
  EXPECT_NE(twinning_tests_text(tests, context)
                .find("Resolution used: 7.25 to 0.70 A (1 of 10 shells at high resolution left "
                      "out: mean I/sigma below 3); each I normalised"),
            std::string::npos);
  // HKLF 5 data with an empty list of sets stand for a file in which all lines are in overlap
  // groups. The text has to say so, and the section on the laws still follows.
  Twinning_tests groups_only;
  groups_only.hklf5 = true;
  EXPECT_EQ(twinning_tests_text(groups_only, context),
            "Centric reflections and epsilon from the point group 4 (-p)\n"
            "No intensity statistics: every line belongs to an overlap group, no single "
            "reflection.\n"
            "\n"
            "Twin laws from the cell: no cell (give --cell or --ins)\n");
}

TEST(TwinningTestsText, FractionsOnTheSinglesOfAComponent) {
  // HKLF 5: the laws' fractions come from the set they were estimated on, which the text names.
  Twinning_tests tests;
  tests.hklf5 = true;
  Data_set_tests small = hklf4_set();
  small.component = 1;
  // Untested with 30 unique reflections, this component belongs in the line of the small ones. It
  // still carries the figures of the HKLF 4 set, which must not be used.
  small.tested = false;
  small.unique = 30;
  Data_set_tests second = hklf4_set();
  second.component = 2;
  second.fractions = {law_estimates(0.301, 0.297, 0.3049, 640)};
  tests.sets = {small, second};
  // An index into the sets, counted from 0, not a component number: 1 is the second set, which is
  // component 2. With component numbers 1 and 2 in the list, a mix-up of the two would name the
  // wrong component.
  tests.law_set = 1;
  tests.laws = Cell_laws{};
  tests.laws->twofolds = 1;
  tests.laws->laws.push_back(twofold_110());
  const std::string text = twinning_tests_text(tests, context);
  // The search starts in the row of the law and runs into the note below it, so the estimates and
  // the component they are credited to are checked together.
  EXPECT_NE(text.find("merohedral            640   0.301    0.297   0.305\n"
                      "Twin fractions from the pairs (h, Th) both measured among the single "
                      "reflections of component 2; each assumes that law is the only one.\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("(100 unique needed): component 1: 30\n"), std::string::npos) << text;
}

TEST(TwinningTestsText, NamesOfTheLawsAndSets) {
  // The order of the element comes from the angle, 360 / 120 = 3, and the integral flag gives the
  // law without decimals.
  Cell_law threefold;
  threefold.law = {0, 0, 1, 0, 1, 0, -1, 0, -1};
  threefold.integral = true;
  threefold.integer_law = {0, 0, 1, 0, 1, 0, -1, 0, -1};
  threefold.axis = {0, 1, 0};
  threefold.angle_degrees = 120;
  EXPECT_EQ(cell_law_text(threefold), "0 0 1 0 1 0 -1 0 -1");
  EXPECT_EQ(cell_law_element_text(threefold), "3 [0 1 0]");
  // A law of fractions with a zero that rounds from below: no minus sign.
  Cell_law fractional;
  // To four decimals -0.00001 would print as -0.0000, so the sign has to be removed after
  // rounding. No angle is set for this law, and the default gives the element as 2.
  fractional.law = {0.5, -0.00001, 0, 1.5, -0.5, 0, 0, 0, -1};
  fractional.axis = {3, 1, 0};
  EXPECT_EQ(cell_law_text(fractional),
            "0.5000 0.0000 0.0000 1.5000 -0.5000 0.0000 0.0000 0.0000 -1.0000");
  EXPECT_EQ(cell_law_element_text(fractional), "2 [3 1 0]");
  // One set is changed step by step. Without a component it stands for all lines; a component
  // number makes it single reflections, and the overlap flag then takes precedence over that name.
  Data_set_tests set;
  EXPECT_EQ(tested_set_name(set), "all lines");
  set.component = 2;
  EXPECT_EQ(tested_set_name(set), "single reflections of component 2");
  set.overlap_groups = true;
  EXPECT_EQ(tested_set_name(set), "overlap groups at the indices of component 2");
}

}  // namespace
