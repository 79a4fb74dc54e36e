// T and M through the real program: the report, the merge, and the report and summary of
// the merged data, as the user sees them.
#include <gtest/gtest.h>

#include "stats_fixtures.h"
#include "test_support.h"

namespace {

// The text between the first occurrence of `from` at or after `start` and the next `to`.
std::string section(const std::string& screen, const std::string& from, const std::string& to,
                    std::size_t& start) {
  const std::size_t begin = screen.find(from, start);
  // A missing heading leaves start where it was, and the returned text names the heading in the
  // failed comparison.
  if (begin == std::string::npos) return "(missing: " + from + ")";
  // The search for the end begins behind the whole of `from`, so an end text that also occurs
  // inside `from` cannot cut the section short.
  const std::size_t end = screen.find(to, begin + from.size());
  // start stops at the beginning of `to`, not behind it, so the next call can use that same text
  // as its own `from`. Without an end text the section runs to the end of the screen.
  start = end == std::string::npos ? screen.size() : end;
  return screen.substr(begin, start - begin);
}

// The expected I/sigma values are the average intensity divided by the average sigma, not the
// average of the single ratios. Before merging, the overall figures are (100 + 200 + 10 + 30 + 40)
// / 5 = 76.00 and 76 / (34 / 5) = 11.18; averaging the ratios would give 10.67. An overlap group
// enters once, with the values of its closing line, here 40 and 4.
TEST(StatsDialogue, ReportMergeAndReportAgain) {
  // Component 1: 100 and 200 (sigma 10) at (1,0,0) merge into 150 with sigma
  // max(sqrt(50 / 0.02), sqrt(2 / 0.02)) = 50; a group at (0,0,1). Component 2: 10 and 30.
  Temp_dir dir;
  // The negative component number -2 marks a line whose overlap group goes on, and the following
  // line with 1 closes it. The final 0 0 0 line ends the data and is not counted, which leaves 6
  // reflections.
  const auto file =
      dir.write("twin.hkl", hkl(1, 0, 0, 100.0f, 10.0f, 1) + hkl(1, 0, 0, 200.0f, 10.0f, 1) +
                                hkl(2, 0, 0, 10.0f, 1.0f, 2) + hkl(3, 0, 0, 30.0f, 9.0f, 2) +
                                hkl(0, 0, 1, 50.0f, 5.0f, -2) + hkl(0, 0, 1, 40.0f, 4.0f, 1) +
                                hkl(0, 0, 0, 0.0f, 0.0f, 0));
  // The empty line after each command answers " Press any key."; without it the next command
  // letter would be used up there.
  const Run_result run = run_binary({file.string()}, "t\n\nm\n\nT\n\nE\ny\n", dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const std::string& screen = run.out;
  // Each call to section continues from here, so the sections must be requested in screen order.
  // That is also how the second request for component 1 finds the report written after the merge.
  std::size_t at = 0;

  // Rmerge is the sum of distances from the mean over the sum of intensities: (50 + 50) / 300 =
  // 0.3333.
  EXPECT_EQ(section(screen, " TWIN COMPONENT 1\n", " TWIN COMPONENT 2\n", at),
            " TWIN COMPONENT 1\n"
            " Label in the dataset: 1\n"
            " N non-overlapping reflections: 2\n"
            " N overlapping reflections: 1\n"
            " I average (non-overlapping reflections): 150.00\n"
            " I/sigma average (non-overlapping reflections): 15.00\n"
            " Rmerge (non-overlapping reflections in point group 1):  0.3333\n"
            "\n");
  // Six reflections make five spots because the two lines of the overlap group are one spot.
  // Rmerge stays 100 / 300: reflections without an equivalent add to neither sum, or the 10 and 30
  // of component 2 would lower it.
  EXPECT_EQ(section(screen, " OVERALL STATISTICS\n", "<<clear>>\n", at),
            " OVERALL STATISTICS\n"
            " N reflections: 6 (5 real diffraction spots)\n"
            " I average (all reflections): 76.00\n"
            " I/sigma average (all reflections): 11.18\n"
            " Rmerge (all reflections in point group 1):  0.3333\n"
            "\n"
            " Press any key.\n");
  // Only the 1 0 0 pair merges, so both the total and the non-overlapping count drop by one.
  // Overlap groups are left as they are.
  EXPECT_EQ(section(screen, "\n Statistics BEFORE merging:\n", "<<clear>>\n", at),
            "\n Statistics BEFORE merging:\n"
            " N total: 6\n"
            " N non-overlapping reflections: 4\n"
            " N overlapping reflections: 2 (in 1 groups)\n"
            "\n"
            " Statistics AFTER merging:\n"
            " N total: 5\n"
            " N non-overlapping reflections: 3\n"
            " N overlapping reflections: 2 (in 1 groups)\n"
            "\n"
            " Press any key.\n");
  // This line comes from the menu drawn after M and shows that the merged list has replaced the
  // loaded one.
  EXPECT_EQ(section(screen, " Number of reflections:", "\n", at), " Number of reflections: 5");
  // The merged sigma of 50 brings I/sigma down to 150 / 50 = 3.00, and with no equivalents left
  // Rmerge is 0.
  EXPECT_EQ(section(screen, " TWIN COMPONENT 1\n", " TWIN COMPONENT 2\n", at),
            " TWIN COMPONENT 1\n"
            " Label in the dataset: 1\n"
            " N non-overlapping reflections: 1\n"
            " N overlapping reflections: 1\n"
            " I average (non-overlapping reflections): 150.00\n"
            " I/sigma average (non-overlapping reflections): 3.00\n"
            " Rmerge (non-overlapping reflections in point group 1):  0.0000\n"
            "\n");
  // The averages are (150 + 10 + 30) / 3 = 63.33 and 63.33 / ((50 + 1 + 9) / 3) = 3.17.
  EXPECT_EQ(
      section(screen, " STATISTICS ON ALL NON-OVERLAPPING", " STATISTICS ON ALL OVERLAPPING", at),
      " STATISTICS ON ALL NON-OVERLAPPING REFLECTIONS \n"
      " N non-overlapping reflections: 3\n"
      " I average: 63.33\n"
      " I/sigma average: 3.17\n"
      " Rmerge (point group 1):  0.0000\n"
      "\n");
  // With the closing line of the overlap group added, these are 230 / 4 = 57.50 and 57.50 / (64 /
  // 4) = 3.59.
  EXPECT_EQ(section(screen, " OVERALL STATISTICS\n", "<<clear>>\n", at),
            " OVERALL STATISTICS\n"
            " N reflections: 5 (4 real diffraction spots)\n"
            " I average (all reflections): 57.50\n"
            " I/sigma average (all reflections): 3.59\n"
            " Rmerge (all reflections in point group 1):  0.0000\n"
            "\n"
            " Press any key.\n");
}

TEST(StatsDialogue, AnotherPointGroupChosenWithC) {
  // Under -1 (answer 2) the Friedel mates 10 and 30 of component 2 are equivalent: Rmerge
  // 20/40 in -1 and none in point group 1; M then merges both pairs.
  Temp_dir dir;
  const auto file =
      dir.write("twin.hkl", hkl(1, 0, 0, 100.0f, 10.0f, 1) + hkl(-1, 0, 0, 200.0f, 10.0f, 1) +
                                hkl(1, 2, 3, 10.0f, 1.0f, 2) + hkl(-1, -2, -3, 30.0f, 9.0f, 2) +
                                hkl(0, 0, 1, 50.0f, 5.0f, -2) + hkl(0, 0, 1, 40.0f, 4.0f, 1));
  // The 2 answers the question asked by C. The point group has to be set before T and M, since
  // both use it to decide which reflections are equivalent.
  const Run_result run = run_binary({file.string()}, "c\n2\nt\n\nm\n\nE\ny\n", dir.path());
  EXPECT_EQ(run.status, 0);
  const std::string& screen = run.out;
  std::size_t at = 0;
  // Over both components the mates deviate by 100 + 20 from intensities summing to 340, so Rmerge
  // is 120 / 340 = 0.3529. In point group 1 a reflection and its mate are different, hence the
  // 0.0000 lines.
  EXPECT_EQ(section(screen, " TWIN COMPONENT 2\n", " STATISTICS ON ALL OVERLAPPING", at),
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
            " Rmerge (point group 1):  0.0000\n"
            "\n");
  // The overlap group has no equivalent in point group 1 and adds nothing, so the combined value
  // is again 0.3529.
  EXPECT_EQ(section(screen, " Rmerge (non-overlapping reflections in point group -1 and", "\n", at),
            " Rmerge (non-overlapping reflections in point group -1 and overlapping reflections"
            " in point group 1):  0.3529");
  // Six lines become four: one for each merged pair and the two of the untouched overlap group.
  EXPECT_EQ(section(screen, " Statistics AFTER merging:\n", "\n\n", at),
            " Statistics AFTER merging:\n"
            " N total: 4\n"
            " N non-overlapping reflections: 2\n"
            " N overlapping reflections: 2 (in 1 groups)");
  // The menu pads the symbol to five characters, which accounts for the trailing blanks.
  EXPECT_EQ(section(screen, " Crystallographic point group:", "\n", at),
            " Crystallographic point group: -1   ");
}

}  // namespace
