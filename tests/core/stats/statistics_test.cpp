// The detailed statistics: the run rules of the three Rmerge passes, component labels,
// guarded and unguarded quotients, real data (the report's text is tested with the report).
#include <gtest/gtest.h>

#include "core_test_support.h"
#include "list/sort.h"
#include "stats/statistics.h"
#include "stats_fixtures.h"
#include "text/number_forms.h"

namespace {

// Sums of the three passes for component 1 and for the overlap groups, on lists in file
// order, so that the run each case needs stands on the main chain as written.
struct Run_case {
  const char* name;
  std::string file;
  float current_sum, current_deviation;  // pass A, component 1
  float group1_sum, group1_deviation;    // pass B, component 1
  float overlap_sum, overlap_deviation;  // pass C
};

TEST(StatisticsTotals, SummedComponentByComponent) {
  // Labels in walk order 1, 3, 2: the member -3 comes right after its closing line. The
  // non-overlapping total adds 1e8 (component 1), -1e8 (3), then 1 (2); in walk order the 1
  // would vanish into 1e8 in 32-bit floats.
  Test_list list(hkl(0, 0, 1, 5.0f, 1.0f, -3) + hkl(0, 0, 1, 0.0f, 1.0f, 1) +
                 hkl(1, 0, 0, 1.0f, 1.0f, 1) + hkl(2, 0, 0, 1.0f, 1.0f, 2) +
                 hkl(3, 0, 0, 1.0f, 1.0f, 3));
  Reflection_list* first = list.head->next;
  first->intensity = 1.0e8f;
  first->next->next->intensity = -1.0e8f;
  const Detailed_statistics statistics = compute_detailed_statistics(list.head);
  ASSERT_EQ(statistics.components.size(), 3u);
  EXPECT_EQ(statistics.components[1].label, 3);
  EXPECT_EQ(statistics.non_overlapping.intensity_sum, 1.0f);
  EXPECT_EQ(statistics.overall.intensity_sum, 1.0f);
}

TEST(StatisticsRmerge, RunRules) {
  const std::string group_40 = hkl(1, 0, 0, 5.0f, 1.0f, -2) + hkl(1, 0, 0, 40.0f, 4.0f, 1);
  const std::string group_60 = hkl(1, 0, 0, 6.0f, 1.0f, -2) + hkl(1, 0, 0, 60.0f, 4.0f, 1);
  const Run_case cases[] = {
      {"two equivalents 100 and 200",
       hkl(1, 0, 0, 100.0f, 10.0f, 1) + hkl(1, 0, 0, 200.0f, 10.0f, 1), 300, 100, 300, 100, 0, 0},
      {"a closing line opens the run",
       group_40 + hkl(1, 0, 0, 100.0f, 10.0f, 1) + hkl(1, 0, 0, 200.0f, 10.0f, 1), 0, 0, 0, 0, 0,
       0},
      {"a closing line inside the run stays but adds nothing",
       hkl(1, 0, 0, 100.0f, 10.0f, 1) + group_40 + hkl(1, 0, 0, 200.0f, 10.0f, 1), 300, 100, 300,
       100, 0, 0},
      {"identical groups, then a non-overlapping line",
       group_40 + group_60 + hkl(1, 0, 0, 100.0f, 10.0f, 1), 0, 0, 0, 0, 100, 20},
      {"groups of different length", group_40 + hkl(1, 0, 0, 7.0f, 1.0f, -3) + group_60, 0, 0, 0, 0,
       0, 0},
      {"groups with the members in another order",
       hkl(1, 0, 0, 5.0f, 1.0f, -2) + hkl(1, 0, 0, 5.0f, 1.0f, -3) + hkl(1, 0, 0, 40.0f, 4.0f, 1) +
           hkl(1, 0, 0, 6.0f, 1.0f, -3) + hkl(1, 0, 0, 6.0f, 1.0f, -2) +
           hkl(1, 0, 0, 60.0f, 4.0f, 1),
       0, 0, 0, 0, 0, 0},
      {"equal indices apart in the list",
       hkl(1, 0, 0, 100.0f, 10.0f, 1) + hkl(2, 0, 0, 50.0f, 5.0f, 1) +
           hkl(1, 0, 0, 200.0f, 10.0f, 1),
       0, 0, 0, 0, 0, 0},
      {"equal indices of another component",
       hkl(1, 0, 0, 100.0f, 10.0f, 1) + hkl(1, 0, 0, 200.0f, 10.0f, 2), 0, 0, 0, 0, 0, 0},
      {"three values",
       hkl(1, 0, 0, 100.0f, 10.0f, 1) + hkl(1, 0, 0, 200.0f, 10.0f, 1) +
           hkl(1, 0, 0, 600.0f, 10.0f, 1),
       900, 600, 900, 600, 0, 0},
  };
  for (const Run_case& c : cases) {
    SCOPED_TRACE(c.name);
    Test_list list(c.file);
    const Detailed_statistics statistics = compute_detailed_statistics(list.head);
    ASSERT_FALSE(statistics.components.empty());
    const Component_statistics& first = statistics.components[0];
    EXPECT_EQ(first.current_group.intensity_sum, c.current_sum);
    EXPECT_EQ(first.current_group.deviation_sum, c.current_deviation);
    EXPECT_EQ(first.point_group_1.intensity_sum, c.group1_sum);
    EXPECT_EQ(first.point_group_1.deviation_sum, c.group1_deviation);
    EXPECT_EQ(statistics.overlapping.point_group_1.intensity_sum, c.overlap_sum);
    EXPECT_EQ(statistics.overlapping.point_group_1.deviation_sum, c.overlap_deviation);
  }
}

TEST(StatisticsRmerge, CanonicalRunsDifferFromIdenticalIndexRuns) {
  // Friedel mates sorted next to each other: one run in pass A, two runs of one in pass B.
  // A node whose canonical triple joins the run but whose indices differ breaks pass B's run.
  Test_list list(hkl(1, 2, 3, 100.0f, 10.0f, 1) + hkl(-1, -2, -3, 200.0f, 10.0f, 1) +
                 hkl(1, 2, 3, 300.0f, 10.0f, 1));
  reduce_list(list.head, 2);
  const Detailed_statistics statistics = compute_detailed_statistics(list.head);
  EXPECT_EQ(statistics.components[0].current_group.intensity_sum, 600.0f);
  EXPECT_EQ(statistics.components[0].current_group.deviation_sum, 200.0f);
  EXPECT_EQ(statistics.components[0].point_group_1.intensity_sum, 0.0f);
  EXPECT_FLOAT_EQ(statistics.overall.rmerge_mixed, 200.0f / 600.0f);
  EXPECT_EQ(statistics.overall.rmerge_point_group_1, 0.0f);
}

TEST(StatisticsMeans, ZeroCountsAndZeroSigmas) {
  {
    SCOPED_TRACE("component 2 has overlapping reflections only; no group in component 1");
    Test_list list(hkl(1, 0, 0, 100.0f, 10.0f, 1) + hkl(2, 0, 0, 50.0f, 5.0f, -1) +
                   hkl(2, 0, 0, 40.0f, 4.0f, 2));
    const Detailed_statistics statistics = compute_detailed_statistics(list.head);
    ASSERT_EQ(statistics.components.size(), 2u);
    const Component_statistics& second = statistics.components[1];
    EXPECT_EQ(second.label, 2);
    EXPECT_EQ(second.non_overlapping_count, 0);
    EXPECT_EQ(second.overlapping_count, 1);
    EXPECT_EQ(second.mean_intensity, 0.0f);
    EXPECT_EQ(second.mean_i_over_sigma, 0.0f);
    EXPECT_EQ(statistics.components[0].overlapping_count, 1);  // the member of -1
    EXPECT_EQ(statistics.overlapping.groups, 1);
    EXPECT_EQ(statistics.overlapping.mean_intensity, 40.0f);
    EXPECT_EQ(statistics.overall.intensity_sum, 140.0f);
  }
  {
    SCOPED_TRACE("no overlap groups");
    Test_list list(hkl(1, 0, 0, 100.0f, 10.0f, 1) + hkl(2, 0, 0, 50.0f, 5.0f, 1));
    const Detailed_statistics statistics = compute_detailed_statistics(list.head);
    EXPECT_EQ(statistics.overlapping.count, 0);
    EXPECT_EQ(statistics.overlapping.groups, 0);
    EXPECT_EQ(statistics.overlapping.mean_intensity, 0.0f);
    EXPECT_EQ(statistics.overlapping.mean_i_over_sigma, 0.0f);
    EXPECT_EQ(statistics.overall.lines, statistics.overall.spots);
  }
  {
    SCOPED_TRACE("a mean sigma of 0 is not guarded");
    Test_list list(hkl(1, 0, 0, 100.0f, 0.0f, 1) + hkl(2, 0, 0, 0.0f, 0.0f, 2) +
                   hkl(3, 0, 0, -10.0f, 0.0f, 3));
    const Detailed_statistics statistics = compute_detailed_statistics(list.head);
    ASSERT_EQ(statistics.components.size(), 3u);
    EXPECT_EQ(format_real(statistics.components[0].mean_i_over_sigma, 2), "Inf");
    EXPECT_EQ(format_real(statistics.components[1].mean_i_over_sigma, 2), "NaN");
    EXPECT_EQ(format_real(statistics.components[2].mean_i_over_sigma, 2), "-Inf");
  }
}

TEST(StatisticsLimits, ManyComponentsAndLongRuns) {
  // Twelve components (more than the ten slots of a fixed table) and a run of 1500 values
  // (more than a fixed buffer of 1000) in component 12: 100 and 200 alternating, D/S = 1/3.
  std::string file;
  for (int32_t c = 1; c <= 11; ++c) file += hkl(c, 0, 0, 10.0f, 1.0f, c);
  for (int i = 0; i < 1500; ++i) file += hkl(1, 1, 1, i % 2 == 0 ? 100.0f : 200.0f, 10.0f, 12);
  Test_list list(file);
  const Detailed_statistics statistics = compute_detailed_statistics(list.head);
  ASSERT_EQ(statistics.components.size(), 12u);
  const Component_statistics& last = statistics.components[11];
  EXPECT_EQ(last.label, 12);
  EXPECT_EQ(last.non_overlapping_count, 1500);
  EXPECT_EQ(last.point_group_1.intensity_sum, 225000.0f);
  EXPECT_EQ(last.point_group_1.deviation_sum, 75000.0f);
  EXPECT_EQ(statistics.non_overlapping.count, 1511);
}

TEST(StatisticsRealData, CountsOfATwinnedDataSet) {
  const auto path = realdata_file("hklf5_crystals_bruce_shelx5.hkl");
  if (path.empty()) GTEST_SKIP() << "real data not available";
  Test_list list(read_file(path));
  sort_reflections(list.head);
  const Detailed_statistics statistics = compute_detailed_statistics(list.head);
  // 3408 lines of component 1 alone, 4261 groups of a -2 member and a closing line of 1.
  ASSERT_EQ(statistics.components.size(), 2u);
  EXPECT_EQ(statistics.components[0].label, 1);
  EXPECT_EQ(statistics.components[0].non_overlapping_count, 3408);
  EXPECT_EQ(statistics.components[0].overlapping_count, 4261);
  EXPECT_EQ(statistics.components[1].label, 2);
  EXPECT_EQ(statistics.components[1].non_overlapping_count, 0);
  EXPECT_EQ(statistics.components[1].overlapping_count, 4261);
  EXPECT_EQ(statistics.overlapping.count, 8522);
  EXPECT_EQ(statistics.overlapping.groups, 4261);
  EXPECT_EQ(statistics.overall.lines, 11930);
  EXPECT_EQ(statistics.overall.spots, 7669);
  // Rmerge is a ratio of sums of non-negative deviations to the summed intensities.
  EXPECT_GE(statistics.non_overlapping.point_group_1.deviation_sum, 0.0f);
  EXPECT_EQ(statistics.non_overlapping.current_group.intensity_sum,
            statistics.non_overlapping.point_group_1.intensity_sum);
}

}  // namespace
