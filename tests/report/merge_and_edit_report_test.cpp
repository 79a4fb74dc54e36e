// The texts of the merge verb and of adding a twin component by a non-integer law, on hand-made
// results of the core: the error model, its bins, the blocks with undefined ratios, the outliers
// and the sets left as read; the criterion, the counts and the quantiles of the measure.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "report/hklf5_merge_report.h"
#include "report/overlap_twin_report.h"

namespace {

// Both quotients share one denominator, rint_intensities, and the sum of sigmas is fixed at 12.5.
// A block with 50 over 1000 therefore prints Rint 0.0500 and Rsigma 0.0125.
Merge_block block(int32_t label, int64_t in, int64_t absent, int64_t rejected, int64_t out,
                  double rint_deviations, double rint_intensities) {
  Merge_block b;
  b.label = label;
  b.in = in;
  b.absent = absent;
  b.rejected = rejected;
  b.out = out;
  b.rint_deviations = rint_deviations;
  b.rint_intensities = rint_intensities;
  b.rsigma_sigmas = 12.5;
  b.rsigma_intensities = rint_intensities;
  return b;
}

// The whole text is compared, so column widths, blank lines and the order of the sections are all
// fixed here. A change to the layout of the report has to be made in this string too.
TEST(Hklf5MergeText, FittedModelBlocksAndOutliers) {
  Hklf5_merge_result r;
  r.source = Error_model_source::fitted;
  r.model_fitted = true;
  r.model = {1.25f, 0.0315f};
  const float inf = std::numeric_limits<float>::infinity();
  // A bin holds its two edges, its count and the variance before and after the model. Each bin
  // starts where the last one ended, and the open ends print as -inf and inf.
  r.bins = {{-inf, 10.0f, 120, 2.5, 1.04},
            {10.0f, 250.5f, 4000, 1.75, 0.998},
            {250.5f, inf, 7, 9.0, 1.5}};
  // Component 2's repeated reflections sum to nothing: Rint and Rsigma 0/0.
  r.singles = {block(1, 1000, 12, 3, 400, 50.0, 1000.0), block(2, 40, 0, 0, 40, 0.0, 0.0)};
  // The groups' row is named "overlap groups", and its label 0 is not printed. Its quotients are
  // 4/160 = 0.0250 and 12.5/160 = 0.0781.
  r.groups = block(0, 300, 2, 1, 150, 4.0, 160.0);
  // Only the first value of each pair, the line number, reaches the text; the sign of the second
  // makes no difference to the list.
  r.rejected = {{17, 5.5f}, {230, -4.25f}, {2000, 4.5f}, {2001, 6.0f}};
  // A count of 1 takes the singular "1 set"; the next test has the plural with 3.
  r.unmerged_sets = 1;
  const Hklf5_merge_heading heading{"twin5.hkl", "2/m", "P 1 21/c 1"};
  EXPECT_EQ(hklf5_merge_text(r, heading),
            "Merging twin5.hkl under point group 2/m, absences of P 1 21/c 1 set aside\n"
            "\n"
            "Error model: fitted, sigma'^2 = K^2 (sigma^2 + (g I)^2), K = 1.2500, g = 0.0315\n"
            "  Variance of the normalised deviations from the mean of the others, by the mean\n"
            "  intensity of the set (1 where the sigmas match the scatter):\n"
            "    <I> from         to     count    before     after\n"
            "        -inf       10.0       120     2.500     1.040\n"
            "        10.0      250.5      4000     1.750     0.998\n"
            "       250.5        inf         7     9.000     1.500\n"
            "\n"
            "                               in   absent rejected      out    Rint  Rsigma\n"
            "  singles, component 1       1000       12        3      400  0.0500  0.0125\n"
            "  singles, component 2         40        0        0       40       -       -\n"
            "  overlap groups              300        2        1      150  0.0250  0.0781\n"
            "\n"
            "4 observations rejected as outliers (first lines: 17 230 2000 2001)\n"
            "1 set left as read: a sigma of 0, or sums beyond the 32-bit range\n");
}

TEST(Hklf5MergeText, ModelsAndCounts) {
  // With the last string empty, the heading stops after the point group and says nothing of
  // absences.
  const Hklf5_merge_heading heading{"data.hkl", "-1", ""};
  struct Case {
    const char* name;
    Error_model_source source;
    // Together with the source this picks the model line: a fitted source whose fit did not
    // succeed gives "too few equivalents", not a K and g.
    bool fitted;
    std::size_t rejected;
    int64_t unmerged;
    // Lines are searched for one by one, so a case names just those that its own settings change.
    std::vector<std::string> lines;  // whole lines the text holds
  };
  const Case cases[] = {
      {"none",
       Error_model_source::none,
       false,
       1,
       0,
       {"Merging data.hkl under point group -1", "Error model: none, the sigmas as read",
        "1 observation rejected as outliers (first lines: 1)"}},
      {"given",
       Error_model_source::given,
       false,
       0,
       3,
       {"Error model: given, sigma'^2 = K^2 (sigma^2 + (g I)^2), K = 1.5000, g = 0.0100",
        "3 sets left as read: a sigma of 0, or sums beyond the 32-bit range"}},
      // More outliers than the text lists: the first 20, and where to find the others.
      {"too few to fit",
       Error_model_source::fitted,
       false,
       21,
       0,
       {"Error model: too few equivalents to fit one; the sigmas as read",
        "21 observations rejected as outliers (first lines: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 "
        "16 17 18 19 20 ...; all of them with --json)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Hklf5_merge_result r;
    r.source = c.source;
    r.model_fitted = c.fitted;
    // The model is filled in for every case, but K and g are printed only where the source is
    // given; the other two cases say that the sigmas stay as read.
    r.model = {1.5f, 0.01f};
    r.singles = {block(1, 10, 0, 0, 10, 1.0, 100.0)};
    // Outliers get the line numbers 1 to n, so 21 of them show the cut after 20. The cast is
    // needed because braces do not allow the narrowing from size_t to int64_t.
    for (std::size_t i = 1; i <= c.rejected; ++i) r.rejected.push_back({int64_t(i), 5.0f});
    r.unmerged_sets = c.unmerged;
    const std::string text = hklf5_merge_text(r, heading);
    for (const std::string& line : c.lines) {
      // A newline is put before the text so that its first line, the heading, can be matched as a
      // whole line too.
      EXPECT_NE(("\n" + text).find("\n" + line + "\n"), std::string::npos) << line << "\n" << text;
    }
    // No bins, no table of them; no groups, no line of them.
    EXPECT_EQ(text.find("Variance"), std::string::npos);
    EXPECT_EQ(text.find("overlap groups"), std::string::npos);
  }
}

// The counts add up: 1200 groups made, 3500 singles kept and 300 left out are the 5000 lines
// examined.
Overlap_twin_outcome outcome() {
  Overlap_twin_outcome o;
  o.label = 3;
  o.examined = 5000;
  o.groups_made = 1200;
  o.singles_kept = 3500;
  o.left_out = 300;
  o.just_outside = 42;
  // There must be one value for each entry of measure_quantile_fractions, in the same order, since
  // the loop takes its length from that array. 0.1234567 checks the rounding to five decimals,
  // 0.12346.
  const double values[] = {0.0, 0.00012, 0.0009, 0.0031, 0.0125, 0.04, 0.081, 0.1234567, 0.5};
  for (std::size_t i = 0; i < measure_quantile_fractions.size(); ++i) {
    o.quantiles.push_back({measure_quantile_fractions[i], values[i]});
  }
  return o;
}

TEST(OverlapTwinSummary, TheLinesEditWrites) {
  Overlap_twin_request request;
  request.component = 1;
  // The two limits leave a gap: up to 0.005 a line overlaps, above 0.0125 it is single, and
  // between them it is left out. The "just outside" band runs to 1.5 times the upper limit,
  // 0.01875.
  request.criterion = {Overlap_measure::distance, 0.005, 0.0125};
  EXPECT_EQ(overlap_twin_summary(outcome(), request),
            (std::vector<std::string>{
                "--add-twin 1 adds component 3: overlap at distance <= 0.005, single above 0.0125 "
                "(1/angstrom)",
                "5000 lines of component 1: 1200 overlap groups made, 3500 singles kept, 300 left "
                "out",
                "distance quantiles: min 0.00000, 1% 0.00012, 5% 0.00090, 10% 0.00310, 25% "
                "0.01250",
                "distance quantiles: median 0.04000, 75% 0.08100, 90% 0.12346, max 0.50000",
                "42 lines just outside (above 0.0125, up to 0.01875)"}));
}

TEST(OverlapTwinSummary, LinesInGroupsAndOtherMeasures) {
  // The three counts set here add up to the 100 lines already in groups. Setting them adds a
  // sentence to the summary, which has six lines here and five in the test above.
  Overlap_twin_outcome o = outcome();
  o.groups_joined = 20;
  o.partly_in_groups = 5;
  o.apart_in_groups = 75;
  const struct {
    Overlap_measure measure;
    const char* first;
    const char* quantiles;
  } cases[] = {
      {Overlap_measure::index_deviation,
       "--add-twin 0 adds component 3: overlap at index deviation <= 0.05, single above 0.1 "
       "(index units)",
       "index deviation quantiles: min"},
      {Overlap_measure::stol_difference,
       "--add-twin 0 adds component 3: overlap at sin(theta)/lambda difference <= 0.05, single "
       "above 0.1 (1/angstrom)",
       "sin(theta)/lambda difference quantiles: min"},
  };
  for (const auto& c : cases) {
    Overlap_twin_request request;
    request.component = 0;
    request.criterion = {c.measure, 0.05, 0.1};
    const std::vector<std::string> lines = overlap_twin_summary(o, request);
    // The size is asserted first because the checks below index up to lines[5].
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], c.first);
    // The lines already in groups: those that gained the component, overlap partly or lie apart.
    EXPECT_EQ(lines[2],
              "100 of them in overlap groups keep their groups: 20 gained component 3, 5 overlap "
              "partly");
    // Searching backwards from position 0 can match only at the start, so this is a test of the
    // prefix.
    EXPECT_EQ(lines[3].rfind(c.quantiles, 0), 0u) << lines[3];
    EXPECT_EQ(lines[5], "42 lines just outside (above 0.1, up to 0.15)");
  }
}

}  // namespace
