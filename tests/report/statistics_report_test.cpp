// The report of command T: the whole text on fixtures worked out by hand, the lines for a
// second point group, label 0, and many components.
#include <gtest/gtest.h>

#include "core_test_support.h"
#include "list/sort.h"
#include "report/statistics_report.h"
#include "stats/statistics.h"
#include "stats_fixtures.h"
#include "symmetry/canonical.h"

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
  const std::string text = detailed_statistics_text(compute_detailed_statistics(head), point_group);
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

TEST(StatisticsReport, TwelveComponentsAndALongRun) {
  // More components than the ten slots of a fixed table, and a run of 1500 values (more than a
  // fixed buffer of 1000) in component 12: 100 and 200 alternating, D/S = 1/3.
  std::string file;
  for (int32_t c = 1; c <= 11; ++c) file += hkl(c, 0, 0, 10.0f, 1.0f, c);
  for (int i = 0; i < 1500; ++i) file += hkl(1, 1, 1, i % 2 == 0 ? 100.0f : 200.0f, 10.0f, 12);
  Test_list list(file);
  const std::string screen = report(list.head, 1);
  EXPECT_NE(screen.find(" TWIN COMPONENT 12\n Label in the dataset: 12\n"
                        " N non-overlapping reflections: 1500\n"),
            std::string::npos);
  EXPECT_NE(screen.find(" Rmerge (non-overlapping reflections in point group 1):  0.3333\n\n"
                        " STATISTICS ON ALL NON-OVERLAPPING REFLECTIONS \n"),
            std::string::npos);
}

// HKLF 4 data: a block per batch headed by its label, single reflections only, and the section
// merged across the batches after the totals; its line for a second group only for one.
TEST(StatisticsReport, BatchesAndTheSectionMergedAcrossThem) {
  // Batch 1: the Friedel mates 100 and 200 (Rmerge 100/300 under -1); batch 2: one line.
  Test_list list(hkl(1, 0, 0, 100.0f, 10.0f, 1) + hkl(-1, 0, 0, 200.0f, 10.0f, 1) +
                 hkl(2, 0, 0, 30.0f, 3.0f, 2));
  reduce_list(list.head, 2);
  sort_reflections(list.head);
  const std::string text =
      detailed_statistics_text(compute_detailed_statistics(list.head), 2, Label_kind::batches);
  EXPECT_EQ(text.substr(0, text.find(" STATISTICS ON ALL NON-OVERLAPPING")),
            " BATCH 1\n"
            " N reflections: 2\n"
            " I average: 150.00\n"
            " I/sigma average: 15.00\n"
            " Rmerge (point group -1):  0.3333\n"
            " Rmerge (point group 1):  0.0000\n"
            "\n"
            " BATCH 2\n"
            " N reflections: 1\n"
            " I average: 30.00\n"
            " I/sigma average: 10.00\n"
            " Rmerge (point group -1):  0.0000\n"
            " Rmerge (point group 1):  0.0000\n"
            "\n");
  EXPECT_EQ(text.find("TWIN COMPONENT"), std::string::npos);

  const Merged_across_batches merged{3, 0.25f, 0.125f};
  EXPECT_EQ(merged_across_batches_text(merged, 2),
            " ALL BATCHES MERGED (equivalents merged across the batches)\n"
            " N reflections: 3\n"
            " Rmerge (point group -1):  0.2500\n"
            " Rmerge (point group 1):  0.1250\n"
            "\n");
  EXPECT_EQ(merged_across_batches_text(merged, 1),
            " ALL BATCHES MERGED (equivalents merged across the batches)\n"
            " N reflections: 3\n"
            " Rmerge (point group 1):  0.1250\n"
            "\n");
}

}  // namespace
