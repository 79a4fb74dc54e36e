// Merging: the error-weighted combination on worked figures, which nodes go and which stay
// in both passes, the list invariants afterwards, a second merge.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core_test_support.h"
#include "list/sort.h"
#include "list_check.h"
#include "merge_reference.h"
#include "stats/merge.h"
#include "stats_fixtures.h"
#include "text/number_forms.h"

namespace {

// The merge that the M command makes.
void merge(Test_list& list) { merge_equivalents(list.head, list.reflection_count); }

// Each case is a run of two equivalents that must collapse into one node. The mean weights each
// intensity by 1/sigma squared, and the merged sigma is the larger of two estimates: the scatter
// of the values and the error carried over from the input sigmas.
TEST(MergeCombination, WorkedFigures) {
  struct Case {
    float i1, s1, i2, s2;
    const char* intensity;
    const char* sigma;
  };
  // In the first case both weights are 1/100 = 0.01, so their sum is 0.02 and the mean (1 + 3) /
  // 0.02 = 200. The scatter sum is 2 * 0.01 * 100^2 = 200.
  const Case cases[] = {
      // The scatter about the mean, sqrt(200 / 0.02) = 100, beats sqrt(2 / 0.02) = 10.
      {100.0f, 10.0f, 300.0f, 10.0f, "200.00", "100.00"},
      // No scatter: sqrt(2 / 0.0125) = 12.649.
      {100.0f, 10.0f, 100.0f, 20.0f, "100.00", "12.65"},
      // The weights pull the mean to the precise value, (4 + 0.5) / (0.04 + 0.0025); the
      // scatter about the plain mean 150 gives sqrt(106.25 / 0.0425) = 50.
      {100.0f, 5.0f, 200.0f, 20.0f, "105.88", "50.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.i1 << " " << c.s1 << " " << c.i2 << " " << c.s2);
    Test_list list(hkl(1, 0, 0, c.i1, c.s1, 1) + hkl(1, 0, 0, c.i2, c.s2, 1));
    merge(list);
    EXPECT_EQ(list.check(), "");
    // The assertion stops the case here, because the head's values mean nothing as a merged result
    // while a second node is left.
    ASSERT_EQ(list.reflection_count, 1);
    EXPECT_EQ(format_real(list.head->intensity, 2), c.intensity);
    EXPECT_EQ(format_real(list.head->sigma, 2), c.sigma);
  }
}

// Lists in file order; after both passes the list is written back in saved form.
struct Merge_case {
  const char* name;
  std::string file;
  std::string expected;
  // The default 1 keeps Friedel mates apart; the cases that set 2 need h k l and -h -k -l to share
  // a canonical triple.
  int32_t point_group = 1;  // canonical triples under this group, the order kept
};

// A negative component marks a member of an overlap group, and the next positive line closes the
// group. The cases show that the line which opens a run decides what may merge: single reflections
// after an opening group stay as they are, and so do groups after an opening single reflection.
TEST(MergePasses, WhatGoesAndWhatStays) {
  // Groups a and b have the same make-up, member -2 and closing component 1, and differ only in
  // their values, so they count as identical. Their closing lines repeat the 100 and 300 of the
  // worked figures.
  const std::string group_a = hkl(1, 0, 0, 5.0f, 1.0f, -2) + hkl(1, 0, 0, 100.0f, 10.0f, 1);
  const std::string group_b = hkl(1, 0, 0, 6.0f, 1.0f, -2) + hkl(1, 0, 0, 300.0f, 10.0f, 1);
  // Under point group 2 these indices share the canonical triple of 1 0 0, so a single 1 0 0
  // placed between two copies stays in the canonical run but differs in its indices.
  const std::string group_minus = hkl(-1, 0, 0, 5.0f, 1.0f, -2) + hkl(-1, 0, 0, 10.0f, 1.0f, 1);
  // The member takes the merged values of the closing line, 200 and 100, and not a mean of its own
  // 5 and 6.
  const std::string merged_group =
      hkl(1, 0, 0, 200.0f, 100.0f, -2) + hkl(1, 0, 0, 200.0f, 100.0f, 1);
  const Merge_case cases[] = {
      {"equal indices of different components",
       hkl(1, 0, 0, 100.0f, 10.0f, 1) + hkl(1, 0, 0, 300.0f, 10.0f, 2),
       hkl(1, 0, 0, 100.0f, 10.0f, 1) + hkl(1, 0, 0, 300.0f, 10.0f, 2)},
      {"a closing line opens the block",
       group_a + hkl(1, 0, 0, 100.0f, 10.0f, 1) + hkl(1, 0, 0, 300.0f, 10.0f, 1),
       group_a + hkl(1, 0, 0, 100.0f, 10.0f, 1) + hkl(1, 0, 0, 300.0f, 10.0f, 1)},
      {"a group between merged equivalents stays and ends the chain",
       hkl(1, 0, 0, 100.0f, 10.0f, 1) + group_a + hkl(1, 0, 0, 300.0f, 10.0f, 1),
       hkl(1, 0, 0, 200.0f, 100.0f, 1) + group_a},
      {"identical groups", group_a + group_b + hkl(2, 0, 0, 1.0f, 1.0f, 1),
       merged_group + hkl(2, 0, 0, 1.0f, 1.0f, 1)},
      {"groups of different length", group_a + hkl(1, 0, 0, 7.0f, 1.0f, -3) + group_b,
       group_a + hkl(1, 0, 0, 7.0f, 1.0f, -3) + group_b},
      {"groups with the members in another order",
       hkl(1, 0, 0, 5.0f, 1.0f, -2) + hkl(1, 0, 0, 5.0f, 1.0f, -3) +
           hkl(1, 0, 0, 100.0f, 10.0f, 1) + hkl(1, 0, 0, 6.0f, 1.0f, -3) +
           hkl(1, 0, 0, 6.0f, 1.0f, -2) + hkl(1, 0, 0, 300.0f, 10.0f, 1),
       hkl(1, 0, 0, 5.0f, 1.0f, -2) + hkl(1, 0, 0, 5.0f, 1.0f, -3) +
           hkl(1, 0, 0, 100.0f, 10.0f, 1) + hkl(1, 0, 0, 6.0f, 1.0f, -3) +
           hkl(1, 0, 0, 6.0f, 1.0f, -2) + hkl(1, 0, 0, 300.0f, 10.0f, 1)},
      {"identical groups apart: a Friedel mate with other indices ends the run",
       group_minus + hkl(1, 0, 0, 50.0f, 5.0f, 1) + group_minus,
       group_minus + hkl(1, 0, 0, 50.0f, 5.0f, 1) + group_minus, 2},
      {"equivalents between identical groups stay, the groups merge",
       group_a + hkl(1, 0, 0, 100.0f, 10.0f, 1) + hkl(1, 0, 0, 300.0f, 10.0f, 1) + group_b,
       merged_group + hkl(1, 0, 0, 100.0f, 10.0f, 1) + hkl(1, 0, 0, 300.0f, 10.0f, 1)},
      {"a non-overlapping opener keeps identical groups apart",
       hkl(1, 0, 0, 100.0f, 10.0f, 1) + hkl(1, 0, 0, 300.0f, 10.0f, 1) + group_a + group_b,
       hkl(1, 0, 0, 200.0f, 100.0f, 1) + group_a + group_b},
      {"Friedel mates merge into the first, which keeps its indices",
       hkl(1, 2, 3, 100.0f, 10.0f, 1) + hkl(-1, -2, -3, 300.0f, 10.0f, 1),
       hkl(1, 2, 3, 200.0f, 100.0f, 1), 2},
      {"Friedel mates stay apart in point group 1",
       hkl(1, 2, 3, 100.0f, 10.0f, 1) + hkl(-1, -2, -3, 300.0f, 10.0f, 1),
       hkl(1, 2, 3, 100.0f, 10.0f, 1) + hkl(-1, -2, -3, 300.0f, 10.0f, 1)},
      {"a sigma of 0 leaves the whole run",
       hkl(1, 0, 0, 100.0f, 10.0f, 1) + hkl(1, 0, 0, 300.0f, 0.0f, 1) +
           hkl(1, 0, 0, 300.0f, 10.0f, 1) + hkl(2, 0, 0, 100.0f, 10.0f, 1) +
           hkl(2, 0, 0, 300.0f, 10.0f, 1),
       hkl(1, 0, 0, 100.0f, 10.0f, 1) + hkl(1, 0, 0, 300.0f, 0.0f, 1) +
           hkl(1, 0, 0, 300.0f, 10.0f, 1) + hkl(2, 0, 0, 200.0f, 100.0f, 1)},
      // Two equivalents with sigma 1.0E-25: its square is 0 in 32 bits, the weight infinite.
      {"a sigma whose square is 0 leaves the run",
       "   1   0   0  100.00 1.0E-25   1\n   1   0   0  300.00 1.0E-25   1\n",
       "   1   0   0  100.00    0.00   1\n   1   0   0  300.00    0.00   1\n"},
      // Weights of 1E38: the weighted sum of I overflows.
      {"a weighted sum beyond the 32-bit range leaves the run",
       "   1   0   0  100.00 1.0E-19   1\n   1   0   0  300.00 1.0E-19   1\n",
       "   1   0   0  100.00    0.00   1\n   1   0   0  300.00    0.00   1\n"},
      // The sum of the weights overflows while that of w I does not: the mean would read 0.
      {"a sum of weights beyond the 32-bit range leaves the run",
       "   1   0   0     .01 1.0E-19   1\n   1   0   0     .01 1.0E-19   1\n"
       "   1   0   0     .01 1.0E-19   1\n   1   0   0     .01 1.0E-19   1\n",
       "   1   0   0    0.01    0.00   1\n   1   0   0    0.01    0.00   1\n"
       "   1   0   0    0.01    0.00   1\n   1   0   0    0.01    0.00   1\n"},
      {"a closing line with a sigma of 0 leaves its groups",
       group_a + hkl(1, 0, 0, 6.0f, 1.0f, -2) + hkl(1, 0, 0, 300.0f, 0.0f, 1),
       group_a + hkl(1, 0, 0, 6.0f, 1.0f, -2) + hkl(1, 0, 0, 300.0f, 0.0f, 1)},
  };
  for (const Merge_case& c : cases) {
    SCOPED_TRACE(c.name);
    Test_list list(c.file);
    // Only the canonical triples are set and the list is not sorted, since the cases depend on
    // which lines stand next to each other as written.
    reduce_list(list.head, c.point_group);
    merge(list);
    EXPECT_EQ(list.check(), "");
    EXPECT_EQ(list.lines(), c.expected);
    // Saved form has one line per node, so the count must have dropped by exactly the nodes
    // removed.
    EXPECT_EQ(list.reflection_count, static_cast<int32_t>(split_lines(c.expected).size()));
  }
}

TEST(MergePasses, RunsLongerThanAThousandValues) {
  // 1500 values 100 and 300 alternating, sigma 10: merged 200 with the scatter sigma 100.
  std::string file;
  // The weights sum to 1500 * 0.01 = 15 and the scatter to 15 * 100^2 = 150000, so sigma is
  // sqrt(150000 / 15) = 100, against sqrt(1500 / 15) = 10 from the input sigmas.
  for (int i = 0; i < 1500; ++i) file += hkl(4, 0, 0, i % 2 == 0 ? 100.0f : 300.0f, 10.0f, 1);
  // A reflection with other indices after the run shows that the merge stops there and links the
  // survivor to it.
  file += hkl(5, 0, 0, 1.0f, 1.0f, 1);
  Test_list list(file);
  merge(list);
  EXPECT_EQ(list.check(), "");
  ASSERT_EQ(list.reflection_count, 2);
  EXPECT_NEAR(list.head->intensity, 200.0f, 0.01f);
  EXPECT_NEAR(list.head->sigma, 100.0f, 0.01f);
  EXPECT_EQ(list.head->next->h, 5);
}

// After one merge no run may be left that a second merge would still combine, so the saved text
// must stay the same.
TEST(MergeRealData, SecondMergeChangesNothing) {
  struct Case {
    const char* file;
    int32_t point_group;
  };
  const Case cases[] = {{"hklf5_crystals_bruce_shelx5.hkl", 1},  // a P-1 crystal
                        {"hklf5_crystals_bruce_shelx5.hkl", 2},
                        {"hklf5_derived_crystals_hibflq_merotwin.hkl", 11},  // 4/m
                        {"hklf4_finalcif_twinabs_twin4.hkl", 37}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << " in point group " << c.point_group);
    const auto path = realdata_file(c.file);
    // The skip leaves the whole test, so the first file not found also ends the cases after it.
    if (path.empty()) GTEST_SKIP() << "real data not available";
    Test_list list(read_file(path));
    reduce_list(list.head, c.point_group);
    // Only neighbours in the list merge, so equivalents must be brought together first.
    sort_reflections(list.head);
    const Merge_counts before = count_for_merge(list.head, list.reflection_count);
    merge(list);
    ASSERT_EQ(list.check(), "");
    EXPECT_EQ(check_sorted(list.head), "");
    const Merge_counts after = count_for_merge(list.head, list.reflection_count);
    // Without a real drop in the count, a merge that does nothing would pass the comparison below.
    EXPECT_LT(after.total, before.total);
    EXPECT_EQ(after.total, after.non_overlapping + after.overlapping);
    const std::string merged = list.lines();
    merge(list);
    EXPECT_EQ(list.lines(), merged);
    EXPECT_EQ(list.reflection_count, after.total);
  }
}

// The command merges in one walk, pass 2 trailing pass 1. On dense data with many identical
// groups, equivalents next to groups and runs with a sigma of 0, it must leave the same list as
// the plain reference, the two passes one after the other, and report the counts that a walk
// before and after finds.
TEST(MergeBothPasses, OneWalkGivesWhatTwoPassesGive) {
  // The fixed seed gives the same lists on every run. The generator lives outside the loop, so
  // each point group gets different data.
  std::mt19937 random(11);
  for (const int32_t point_group : {1, 2, 16, 37}) {
    SCOPED_TRACE(testing::Message() << "point group " << point_group);
    std::string text;
    for (int32_t i = 0; i < 3000; ++i) {
      // h and k run from -2 to 2 and l from 1 to 3, which makes 75 triples for 3000 reflections,
      // about 40 each, so long runs are certain.
      const int32_t h = static_cast<int32_t>(random() % 5) - 2;
      const int32_t k = static_cast<int32_t>(random() % 5) - 2;
      const int32_t l = static_cast<int32_t>(random() % 3) + 1;
      const float intensity = static_cast<float>(random() % 1000) + 1.0f;
      // About one sigma in 50 is 0, which makes its run unmergeable; the others lie between 1 and
      // 20.
      const float sigma = random() % 50 == 0 ? 0.0f : static_cast<float>(random() % 20) + 1.0f;
      const uint32_t kind = random() % 6;
      // Kinds 0 and 1 write only members, one or two of them; the reflection added below closes
      // the group. The other four kinds leave that reflection single.
      if (kind == 0) text += hkl(1, 0, 1, intensity, sigma, -2);
      if (kind == 1) text += hkl(1, 0, 1, intensity, sigma, -3) + hkl(0, 1, 1, 5.0f, 1.0f, -2);
      text += hkl(h, k, l, intensity, sigma, static_cast<int32_t>(random() % 2) + 1);
    }
    Test_list sequential(text);
    // Both lists are parsed from the same text, so each merge changes nodes of its own.
    Test_list fused(text);
    for (Test_list* list : {&sequential, &fused}) {
      reduce_list(list->head, point_group);
      sort_reflections(list->head);
    }
    const Merge_counts before = count_for_merge(sequential.head, sequential.reflection_count);
    merge_in_two_walks(sequential.head, sequential.reflection_count);
    const Merge_counts after = count_for_merge(sequential.head, sequential.reflection_count);
    const Merge_report report = merge_equivalents(fused.head, fused.reflection_count);
    ASSERT_EQ(fused.check(), "");
    EXPECT_EQ(fused.lines(), sequential.lines());
    EXPECT_EQ(fused.reflection_count, sequential.reflection_count);
    // As vectors the counts can be compared in one step, and a failure prints all four numbers.
    const auto counts_text = [](const Merge_counts& c) {
      return testing::PrintToString(
          std::vector<int32_t>{c.total, c.non_overlapping, c.overlapping, c.groups});
    };
    EXPECT_EQ(counts_text(report.before), counts_text(before));
    EXPECT_EQ(counts_text(report.after), counts_text(after));
    EXPECT_LT(after.total, before.total);
  }
}

}  // namespace
