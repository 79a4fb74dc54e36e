// Merging HKLF 5 data: which observations form a set (equivalent groups, singles per
// component), which group survives, absences, outlier rejection and the error model, on small
// fixtures; the error model and the rejection rates on synthetic twins with known errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "core_test_support.h"
#include "merge/hklf5_merge.h"
#include "symmetry/point_group_table.h"
#include "symmetry/space_group.h"
#include "tools/twinned_hklf5.h"

namespace {

// Runs small HKLF 5 texts through merge_hklf5 and compares the list that is left, the counts and
// the rejected lines with fixed values. Most cases go through merged() with options from plain(),
// which turns the error model and outlier rejection off, so that one rule shows at a time. The
// synthetic twins call merge_hklf5 with its default options instead, because there the fit and the
// rejection are what is measured. Merging changes the list in place, so its lines and check() are
// read only afterwards. The last test needs no data set and feeds restore_file_lines directly.
int32_t group_index(const char* symbol) { return *point_group_of_symbol(symbol); }

// What is left of one merge once its Test_data_set is gone: the statistics, the list in saved
// form, and the text of check(), which the tests expect to be empty.
struct Merged {
  Hklf5_merge_result result;
  std::string lines;
  std::string check;
};

Merged merged(const std::string& text, Hklf5_merge_options options) {
  Test_data_set set(text);
  // The merge has to run here, before lines() and check() are called; the two empty strings are
  // filled below from the list it has changed.
  Merged out{set.data.merge_hklf5(options), {}, {}};
  out.lines = set.lines();
  out.check = set.check();
  return out;
}

// With no error model the written sigmas enter the merge unchanged, and a rejection limit of 0
// turns rejection off. Without that, pairs such as 100 and 300 with sigma 10 could not be relied
// on to merge as the expected lists say.
Hklf5_merge_options plain(const char* point_group) {
  Hklf5_merge_options options;
  options.point_group = group_index(point_group);
  options.source = Error_model_source::none;
  options.reject = 0.0f;
  return options;
}

// In HKLF 5 text a negative component number means the spot goes on in the next line; a positive
// one closes it. Two spots of 100 and 300, both with sigma 10, merge to 200 with sigma 100, so the
// scatter about the mean sets the sigma and not the written errors. The singles at 100 with sigmas
// 10 and 20 have no scatter, and their 12.65 equals sqrt(2 / (1/100 + 1/400)).
TEST(Hklf5Merge, EquivalentGroupsAndSinglesFormSets) {
  const struct {
    const char* name;
    // Decides which indices are equivalent. The lines of a spot need not be related by the same
    // operation: in the first case -1 2 -3 is the twofold mate of 1 2 3, while -3 -2 -1 is the
    // inverse of 3 2 1.
    const char* point_group;
    std::string text;
    std::string expected;  // the list after the merge, in saved form
  } cases[] = {
      {"groups equivalent line by line under 2/m merge", "2/m",
       "   1   2   3  100.00   10.00  -2\n"
       "   3   2   1  100.00   10.00   1\n"
       "  -1   2  -3  300.00   10.00  -2\n"
       "  -3  -2  -1  300.00   10.00   1\n",
       "   1   2   3  200.00  100.00  -2\n"
       "   3   2   1  200.00  100.00   1\n"},
      {"members in another order", "2/m",
       "   1   2   3  100.00   10.00  -2\n"
       "   2   0   0  100.00   10.00  -3\n"
       "   3   2   1  100.00   10.00   1\n"
       "  -2   0   0  300.00   10.00  -3\n"
       "  -1   2  -3  300.00   10.00  -2\n"
       "  -3  -2  -1  300.00   10.00   1\n",
       "   1   2   3  200.00  100.00  -2\n"
       "   2   0   0  200.00  100.00  -3\n"
       "   3   2   1  200.00  100.00   1\n"},
      {"one line equivalent, the other not: two sets", "2/m",
       "   1   2   3  100.00   10.00  -2\n"
       "   3   2   1  100.00   10.00   1\n"
       "   1   2   4  300.00   10.00  -2\n"
       "  -3   2  -1  300.00   10.00   1\n",
       "   1   2   3  100.00   10.00  -2\n"
       "   3   2   1  100.00   10.00   1\n"
       "   1   2   4  300.00   10.00  -2\n"
       "  -3   2  -1  300.00   10.00   1\n"},
      {"the same indices with the components swapped are another spot", "2/m",
       "   1   2   3  100.00   10.00  -2\n"
       "   3   2   1  100.00   10.00   1\n"
       "   3   2   1  300.00   10.00  -2\n"
       "   1   2   3  300.00   10.00   1\n",
       "   1   2   3  100.00   10.00  -2\n"
       "   3   2   1  100.00   10.00   1\n"
       "   3   2   1  300.00   10.00  -2\n"
       "   1   2   3  300.00   10.00   1\n"},
      {"a group of three lines never meets one of two", "2/m",
       "   1   2   3  100.00   10.00  -2\n"
       "   3   2   1  100.00   10.00   1\n"
       "   1   2   3  300.00   10.00  -2\n"
       "   2   2   2  300.00   10.00  -3\n"
       "   3   2   1  300.00   10.00   1\n",
       "   1   2   3  100.00   10.00  -2\n"
       "   3   2   1  100.00   10.00   1\n"
       "   1   2   3  300.00   10.00  -2\n"
       "   2   2   2  300.00   10.00  -3\n"
       "   3   2   1  300.00   10.00   1\n"},
      {"singles merge per component, and never with a group line", "2/m",
       "   1   2   3  100.00   10.00   1\n"
       "  -1   2  -3  100.00   20.00   1\n"
       "   1   2   3   50.00    5.00   2\n"
       "   1   2   3  500.00   10.00  -2\n"
       "   1  -2   3  500.00   10.00   1\n",
       "   1   2   3  100.00   12.65   1\n"
       "   1   2   3   50.00    5.00   2\n"
       "   1   2   3  500.00   10.00  -2\n"
       "   1  -2   3  500.00   10.00   1\n"},
      {"point group 1 merges identical lines only", "1",
       "   1   2   3  100.00   10.00   1\n"
       "  -1  -2  -3  300.00   10.00   1\n"
       "   1   2   3  300.00   10.00   1\n",
       "   1   2   3  200.00  100.00   1\n"
       "  -1  -2  -3  300.00   10.00   1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Merged out = merged(c.text, plain(c.point_group));
    // The whole text is compared, so order and indices count too: in these cases a merged set
    // keeps the indices and the place of its first member.
    EXPECT_EQ(out.lines, c.expected);
    EXPECT_EQ(out.check, "");
  }
}

TEST(Hklf5Merge, SurvivorClosesWithTheReferenceComponent) {
  // The first group closes with component 2; the equivalent second one with component 1,
  // so the second is written, at its own indices and in its own place.
  const Merged out = merged(
      "   5   5   5   10.00    1.00   3\n"
      "   1   2   3  100.00   10.00  -1\n"
      "   3   2   1  100.00   10.00   2\n"
      "  -3   2  -1  300.00   10.00  -2\n"
      "  -1   2  -3  300.00   10.00   1\n",
      plain("2/m"));
  // The single 5 5 5 stays in front, and both lines of the surviving group carry the mean of 100
  // and 300 and the same sigma.
  EXPECT_EQ(out.lines,
            "   5   5   5   10.00    1.00   3\n"
            "  -3   2  -1  200.00  100.00  -2\n"
            "  -1   2  -3  200.00  100.00   1\n");
  EXPECT_EQ(out.check, "");
  // Counts whole groups, not lines: four lines make two groups.
  EXPECT_EQ(out.result.groups.in, 2);
  EXPECT_EQ(out.result.groups.out, 1);
  // Sum of the deviations from the mean over the sum of the intensities: (|100 - 200| + |300 -
  // 200|) / (100 + 300).
  EXPECT_NEAR(out.result.groups.rint(), 200.0 / 400.0, 1e-9);
  // Taken after the merge: the merged sigma 100 over the merged intensity 200.
  EXPECT_NEAR(out.result.groups.rsigma(), 100.0 / 200.0, 1e-9);
}

// The 21 axis along b makes 0 k 0 absent for odd k. A group is dropped only if all its lines are
// absent: 0 3 0 with 0 -1 0 goes, but 0 3 0 with 1 0 0 stays whole, the absent line included.
TEST(Hklf5Merge, AbsencesAreSetAsideAndCounted) {
  const Space_group_result p21 = find_space_group("P21");
  ASSERT_TRUE(p21.ok());
  Hklf5_merge_options options = plain("2");
  // The options hold only a pointer, so p21 has to live until the merge is done.
  options.space_group = &p21.group;
  const Merged out = merged(
      "   0   1   0   10.00    1.00   1\n"  // absent
      "   0   2   0   20.00    1.00   1\n"
      "   0   3   0    5.00    1.00  -2\n"  // both lines absent
      "   0  -1   0    5.00    1.00   1\n"
      "   0   3   0    7.00    1.00  -2\n"  // one line present
      "   1   0   0    7.00    1.00   1\n",
      options);
  EXPECT_EQ(out.lines,
            "   0   2   0   20.00    1.00   1\n"
            "   0   3   0    7.00    1.00  -2\n"
            "   1   0   0    7.00    1.00   1\n");
  ASSERT_EQ(out.result.singles.size(), 1u);
  // The count going in includes the absent observation: 0 1 0 and 0 2 0 go in, and only 0 2 0
  // comes out.
  EXPECT_EQ(out.result.singles[0].in, 2);
  EXPECT_EQ(out.result.singles[0].absent, 1);
  EXPECT_EQ(out.result.singles[0].out, 1);
  EXPECT_EQ(out.result.groups.absent, 1);
  EXPECT_EQ(out.result.groups.out, 1);
}

TEST(Hklf5Merge, OutliersLeaveOneAtATimeAndPairsAskTheFriedelMate) {
  Hklf5_merge_options options = plain("2");
  options.reject = 4.0f;
  const struct {
    const char* name;
    std::string text;
    std::vector<int64_t> rejected_lines;
  } cases[] = {
      {"four equivalents, one far off: it goes, the others stay",
       "   1   2   3  100.00   10.00   1\n"
       "  -1   2  -3  102.00   10.00   1\n"
       "   1   2   3   98.00   10.00   1\n"
       "  -1   2  -3  400.00   10.00   1\n",
       {4}},
      {"two off among five: both go, worst first",
       "   1   2   3  100.00   10.00   1\n"
       "  -1   2  -3  102.00   10.00   1\n"
       "   1   2   3  700.00   10.00   1\n"
       "  -1   2  -3  101.00   10.00   1\n"
       "   1   2   3  400.00   10.00   1\n",
       {3, 5}},
      {"a pair without a Friedel mate stays",
       "   1   2   3  100.00   10.00   1\n"
       "  -1   2  -3  400.00   10.00   1\n",
       {}},
      {"a pair whose Friedel mate sides with one: the other goes",
       "   1   2   3  100.00   10.00   1\n"
       "  -1   2  -3  400.00   10.00   1\n"
       "  -1  -2  -3  105.00   10.00   1\n",
       {2}},
      {"groups are observations as singles are",
       "   2   2   2  100.00   10.00  -2\n"
       "   1   2   3  100.00   10.00   1\n"
       "  -2   2  -2  101.00   10.00  -2\n"
       "  -1   2  -3  101.00   10.00   1\n"
       "   2   2   2  999.00   10.00  -2\n"
       "   1   2   3  999.00   10.00   1\n",
       {5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Merged out = merged(c.text, options);
    std::vector<int64_t> lines;
    for (const Rejected_observation& r : out.result.rejected) {
      lines.push_back(r.line);
      // The deviation carries a sign, so its size is what has to exceed the limit.
      EXPECT_GT(std::fabs(r.deviation), 4.0f);
    }
    EXPECT_EQ(lines, c.rejected_lines);
    EXPECT_EQ(out.check, "");
  }
}

// The three observations have different indices and point group 1 relates none of them, so no
// averaging takes place and the new sigmas come from the model alone.
TEST(Hklf5Merge, GivenErrorModelCorrectsEverySigma) {
  Hklf5_merge_options options = plain("1");
  options.source = Error_model_source::given;
  // The order is k, then g.
  options.given = {2.0f, 0.1f};
  // 2 sqrt(3^2 + (0.1 * 40)^2) = 10; the group's lines all carry the corrected sigma.
  const Merged out = merged(
      "   1   2   3   40.00    3.00   1\n"
      "   1   1   1   40.00    3.00  -2\n"
      "   2   2   2   40.00    3.00   1\n",
      options);
  EXPECT_EQ(out.lines,
            "   1   2   3   40.00   10.00   1\n"
            "   1   1   1   40.00   10.00  -2\n"
            "   2   2   2   40.00   10.00   1\n");
}

// Synthetic merohedral twins (point group 4, every spot a group) whose written sigmas are too
// small by K = 1.3 and g = 0.03, with 1 % of the observations shifted by 10 of their true
// standard deviations.
TEST(Hklf5Merge, ErrorModelAndOutliersOfSyntheticTwinsRecovered) {
  for (const uint64_t seed : {1u, 2u}) {
    SCOPED_TRACE(seed);
    Synthetic_twin twin;
    twin.cell = {9.0, 9.0, 14.0, 90.0, 90.0, 90.0};
    twin.point_group = group_index("4");
    // Swaps h and k and reverses l, a twofold axis that a cell with a = b and right angles has but
    // point group 4 lacks. The twin lattices therefore coincide, and the spots overlap exactly.
    twin.laws = {{0, 1, 0, 1, 0, 0, 0, 0, -1}};
    twin.fractions = {0.7, 0.3};
    twin.d_min = 0.6;
    twin.error_k = 1.3;
    twin.error_g = 0.03;
    twin.shifted = 0.01;
    twin.seed = seed;
    const Synthetic_data data = make_twinned_hklf5(twin);
    // The rates below mean little on a handful of outliers: with just over 100 shifted
    // observations, 95 % still allows about five misses.
    ASSERT_GT(data.shifted_lines.size(), 100u);
    // Unlike plain(), this keeps the default error model and rejection limit, as both are under
    // test.
    Hklf5_merge_options options;
    options.point_group = twin.point_group;
    Test_data_set set(data.text);
    const Hklf5_merge_result result = set.data.merge_hklf5(options);
    ASSERT_TRUE(result.model_fitted);
    // Both parameters have to come back within a tenth of the values put in.
    EXPECT_NEAR(result.model.k, 1.3f, 0.13f);
    EXPECT_NEAR(result.model.g, 0.03f, 0.003f);
    // With the right model, the variance in units of the corrected sigmas is close to 1 in every
    // intensity range, not just on average.
    for (const Error_model_bin& bin : result.bins) EXPECT_NEAR(bin.variance_after, 1.0, 0.15);
    const std::set<int64_t> shifted(data.shifted_lines.begin(), data.shifted_lines.end());
    std::size_t caught = 0;
    std::size_t others = 0;
    for (const Rejected_observation& r : result.rejected) {
      if (shifted.count(r.line) != 0) {
        ++caught;
      } else {
        ++others;
      }
    }
    // Every spot of this twin is a group, so the number of groups is the number of observations.
    const std::size_t observations = static_cast<std::size_t>(data.groups);
    EXPECT_GE(caught, 0.95 * static_cast<double>(shifted.size()));
    // Wrongly rejected observations are measured against the unshifted ones: with 10000
    // observations and 100 shifted, at most 49 may go.
    EXPECT_LE(others, 0.005 * static_cast<double>(observations - shifted.size()));
    EXPECT_EQ(set.check(), "");
  }
}

// Lines taken out before the merge (overloads) must not move the rejected observations off the
// lines of the file as read: each is counted on the shorter list and put back in its place.
TEST(Hklf5Merge, RejectedLinesRestoredToTheFileAsRead) {
  const struct {
    const char* name;
    std::vector<int64_t> merged;  // rejected lines counted on the list merged
    std::vector<int64_t> taken_out;
    std::vector<int64_t> file;  // the same lines in the file as read
  } cases[] = {
      {"nothing taken out", {2, 5}, {}, {2, 5}},
      {"taken out after every rejected line", {2, 5}, {6, 7}, {2, 5}},
      {"a group before, a single between", {1, 3, 4}, {1, 2, 5}, {3, 6, 7}},
      {"a run that the shifted line meets", {2}, {1, 3, 4, 8}, {5}},
      {"taken out just before and just after", {3}, {3, 5}, {4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Hklf5_merge_result result;
    for (const int64_t line : c.merged) result.rejected.push_back({line, 5.0f});
    restore_file_lines(result, c.taken_out);
    std::vector<int64_t> lines;
    for (const Rejected_observation& observation : result.rejected) {
      lines.push_back(observation.line);
      // Only the line number may change; the deviation has to come through untouched.
      EXPECT_EQ(observation.deviation, 5.0f);
    }
    EXPECT_EQ(lines, c.file);
  }
}

}  // namespace
