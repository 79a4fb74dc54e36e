// The texts of the twin-law search against a model on hand-made results of the core: the table
// of the laws, the best law with its figures, the verdict, the lines to paste and the command
// that writes the HKLF 5 file, a second law; the words of a law's elements and the lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/model_search_report.h"

namespace {

// Lengths a, b, c, then the angles. Beta is 101.5, which agrees with the obliquity of 11.5 given
// to the twofold law below: the angle between a and a* is beta less 90.
const Unit_cell cell{7.5, 8.25, 9.0, 90.0, 101.5, 90.0};

// The report divides chi2 by used less parameters: 8000/(2200 - 1) prints as 3.64 and 600/(2200 -
// 2) as 0.27.
Fraction_fit fit(double r1, double wr2, double chi2, std::size_t used, std::size_t parameters) {
  Fraction_fit f;
  f.ok = true;
  f.r1 = r1;
  f.wr2 = wr2;
  f.chi2 = chi2;
  f.used = used;
  f.parameters = parameters;
  return f;
}

// The twofold about the direct axis [1 0 0] of a monoclinic cell with beta near 90: a
// pseudo-merohedral law of integers.
Model_law twofold_a() {
  // The nine elements are stored row by row, as the report prints them in three lines.
  Model_law law;
  law.law = {1, 0, 0, 0, -1, 0, 0, 0, -1};
  law.origin = Law_origin::direct_axis;
  law.lattice_axis = {1, 0, 0};
  law.kind = Law_kind::pseudo_merohedral;
  // This flag decides what there is to paste: a law of integers can go into a TWIN instruction,
  // while one of fractions needs an HKLF 5 file.
  law.integral = true;
  law.rotation.axis_direct = {1, 0, 0};
  law.rotation.axis_reciprocal = {0.9798, 0, 0.2};
  law.rotation.angle = 180.0;
  law.obliquity = 11.5;
  law.score = 0.0012;
  law.worst_explained = 48;
  law.overlap_radius = 0.02;
  law.overlapped = 2100;
  law.partners_missing = 3;
  law.before = fit(0.2, 0.45, 8000, 2200, 1);
  law.after = fit(0.05, 0.12, 600, 2200, 2);
  law.basf = 0.2831;
  // The uncertainty sets how many digits of BASF are shown: 0.0023 gives 0.283(2), while the
  // 0.0012 of the threefold starts with 1 and keeps two digits, 0.0021(12).
  law.basf_su = 0.0023;
  // The ratio is wR2 before over wR2 after, 0.45/0.12 = 3.75. It is stored here, not computed, so
  // it has to be changed together with the two fits.
  law.ratio = 3.75;
  law.ratio_needed = 1.0012;
  law.significant = true;
  return law;
}

// A threefold about a reciprocal direction, not of integers.
Model_law threefold() {
  // Kind, integral and significant are not set, so the defaults count: the report calls this law
  // non-merohedral and not significant, and treats it as one of fractions.
  Model_law law;
  law.law = {0.5, -0.33333, 0, 1.5, 0.5, 0, 0, 0, 1};
  law.origin = Law_origin::reciprocal_axis;
  // An axis in reciprocal space is written with a star, (0 0 1)*, one in direct space in square
  // brackets.
  law.lattice_axis = {0, 0, 1};
  law.rotation.angle = 120.0;
  law.score = 0.0123;
  law.worst_explained = 5;
  law.overlap_radius = 0.035;
  law.before = fit(0.2, 0.45, 8000, 2200, 1);
  law.after = fit(0.199, 0.4499, 7990, 2200, 2);
  law.basf = 0.0021;
  law.basf_su = 0.0012;
  return law;
}

// The first law is the one reported as best, so the order matters. The result has its own
// significant flag beside those of the laws, and the two must be kept in step by hand.
Model_search_result result() {
  Model_search_result r;
  r.reflections = 2200;
  r.unique_reflections = 1100;
  r.candidates = 812;
  r.untwinned = fit(0.2, 0.45, 8000, 2200, 1);
  r.laws = {twofold_a(), threefold()};
  r.significant = true;
  return r;
}

// This object is shared by the tests, so one that needs another setting changes a copy.
const Model_search_context context{"model.cif and data.hkl", "data.hkl", true, ""};

TEST(ModelSearchText, ALawOfIntegersOnHklf4Data) {
  // The table's element column gives the angle for the threefold, 120, but none for the twofold.
  // The lines to paste carry BASF with four decimals, without the uncertainty.
  EXPECT_EQ(model_search_text(result(), context, cell),
            "Twin-law search against the model of model.cif and data.hkl\n"
            "2200 reflections (1100 unique); untwinned fit: R1(F^2) 0.2000, wR2(F^2) 0.4500\n"
            "812 candidate laws scored on the worst-fitting reflections; 2 fitted by least "
            "squares\n"
            "\n"
            " #  element        kind               score  worst  r      BASF         R1 before  "
            "after   wR2 before  after   significant\n"
            " 1  [1 0 0]        pseudo-merohedral  0.0012     48  0.020  0.283(2)     0.2000     "
            "0.0500  0.4500      0.1200  yes\n"
            " 2  (0 0 1)* 120   non-merohedral     0.0123      5  0.035  0.0021(12)   0.2000     "
            "0.1990  0.4500      0.4499  no\n"
            "\n"
            "Best law: twofold about the direct axis [1 0 0] (pseudo-merohedral)\n"
            "      1.0000   0.0000   0.0000\n"
            "      0.0000  -1.0000   0.0000\n"
            "      0.0000   0.0000  -1.0000\n"
            "  axis: direct [1.0000 0.0000 0.0000], reciprocal (0.9798 0.0000 0.2000)*, angle "
            "180.00 degrees, obliquity 11.50 degrees\n"
            "  geometric score 0.0012 1/A; explains 48 of the worst reflections\n"
            "  overlap radius 0.020 1/A: 2100 reflections with a partner, 3 left out (partner not "
            "in the model)\n"
            "  BASF 0.283(2); R1(F^2) 0.2000 -> 0.0500, wR2(F^2) 0.4500 -> 0.1200, chi^2/dof 3.64 "
            "-> 0.27\n"
            "  R-ratio 3.7500, needed 1.0012 (Hamilton, 1 %): significant\n"
            "\n"
            "Verdict: a twin law improves the fit\n"
            "To paste into the instructions:\n"
            "  TWIN 1 0 0 0 -1 0 0 0 -1 2\n"
            "  BASF 0.2831\n");
}

TEST(ModelSearchText, ALawOfFractionsWithASecondLaw) {
  Model_search_result r = result();
  // The swap makes the threefold the best law, so the report has to take the path for laws of
  // fractions.
  std::swap(r.laws[0], r.laws[1]);
  // Without this the report would end at its verdict, with no lines to paste, as the weak result
  // in the next test shows.
  r.laws[0].significant = true;
  // An inflation set here adds the remark in brackets to the count of fitted laws; the first test
  // leaves it unset and has no such remark.
  r.chance_inflation = 2.5;
  Second_law second;
  second.law = twofold_a();
  second.two = fit(0.1, 0.2, 900, 2200, 2);
  second.three = fit(0.09, 0.18, 800, 2200, 3);
  // The three-component fit carries two fractions, and fraction_su pairs with them by position.
  // The ratio below is again a quotient of wR2, 0.2/0.18 = 1.1111.
  second.three.fractions = {0.3, 0.1};
  second.three.fraction_su = {0.01, 0.02};
  second.ratio = 1.1111;
  second.ratio_needed = 1.002;
  second.significant = true;
  r.second = second;
  const std::string text = model_search_text(r, context, cell);
  EXPECT_NE(text.find("2 fitted by least squares (wrong laws improve the fit 2.5 times more than "
                      "chance: the test is scaled by it)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Best law: 120-degree rotation about the reciprocal direction (0 0 1)* "
                      "(non-merohedral)\n"),
            std::string::npos)
      << text;
  // Not of integers: HKLF 5 and the command that writes the file, with the law's elements as
  // short as they go and the cell.
  EXPECT_NE(text.find("To paste into the instructions:\n"
                      "  HKLF 5\n"
                      "  BASF 0.0021\n"
                      "with an HKLF 5 file made by\n"
                      "  dravelkorn edit data.hkl --rename 0:1 --add-twin \"1:0.5 -0.3333 0 1.5 "
                      "0.5 0 0 0 1\" --overlap 0.035 --cell 7.5000 8.2500 9.0000 90.000 101.500 "
                      "90.000 -o twin5.hkl\n"),
            std::string::npos)
      << text;
  // A standard uncertainty takes two digits where its first is 1: 0.300(10), but 0.10(2).
  EXPECT_NE(text.find("\nSecond law with the best held: twofold about the direct axis [1 0 0] "
                      "(pseudo-merohedral)\n"
                      "      1.0000   0.0000   0.0000\n"
                      "      0.0000  -1.0000   0.0000\n"
                      "      0.0000   0.0000  -1.0000\n"
                      "  fractions 0.300(10) and 0.10(2); wR2(F^2) 0.2000 -> 0.1800, R-ratio "
                      "1.1111, needed 1.0020: significant\n"),
            std::string::npos)
      << text;
  // The file written already: named instead of the command.
  Model_search_context written = context;
  written.written = "twin5.hkl";
  EXPECT_NE(
      model_search_text(r, written, cell).find("  BASF 0.0021\nwith the HKLF 5 file twin5.hkl\n"),
      std::string::npos);
}

TEST(ModelSearchText, NoSearchNoLawNothingSignificant) {
  // With an error set, the text is the heading and the reason, with no table or verdict.
  Model_search_result failed;
  failed.error = "the model has no atoms";
  EXPECT_EQ(model_search_text(failed, context, cell),
            "Twin-law search against the model of model.cif and data.hkl\n"
            "No search: the model has no atoms\n");
  EXPECT_EQ(model_verdict(failed), "no search");

  Model_search_result none = result();
  // The search itself succeeded, so the table's heading still appears, followed by "No candidate
  // law."
  none.laws.clear();
  none.significant = false;
  // The table's heading, no row, and the line that says so.
  const std::string empty = model_search_text(none, context, cell);
  const std::string end = "significant\n\nNo candidate law.\n";
  // Checked first, because the subtraction below is unsigned: a shorter text would wrap round to a
  // huge position and substr would throw.
  ASSERT_GE(empty.size(), end.size());
  EXPECT_EQ(empty.substr(empty.size() - end.size()), end);

  Model_search_result weak = result();
  // Both flags are cleared, as the text shows each of them: the law's in its R-ratio line, the
  // result's in the verdict.
  weak.laws[0].significant = false;
  weak.significant = false;
  const std::string text = model_search_text(weak, context, cell);
  EXPECT_NE(text.find(": not significant\n\nVerdict: no law improves the fit\n"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("To paste"), std::string::npos);
  EXPECT_EQ(model_verdict(weak), "no law improves the fit");
  EXPECT_EQ(model_verdict(result()), "a twin law improves the fit");
}

// Elements are rounded to four decimals and lose their trailing zeros, but 10 keeps its own. A
// value that rounds to zero prints as "0", without a minus sign: -0.00001 is the case for that.
TEST(ModelSearchText, ElementsAndLines) {
  const struct {
    double value;
    const char* text;
  } elements[] = {{1.0, "1"},      {-1.0, "-1"},   {10.0, "10"},
                  {0.5, "0.5"},    {-1.5, "-1.5"}, {0.33333, "0.3333"},
                  {-0.00001, "0"}, {0.00004, "0"}, {0.12345, "0.1235"}};
  for (const auto& e : elements) EXPECT_EQ(law_element(e.value), e.text) << e.value;

  const Model_law integral = twofold_a();
  // The flag tells whether TWIN may be used at all. The 2 after the nine elements is the number of
  // twin components.
  EXPECT_EQ(shelx_lines(integral, true),
            (std::vector<std::string>{"TWIN 1 0 0 0 -1 0 0 0 -1 2", "BASF 0.2831"}));
  // HKLF 5 data, or a law of fractions: the file carries the law.
  EXPECT_EQ(shelx_lines(integral, false), (std::vector<std::string>{"HKLF 5", "BASF 0.2831"}));
  // Even where TWIN is allowed, a law of fractions falls back to HKLF 5. The command checked below
  // first renames label 0 to 1, since the law is then added to component 1.
  EXPECT_EQ(shelx_lines(threefold(), true), (std::vector<std::string>{"HKLF 5", "BASF 0.0021"}));
  // Without a data file the command names a placeholder.
  EXPECT_EQ(edit_command(threefold(), Model_search_context{"model.fcf", "", true, ""}, cell)
                .rfind("dravelkorn edit DATA.hkl --rename 0:1", 0),
            0u);
}

}  // namespace
