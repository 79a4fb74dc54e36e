// The detailed statistics: the whole report on fixtures worked out by hand, the run rules of
// the three Rmerge passes, component labels, guarded and unguarded quotients, real data.
#include <gtest/gtest.h>

#include "text/number_forms.h"
#include "list/sort.h"
#include "stats/statistics.h"
#include "console/statistics_command.h"
#include "stats_fixtures.h"
#include "test_support.h"

namespace {

// Component 1: a group closed at (0,0,1) and the pair 100, 200 at (1,0,0) (Rmerge 1/3).
// Component 2: 10 and 30 with sigmas 1 and 9 (mean 20, I/sigma 20/5 = 4, not the mean of
// the ratios); the group's member carries -2.
std::string two_component_file(bool friedel_pair) {
  return hkl(1, 0, 0, 100.0f, 10.0f, 1) + hkl(1, 0, 0, 200.0f, 10.0f, 1) +
         (friedel_pair ? hkl(1, 2, 3, 10.0f, 1.0f, 2) + hkl(-1, -2, -3, 30.0f, 9.0f, 2)
                       : hkl(2, 0, 0, 10.0f, 1.0f, 2) + hkl(3, 0, 0, 30.0f, 9.0f, 2)) +
         hkl(0, 0, 1, 50.0f, 5.0f, -2) + hkl(0, 0, 1, 40.0f, 4.0f, 1);
}

// The T screen: the report between a cleared screen and the key that goes back.
std::string report(const Reflection_list* head, int32_t point_group) {
  const std::string text =
      detailed_statistics_text(compute_detailed_statistics(head), point_group);
  return "<<clear>>\n\n" + text + " Press any key.\n<<clear>>\n";
}

TEST(StatisticsReport, PointGroupOneLeavesOutTheSecondGroupLines) {
  Test_list list(two_component_file(false));
  sort_reflections(list.head);
  const std::string before = list.lines();
  EXPECT_EQ(report(list.head, 1),
            "<<clear>>\n"
            "\n"
            " TWIN COMPONENT 1\n"
            " Label in the dataset: 1\n"
            " N non-overlapping reflections: 2\n"
            " N overlapping reflections: 1\n"
            " I average (non-overlapping reflections): 150.00\n"
            " I/sigma average (non-overlapping reflections): 15.00\n"
            " Rmerge (non-overlapping reflections in point group 1):  0.3333\n"
            "\n"
            " TWIN COMPONENT 2\n"
            " Label in the dataset: 2\n"
            " N non-overlapping reflections: 2\n"
            " N overlapping reflections: 1\n"
            " I average (non-overlapping reflections): 20.00\n"
            " I/sigma average (non-overlapping reflections): 4.00\n"
            " Rmerge (non-overlapping reflections in point group 1):  0.0000\n"
            "\n"
            " STATISTICS ON ALL NON-OVERLAPPING REFLECTIONS \n"
            " N non-overlapping reflections: 4\n"
            " I average: 85.00\n"
            " I/sigma average: 11.33\n"
            " Rmerge (point group 1):  0.3333\n"
            "\n"
            " STATISTICS ON ALL OVERLAPPING REFLECTIONS \n"
            " N overlapping reflections: 2 (in 1 groups)\n"
            " I average: 40.00\n"
            " I/sigma average: 10.00\n"
            " Rmerge (point group 1):  0.0000\n"
            "\n"
            " OVERALL STATISTICS\n"
            " N reflections: 6 (5 real diffraction spots)\n"
            " I average (all reflections): 76.00\n"
            " I/sigma average (all reflections): 11.18\n"
            " Rmerge (all reflections in point group 1):  0.3333\n"
            "\n"
            " Press any key.\n"
            "<<clear>>\n");
  EXPECT_EQ(list.lines(), before);  // the report only reads the list
  EXPECT_EQ(list.check(), "");
}

TEST(StatisticsReport, AnotherGroupAddsItsRmergeLines) {
  // Under -1 the pair 10, 30 of component 2 are Friedel mates: Rmerge 20/40 there, none in
  // point group 1; the totals in -1 are (100 + 20) / (300 + 40).
  Test_list list(two_component_file(true));
  reduce_list(list.head, 2);
  sort_reflections(list.head);
  EXPECT_EQ(report(list.head, 2),
            "<<clear>>\n"
            "\n"
            " TWIN COMPONENT 1\n"
            " Label in the dataset: 1\n"
            " N non-overlapping reflections: 2\n"
            " N overlapping reflections: 1\n"
            " I average (non-overlapping reflections): 150.00\n"
            " I/sigma average (non-overlapping reflections): 15.00\n"
            " Rmerge (non-overlapping reflections in point group -1):  0.3333\n"
            " Rmerge (non-overlapping reflections in point group 1):  0.3333\n"
            "\n"
            " TWIN COMPONENT 2\n"
            " Label in the dataset: 2\n"
            " N non-overlapping reflections: 2\n"
            " N overlapping reflections: 1\n"
            " I average (non-overlapping reflections): 20.00\n"
            " I/sigma average (non-overlapping reflections): 4.00\n"
            " Rmerge (non-overlapping reflections in point group -1):  0.5000\n"
            " Rmerge (non-overlapping reflections in point group 1):  0.0000\n"
            "\n"
            " STATISTICS ON ALL NON-OVERLAPPING REFLECTIONS \n"
            " N non-overlapping reflections: 4\n"
            " I average: 85.00\n"
            " I/sigma average: 11.33\n"
            " Rmerge (point group -1):  0.3529\n"
            " Rmerge (point group 1):  0.3333\n"
            "\n"
            " STATISTICS ON ALL OVERLAPPING REFLECTIONS \n"
            " N overlapping reflections: 2 (in 1 groups)\n"
            " I average: 40.00\n"
            " I/sigma average: 10.00\n"
            " Rmerge (point group 1):  0.0000\n"
            "\n"
            " OVERALL STATISTICS\n"
            " N reflections: 6 (5 real diffraction spots)\n"
            " I average (all reflections): 76.00\n"
            " I/sigma average (all reflections): 11.18\n"
            " Rmerge (non-overlapping reflections in point group -1 and overlapping reflections"
            " in point group 1):  0.3529\n"
            " Rmerge (all reflections in point group 1):  0.3333\n"
            "\n"
            " Press any key.\n"
            "<<clear>>\n");
}

TEST(StatisticsReport, LabelZeroKeepsItsRunningNumberButGetsNoBlock) {
  // File order (not sorted): labels 1, 0, 2 in order of first appearance. The pair of
  // label 0 would give Rmerge 20/40 if it reached the totals.
  Test_list list(hkl(1, 0, 0, 100.0f, 10.0f, 1) + hkl(2, 0, 0, 10.0f, 1.0f, 0) +
                 hkl(2, 0, 0, 30.0f, 1.0f, 0) + hkl(3, 0, 0, 50.0f, 5.0f, 2));
  const Detailed_statistics statistics = compute_detailed_statistics(list.head);
  ASSERT_EQ(statistics.components.size(), 3u);
  EXPECT_EQ(statistics.components[0].label, 1);
  EXPECT_EQ(statistics.components[1].label, 0);
  EXPECT_EQ(statistics.components[2].label, 2);
  EXPECT_EQ(statistics.components[1].point_group_1.intensity_sum, 40.0f);
  EXPECT_EQ(statistics.components[1].point_group_1.deviation_sum, 20.0f);
  EXPECT_EQ(statistics.non_overlapping.count, 4);
  EXPECT_EQ(statistics.non_overlapping.intensity_sum, 190.0f);
  EXPECT_EQ(statistics.non_overlapping.point_group_1.intensity_sum, 0.0f);
  EXPECT_EQ(statistics.non_overlapping.point_group_1.rmerge, 0.0f);
  EXPECT_EQ(statistics.overall.rmerge_point_group_1, 0.0f);
  EXPECT_EQ(statistics.overall.spots, 4);

  const std::vector<std::string> lines = split_lines(report(list.head, 1));
  std::vector<std::string> headings;
  for (const std::string& line : lines) {
    if (line.starts_with(" TWIN COMPONENT") || line.starts_with(" Label")) headings.push_back(line);
  }
  EXPECT_EQ(headings, (std::vector<std::string>{" TWIN COMPONENT 1", " Label in the dataset: 1",
                                                " TWIN COMPONENT 3", " Label in the dataset: 2"}));
}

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
      {"a closing line opens the run", group_40 + hkl(1, 0, 0, 100.0f, 10.0f, 1) +
       hkl(1, 0, 0, 200.0f, 10.0f, 1), 0, 0, 0, 0, 0, 0},
      {"a closing line inside the run stays but adds nothing",
       hkl(1, 0, 0, 100.0f, 10.0f, 1) + group_40 + hkl(1, 0, 0, 200.0f, 10.0f, 1), 300, 100, 300,
       100, 0, 0},
      {"identical groups, then a non-overlapping line",
       group_40 + group_60 + hkl(1, 0, 0, 100.0f, 10.0f, 1), 0, 0, 0, 0, 100, 20},
      {"groups of different length",
       group_40 + hkl(1, 0, 0, 7.0f, 1.0f, -3) + group_60, 0, 0, 0, 0, 0, 0},
      {"groups with the members in another order",
       hkl(1, 0, 0, 5.0f, 1.0f, -2) + hkl(1, 0, 0, 5.0f, 1.0f, -3) + hkl(1, 0, 0, 40.0f, 4.0f, 1) +
       hkl(1, 0, 0, 6.0f, 1.0f, -3) + hkl(1, 0, 0, 6.0f, 1.0f, -2) + hkl(1, 0, 0, 60.0f, 4.0f, 1),
       0, 0, 0, 0, 0, 0},
      {"equal indices apart in the list", hkl(1, 0, 0, 100.0f, 10.0f, 1) +
       hkl(2, 0, 0, 50.0f, 5.0f, 1) + hkl(1, 0, 0, 200.0f, 10.0f, 1), 0, 0, 0, 0, 0, 0},
      {"equal indices of another component", hkl(1, 0, 0, 100.0f, 10.0f, 1) +
       hkl(1, 0, 0, 200.0f, 10.0f, 2), 0, 0, 0, 0, 0, 0},
      {"three values", hkl(1, 0, 0, 100.0f, 10.0f, 1) + hkl(1, 0, 0, 200.0f, 10.0f, 1) +
       hkl(1, 0, 0, 600.0f, 10.0f, 1), 900, 600, 900, 600, 0, 0},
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

  const std::string screen = report(list.head, 1);
  EXPECT_NE(screen.find(" TWIN COMPONENT 12\n Label in the dataset: 12\n"
                        " N non-overlapping reflections: 1500\n"),
            std::string::npos);
  EXPECT_NE(screen.find(" Rmerge (non-overlapping reflections in point group 1):  0.3333\n\n"
                        " STATISTICS ON ALL NON-OVERLAPPING REFLECTIONS \n"),
            std::string::npos);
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
