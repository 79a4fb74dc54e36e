// The twin analysis as text on hand-made results of the core: a fitted integer law with the
// groups it does not reproduce, a component without a law, a law of simple fractions, a law
// given to check with each verdict, the starting fractions and the lines for refinement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/twin_analysis_report.h"

namespace {

// Takes reference indices (h, k, l) to (k, h, -l), so (2, 3, 1) goes to (3, 2, -1). Applied twice
// it gives the identity, which is why the given-law tests below expect a distance from a twofold
// of 0.0000.
const Real_matrix twofold{0, 1, 0, 1, 0, 0, 0, 0, -1};

// The reference is its own yardstick, so its ratio is 1 and no quartiles or pairs are set; the
// table leaves those columns blank. A fraction of 0.0 stands for "none formed" and keeps
// has_fraction false, as the refinement-line cases need.
Fraction_estimate reference_estimate(uint32_t component, double fraction) {
  Fraction_estimate f;
  f.component = component;
  f.estimated = true;
  f.ratio = 1.0;
  f.has_fraction = fraction > 0.0;
  f.fraction = fraction;
  return f;
}

// Nothing is derived here: ratio, quartiles, fraction and the spread flag are passed
// independently, so the caller must keep them consistent. The text prints upper minus lower as
// IQR, and wide belongs with an IQR above half the ratio: 0.9 - 0.5 = 0.4 against 0.6667 / 2 =
// 0.3333 is wide.
Fraction_estimate estimate(uint32_t component, double ratio, double lower, double upper,
                           std::size_t pairs, double fraction, bool wide) {
  Fraction_estimate f;
  f.component = component;
  f.estimated = true;
  f.ratio = ratio;
  f.lower_quartile = lower;
  f.upper_quartile = upper;
  f.pairs = pairs;
  f.wide_spread = wide;
  f.has_fraction = true;
  f.fraction = fraction;
  return f;
}

// Components 1 to 3 in point group 1: 2 by the twofold along [1 1 0], which leaves two of
// its 30 groups unreproduced; 3 shares too few groups for a law and has no strong singles.
Twin_analysis three_components() {
  Twin_analysis a;
  a.point_group = 1;
  a.reference = 1;
  // The 30 groups shared by component 2 and the 3 shared by component 3; the total is a field of
  // its own and must be changed along with them.
  a.group_count = 33;
  a.single_count = 512;
  a.components = {1, 2, 3};
  Component_law second;
  second.component = 2;
  second.shared_groups = 30;
  // A reference into second, so every field has to be filled before push_back copies the component
  // into the list.
  Law_fit& fit = second.fit;
  fit.fitted = true;
  fit.law = twofold;
  fit.fitted_law = twofold;
  fit.determinant = -1.0;
  // More digits than the report shows, to pin the rounding to four decimals (0.0123).
  fit.rms_residual = 0.01234;
  // This flag brings out the integer forms of the law, both in the component's block and in the
  // lines for refinement; integer_law supplies their numbers.
  fit.integral = true;
  fit.integer_law = {0, 1, 0, 1, 0, 0, 0, 0, -1};
  fit.groups_used = 28;
  fit.check.groups = 30;
  fit.check.reproduced = 28;
  fit.check.other_setting = 0;
  fit.check.unreproduced = {{1, {3, 2, -1}}, {2, {-4, 1, 0}}};
  a.laws.push_back(second);
  Component_law third;
  third.component = 3;
  third.shared_groups = 3;
  third.fit.refusal = "3 groups, fewer than the 6 a fit needs";
  a.laws.push_back(third);
  // Each group holds the reference indices, those of component 2, and the line numbers of both.
  // Three of the 30 groups are enough, because the counts come from the check and only positions 1
  // and 2 are looked up. Reordering these rows would change the lines reported as not reproduced.
  a.data.shared[2] = {{{1, 0, 0}, {0, 1, 0}, 11, 12},
                      {{2, 3, 1}, {3, 2, 1}, 17, 18},
                      {{1, -4, 0}, {4, 1, 0}, 40, 41}};
  // Only the label is set. Without an estimate the table gives words in place of figures, and the
  // BASF line is withheld for all components.
  Fraction_estimate none;
  none.component = 3;
  // The fractions follow from the ratios of the components with an estimate: 1 / (1 + 0.6667) =
  // 0.6 and 0.6667 / 1.6667 = 0.4.
  a.fractions = {reference_estimate(1, 0.6), estimate(2, 0.6667, 0.5, 0.9, 40, 0.4, true), none};
  return a;
}

// The whole text is compared, so any change of wording, spacing or order of sections has to be
// made here too. Component 3 shows how a refusal takes the place of the law's block.
TEST(TwinAnalysisText, IntegerLawAndAComponentWithoutOne) {
  EXPECT_EQ(twin_analysis_text(three_components(), "twin5.hkl"),
            "Twin analysis of twin5.hkl, point group 1\n"
            "Overlap groups: 33; single reflections: 512\n"
            "Reference component: 1 (the smallest component in overlap groups)\n"
            "\n"
            "Component 2: 30 groups shared with component 1\n"
            "  Twin law (reference indices to component 2), fitted to 28 groups:\n"
            "      0.0000   1.0000   0.0000\n"
            "      1.0000   0.0000   0.0000\n"
            "      0.0000   0.0000  -1.0000\n"
            "  Determinant -1.0000, RMS residual 0.0123 (index units)\n"
            "  Integer law (merohedral or pseudo-merohedral twin), as typed at A: 0 1 0 1 0 0 0 0 "
            "-1\n"
            "  Reproduces 28 of 30 groups; 0 of them in another equivalent setting\n"
            "  Not reproduced (line numbers in the file):\n"
            "    line 18: 3 2 1 (component 2) with line 17: 2 3 1 (component 1); the law gives 3 2 "
            "-1\n"
            "    line 41: 4 1 0 (component 2) with line 40: 1 -4 0 (component 1); the law gives -4 "
            "1 0\n"
            "\n"
            "Component 3: 3 groups shared with component 1; no law: 3 groups, fewer than the 6 a "
            "fit needs\n"
            "\n"
            "Groups may give a component's indices as a symmetry equivalent (for instance the\n"
            "Friedel opposite): with -p POINT_GROUP each group may take any equivalent setting.\n"
            "\n"
            "Twin fractions: starting values for refinement, not refined values.\n"
            "From reflections measured alone in component 1 and alone in component n (same\n"
            "canonical indices under 1), I/sigma above 3 in both; k_n/k_1 is the median ratio.\n"
            "  Component   k_n/k_1       IQR    pairs   fraction\n"
            "          1    1.0000                        0.6000\n"
            "          2    0.6667    0.4000       40     0.4000  wide spread\n"
            "          3   no pair of strong single reflections\n"
            "The fractions are normalised over the components with an estimate.\n"
            "Wide spread: the interquartile range exceeds half the median ratio; the singles\n"
            "disagree more than counting noise would make them, and the start is rough.\n"
            "\n"
            "For refinement (laws row by row, reference indices to component n; the starting\n"
            "fractions of components 2..n):\n"
            "  Law 2: 0.0000 1.0000 0.0000 1.0000 0.0000 0.0000 0.0000 0.0000 -1.0000\n"
            "  Law 2 as integers: 0 1 0 1 0 0 0 0 -1\n"
            "  No fraction line: component 3 has no estimate.\n");
}

TEST(TwinAnalysisText, NoOverlapGroups) {
  // Singles only: no law is reported, and no lines for refinement; the fractions are still
  // taken against the smallest label.
  Twin_analysis a;
  // The point group is a number in the program's own list, not a symbol: 2 is printed as -1, and
  // further down 5 as 2/m and 11 as 4/m.
  a.point_group = 2;
  a.single_count = 2400;
  a.components = {1, 2};
  Component_law second;
  second.component = 2;
  // Set but not expected in the text: without overlap groups a single sentence replaces the blocks
  // of the components.
  second.fit.refusal = "the file has no overlap groups";
  a.laws.push_back(second);
  // 0.3 / 0.7 = 0.4286, and the IQR of 0.05 is well below half of that, so the row carries no
  // remark on the spread.
  a.fractions = {reference_estimate(1, 0.7), estimate(2, 0.4286, 0.4, 0.45, 300, 0.3, false)};
  EXPECT_EQ(twin_analysis_text(a, "singles.hkl"),
            "Twin analysis of singles.hkl, point group -1\n"
            "Overlap groups: 0; single reflections: 2400\n"
            "No overlap group holds a component of 1 or more: the file shows no twin law.\n"
            "\n"
            "Twin fractions: starting values for refinement, not refined values.\n"
            "From reflections measured alone in component 1 and alone in component n (same\n"
            "canonical indices under -1), I/sigma above 3 in both; k_n/k_1 is the median ratio.\n"
            "  Component   k_n/k_1       IQR    pairs   fraction\n"
            "          1    1.0000                        0.7000\n"
            "          2    0.4286    0.0500      300     0.3000\n");
}

TEST(TwinAnalysisText, LawOfSimpleFractionsAndTheOneRefused) {
  Twin_analysis a = three_components();
  a.point_group = 5;
  // Component 3 goes from both lists; its missing estimate would otherwise suppress the BASF line
  // checked at the end.
  a.laws.pop_back();
  a.fractions.pop_back();
  Component_law& law = a.laws[0];
  Law_fit& fit = law.fit;
  fit.simplified = true;
  fit.integral = false;
  // Integer images arise only when h + l is even: (1, 0, 1) goes to (1, 0, 1), but (1, 0, 0) to
  // (0.5, 0, 1.5). That is why only some single reflections can test such a law. Its square is the
  // identity, hence the distance 0.0000, while the fitted law has its own stored distance.
  fit.law = {0.5, 0, 0.5, 0, -1, 0, 1.5, 0, -0.5};
  fit.fitted_law = {0.50012, 0, 0.49987, 0.0001, -1, 0, 1.50021, 0, -0.49991};
  fit.fitted_check.reproduced = 27;
  // In order: singles examined, those with integer images, those of them too far from the fitted
  // law's image, the largest distance of a reproduced group, and whether the singles contradict
  // the law.
  fit.singles = {400, 12, 1, 0.0421, false};
  fit.check.unreproduced.clear();
  fit.check.other_setting = 5;
  law.fitted_twofold_distance = 0.00043;
  law.point_group_operation = true;
  fit.simple_refused = true;
  fit.refused.law = {0.5, 0, 0.5, 0, -1, 0, 1.5, 0, -0.25};
  fit.refused.check.reproduced = 28;
  fit.refused.singles = {400, 80, 35, 0.0421, true};
  const std::string text = twin_analysis_text(a, "twin5.hkl");
  // One unbroken piece from the component's heading to the fractions, so it also shows that
  // nothing else stands between, such as the hint on equivalent settings that point group 1 gets.
  const std::string expected =
      "Component 2: 30 groups shared with component 1\n"
      "  Twin law of simple fractions (reference indices to component 2), reproducing 28 "
      "groups:\n"
      "      0.5000   0.0000   0.5000\n"
      "      0.0000  -1.0000   0.0000\n"
      "      1.5000   0.0000  -0.5000\n"
      "  Fitted law: 0.5001 0.0000 0.4999 0.0001 -1.0000 0.0000 1.5002 0.0000 -0.4999; "
      "reproduces 27 groups\n"
      "  12 of 400 single reflections of component 1 fall exactly on integer indices under it;\n"
      "  1 of them lie farther from the fitted law's image than any reproduced group (0.0421)\n"
      "  Determinant -1.0000, RMS residual 0.0123 (index units)\n"
      "  Not an integer matrix (non-merohedral twin): indices rounded per line\n"
      "  Distance from a twofold (largest element of |M M - I|): 0.0000, of the fitted law "
      "0.0004\n"
      "  This law is an operation of point group 2/m: it maps every reflection onto an\n"
      "  equivalent, which merging joins; it is not a twin law under 2/m.\n"
      "  Reproduces 28 of 30 groups; 5 of them in another equivalent setting\n"
      "  Refused, the law of simple fractions 0.5000 0.0000 0.5000 0.0000 -1.0000 0.0000 1.5000 "
      "0.0000 -0.2500:\n"
      "  it reproduces 28 groups, but the single reflections contradict it:\n"
      "  80 of 400 single reflections of component 1 fall exactly on integer indices under it;\n"
      "  35 of them lie farther from the fitted law's image than any reproduced group (0.0421)\n"
      "\n"
      "Twin fractions:";
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  // No integer form: the law alone, and the fraction line.
  EXPECT_NE(text.find("fractions of components 2..n):\n"
                      "  Law 2: 0.5000 0.0000 0.5000 0.0000 -1.0000 0.0000 1.5000 0.0000 "
                      "-0.5000\n"
                      "  BASF 0.4000\n"),
            std::string::npos)
      << text;
  // integer_law still holds the numbers from three_components(), so this shows that the integral
  // flag alone decides whether the integer form is printed.
  EXPECT_EQ(text.find("as integers"), std::string::npos) << text;
}

// A law that fits, which the cases below alter one aspect at a time. The 30 groups split into 4
// invariant and 26 informative ones, and only the latter count for the share, 26 / 26 = 1. The
// share needed lies halfway from chance to all: (0.3 + 1) / 2 = 0.65.
Checked_law given_law() {
  Checked_law c;
  c.component = 2;
  c.law = twofold;
  c.check.groups = 30;
  c.check.reproduced = 30;
  c.verdict.groups = 30;
  // The twofold leaves (1, 1, 0) where it is, for example; such a group agrees with the law and
  // with no law alike.
  c.verdict.invariant = 4;
  c.verdict.informative = 26;
  c.verdict.reproduced = 26;
  c.verdict.share = 1.0;
  c.verdict.chance = 0.3;
  c.verdict.needed = 0.65;
  c.verdict.verdict = Law_fits::fits;
  return c;
}

TEST(TwinAnalysisText, VerdictsOnAGivenLaw) {
  const std::string invariant =
      "  Twin-invariant groups (the identity reproduces them too, no evidence): ";
  Checked_law fits = given_law();
  fits.has_fitted = true;
  fits.fitted_distance = 0.0012;
  Checked_law wrong = given_law();
  // Only the verdict's count changes; check.reproduced stays 30, so the line "Reproduces 30 of 30
  // groups" is the same in every case. 10 / 26 = 38.5 % falls short of the 65 % needed.
  wrong.verdict.reproduced = 10;
  wrong.verdict.share = 10.0 / 26.0;
  wrong.verdict.chance_from_fitted = true;
  wrong.verdict.verdict = Law_fits::does_not_fit;
  Checked_law contradicted = given_law();
  contradicted.verdict.verdict = Law_fits::does_not_fit;
  // A reason replaces the words on the share needed, which would make no sense here: all 26
  // informative groups are reproduced and the law still fails.
  contradicted.verdict.reason = "the single reflections contradict it";
  contradicted.singles_checked = true;
  contradicted.singles = {400, 80, 35, 0.0421, true};
  Checked_law chance = given_law();
  chance.verdict.chance = 0.95;
  // Halfway again, (0.95 + 1) / 2; the reason set below keeps it out of the text.
  chance.verdict.needed = 0.975;
  chance.verdict.verdict = Law_fits::cannot_tell;
  chance.verdict.reason = "the chance level lies above 90 %";
  // Singles checked, none on integer indices: no line of them.
  chance.singles_checked = true;
  chance.singles = {400, 0, 0, 0.0421, false};
  Checked_law no_evidence = given_law();
  no_evidence.verdict.invariant = 30;
  // With no informative group there is no share to state, so the text goes straight to the
  // verdict, although share and chance keep their values from given_law().
  no_evidence.verdict.informative = 0;
  no_evidence.verdict.reproduced = 0;
  no_evidence.verdict.verdict = Law_fits::cannot_tell;
  no_evidence.verdict.reason = "every group is twin-invariant";
  no_evidence.point_group_operation = true;
  const struct {
    const char* name;
    Checked_law law;
    std::string expected;  // from the line of twin-invariant groups
  } cases[] = {
      {"fits", fits,
       "4 of 30\n"
       "  Of the other 26 groups the law reproduces 26 (100.0 %); a law one element off\n"
       "  by 1/4 from it reproduces up to 30.0 % (the chance level)\n"
       "  Verdict: fits (65.0 % needed, halfway from chance to all)\n"
       "  Distance from a twofold (largest element of |M M - I|): 0.0000\n"
       "  Distance from the fitted law (largest element difference): 0.0012\n"},
      {"does not fit", wrong,
       "4 of 30\n"
       "  Of the other 26 groups the law reproduces 10 (38.5 %); a law one element off\n"
       "  by 1/4 from the fitted law reproduces up to 30.0 % (the chance level)\n"
       "  Verdict: does not fit (65.0 % needed, halfway from chance to all)\n"
       "  Distance from a twofold (largest element of |M M - I|): 0.0000\n"},
      {"contradicted by the singles", contradicted,
       "4 of 30\n"
       "  Of the other 26 groups the law reproduces 26 (100.0 %); a law one element off\n"
       "  by 1/4 from it reproduces up to 30.0 % (the chance level)\n"
       "  Verdict: does not fit (the single reflections contradict it)\n"
       "  Distance from a twofold (largest element of |M M - I|): 0.0000\n"},
      {"chance too high", chance,
       "4 of 30\n"
       "  Of the other 26 groups the law reproduces 26 (100.0 %); a law one element off\n"
       "  by 1/4 from it reproduces up to 95.0 % (the chance level)\n"
       "  Verdict: cannot tell (the chance level lies above 90 %)\n"
       "  Distance from a twofold (largest element of |M M - I|): 0.0000\n"},
      {"every group invariant", no_evidence,
       "30 of 30\n"
       "  Verdict: cannot tell (every group is twin-invariant)\n"
       "  Distance from a twofold (largest element of |M M - I|): 0.0000\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Twin_analysis a = three_components();
    a.point_group = 11;
    // Without fitted laws and fractions the block of the given law is the last of the text, which
    // lets the comparison below run to the end.
    a.laws.clear();
    a.fractions.clear();
    a.checks = {c.law};
    const std::string text = twin_analysis_text(a, "twin5.hkl");
    const std::string heading =
        "\nGiven law for component 2: 0.0000 1.0000 0.0000 1.0000 0.0000 0.0000 0.0000 0.0000 "
        "-1.0000\n";
    const std::size_t at = text.find(heading);
    // Has to stop the test here: substr with npos as its start would throw.
    ASSERT_NE(at, std::string::npos) << text;
    std::string before = heading;
    if (c.law.point_group_operation) {
      before +=
          "  This law is an operation of point group 4/m: it maps every reflection onto an\n"
          "  equivalent, which merging joins; it is not a twin law under 4/m.\n";
    }
    before += "  Reproduces 30 of 30 groups; 0 of them in another equivalent setting\n";
    // Counts the integer images rather than asking singles_checked, since the "chance too high"
    // case is checked but has none. The fixed figures 80, 400 and 35 are those of the contradicted
    // case, the only one to come this way.
    if (c.law.singles.on_integers > 0) {
      before +=
          "  80 of 400 single reflections of component 1 fall exactly on integer indices under "
          "it;\n  35 of them lie farther from the fitted law's image than any reproduced group "
          "(0.0421)\n";
    }
    EXPECT_EQ(text.substr(at), before + invariant + c.expected);
  }
}

// Exactly one of the line and the reason is filled in each case. The line leaves out the
// reference's own fraction: 0.4, 0.4 and 0.2 add up to 1, and only the last two are written.
TEST(RefinementLines, TheFractionLineOrWhyNone) {
  Fraction_estimate without;
  without.component = 2;
  const struct {
    const char* name;
    std::vector<Fraction_estimate> fractions;
    const char* line;
    const char* why;
  } cases[] = {
      {"reference alone", {reference_estimate(1, 0.0)}, "", "no component besides the reference"},
      {"no estimate",
       {reference_estimate(1, 0.0), without},
       "",
       "no component besides the reference has an estimate"},
      {"every one",
       {reference_estimate(1, 0.4), estimate(2, 1, 0.9, 1.1, 30, 0.4, false),
        estimate(3, 0.5, 0.4, 0.6, 20, 0.2, false)},
       "BASF 0.4000 0.2000",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Twin_analysis a = three_components();
    // Only the fractions are replaced, so the laws must come out the same whether or not a
    // fraction line can be formed.
    a.fractions = c.fractions;
    const Refinement_lines r = refinement_lines(a);
    EXPECT_EQ(r.fractions, c.line);
    EXPECT_EQ(r.no_fractions, c.why);
    // The fitted law of 2, with its integer form; 3 has none.
    ASSERT_EQ(r.laws.size(), 1u);
    EXPECT_EQ(r.laws[0].first, 2u);
    // Asserted before indexing, as for the laws above; an empty list would otherwise be read out
    // of bounds.
    ASSERT_EQ(r.integer_laws.size(), 1u);
    EXPECT_EQ(r.integer_laws[0].second, "0 1 0 1 0 0 0 0 -1");
  }
}

}  // namespace
