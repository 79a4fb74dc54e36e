// The data set summary: counts, the twin component rule, averages, index ranges and fields.
#include <gtest/gtest.h>

#include "console/summary.h"
#include "list/sort.h"
#include "test_support.h"

namespace {

// The thirteen summary lines of a list, sorted first as the program always has it.
std::vector<std::string> summary_of(Test_data_set& list, const std::string& name = "data.hkl") {
  // The sort changes the caller's own list, which is why the parameter is a non-const reference. A
  // test that relies on node order after this call sees the sorted order, not the order of its
  // text.
  list.data.sort();
  Scripted_console s("");
  show_statistics(s.console, name, list.data);
  return split_lines(s.screen());
}

TEST(Summary, TenLinesWithAGroupOfThree) {
  // Seven lines stand alone, and the -2, -3 and 1 lines in the middle form one group closed by
  // component 1. That leaves 8 main nodes out of 10 lines. The smallest h, -5, occurs only on the
  // -2 member, so the ranges must take in members even though the averages leave them out.
  Test_data_set list(
      "   1   2   3  100.00   10.00   1\n   2   3   4   40.00    4.00   1\n"
      "  -5   0   1   10.00    2.00  -2\n   5   0  -1   10.00    2.00  -3\n"
      "   5   0   1   10.00    2.00   1\n   0  -7   2   20.00    2.00   2\n"
      "   3   3   3   30.00    3.00   1\n   4   0   0    0.50    0.50   1\n"
      "  -1  12  -8   19.50    1.50   2\n   6   1  -2    0.00    5.00   1\n");
  ASSERT_EQ(list.data.reflection_count(), 10);
  // The name has 8 characters and gets 56 spaces, filling a field of 64. I/sigma is the ratio of
  // the sums, 220 / 28 = 7.86, not the mean of the ratios line by line, which would be 59 / 8 =
  // 7.38.
  const std::vector<std::string> expected = {
      " Dataset: data.hkl" + std::string(56, ' '),
      " Number of reflections: 10",
      " Number of non-overlapping reflections: 7",
      " Number of overlapping reflections: 3 (in 1 groups)",
      // the member of component -3 raises the count past the 2 labels of the main nodes
      " Number of twin components: 3",
      " Crystallographic point group: 1    ",
      // 8 spots: I sums to 220 and sigma to 28 over the lines of positive component
      " I average: 27.50",
      " I/sigma average: 7.86",
      "",
      " hkl range:",
      "      -5 <= h <=    6",
      "      -7 <= k <=   12",
      "      -8 <= l <=    4",
  };
  EXPECT_EQ(summary_of(list), expected);
}

TEST(Summary, SingleLines) {
  struct Case {
    const char* name;
    const char* text;
    std::size_t line;
    const char* expected;
  };
  // The twin component results fit a count that rises by one whenever a line's number exceeds it:
  // components 1, 3, 3 step it through 1, 2, 3, while 1, 3, 1 stop it at 2. Averages below 1 print
  // without a leading zero. With all sigmas 0, the quotient 3 / 0 gives Inf and 0 / 0 gives NaN.
  const Case cases[] = {
      {"h only positive: 0 is still in the range",
       "   1   1   1    1.00    1.00   1\n  20   1   1    1.00    1.00   1\n"
       "   7   1   1    1.00    1.00   1\n",
       10, "       0 <= h <=   20"},
      {"components 1 and 2 with members of 2",
       "   1   0   0    1.00    1.00  -2\n   1   0   0    1.00    1.00   1\n"
       "   2   0   0    1.00    1.00   2\n   3   0   0    1.00    1.00   1\n",
       4, " Number of twin components: 2"},
      {"components 1 and 3, two lines of 3",
       "   1   0   0    1.00    1.00   1\n   2   0   0    1.00    1.00   3\n"
       "   3   0   0    1.00    1.00   3\n",
       4, " Number of twin components: 3"},
      {"components 1 and 3, one line of 3",
       "   1   0   0    1.00    1.00   1\n   2   0   0    1.00    1.00   3\n"
       "   3   0   0    1.00    1.00   1\n",
       4, " Number of twin components: 2"},
      {"component 1 only", "   1   0   0    1.00    1.00   1\n", 4,
       " Number of twin components: 1"},
      {"average below 1", "   1   0   0    0.25    1.00   1\n   2   0   0    0.75    1.00   1\n", 6,
       " I average: .50"},
      {"negative average", "   1   0   0   -0.50    1.00   1\n", 6, " I average: -.50"},
      // Every spot counts, component 0 too: the averages divide by all spots.
      {"component 0 adds to the sums",
       "   1   0   0    9.00    1.00   0\n   2   0   0    1.00    1.00   1\n", 6,
       " I average: 5.00"},
      {"a file without a component column (HKLF 4)",
       "   1   0   0    9.00    3.00\n   2   0   0    1.00    1.00\n", 7, " I/sigma average: 2.50"},
      {"members add nothing",
       "   1   0   0    9.00    1.00  -2\n   2   0   0    1.00    1.00   1\n", 6,
       " I average: 1.00"},
      {"sigmas all 0", "   1   0   0    2.00    0.00   1\n   2   0   0    1.00    0.00   1\n", 7,
       " I/sigma average: Inf"},
      {"intensities and sigmas all 0",
       "   1   0   0    0.00    0.00   1\n   2   0   0    0.00    0.00   1\n", 7,
       " I/sigma average: NaN"},
  };
  for (const Case& c : cases) {
    Test_data_set list(c.text);
    const std::vector<std::string> lines = summary_of(list);
    // The size has to hold before the indexing below, since operator[] does no bounds check. A
    // failure here ends the whole test, whereas a wrong line lets the remaining cases run.
    ASSERT_EQ(lines.size(), 13u) << c.name;
    EXPECT_EQ(lines[c.line], c.expected) << c.name;
  }
}

// Indices changed beyond what 4 columns hold (a transformation can do that) show asterisks.
TEST(Summary, IndexBeyondFourColumns) {
  Test_data_set list("   1   2   3    1.00    1.00   1\n   2   3   4    1.00    1.00   1\n");
  // head() gives read-only access, so the cast is what lets the test set indices directly in the
  // nodes.
  Reflection_list* head = const_cast<Reflection_list*>(list.data.head());
  // 10000 and -1000 need five characters and turn into asterisks, while -999 just fits in four.
  // The three values are spread over two nodes, so each limit comes from its own edit.
  head->h = 10000;
  head->next->k = -1000;
  head->next->l = -999;
  Scripted_console s("");
  show_statistics(s.console, "data.hkl", list.data);
  const std::vector<std::string> lines = split_lines(s.screen());
  ASSERT_EQ(lines.size(), 13u);
  // The low end is 0 although the smallest h left is 2, because the range starts from 0.
  EXPECT_EQ(lines[10], "       0 <= h <= ****");
  EXPECT_EQ(lines[11], "    **** <= k <=    2");
  EXPECT_EQ(lines[12], "    -999 <= l <=    3");
}

// The lines show the summary given, not the list summarised last: A's ranges after B's walk.
TEST(Summary, ShowsTheSummaryItIsGiven) {
  Test_list a("  -3   1   2    1.00    1.00   1\n   4   5   6    3.00    1.00   1\n");
  Test_list b("  -9  -8  -7    1.00    1.00   1\n  20  30  40    1.00    1.00   2\n");
  const Dataset_summary summary_a = summarize_dataset(a.head);
  // B is summarised after A and before anything is shown, so state shared between the two walks
  // would put B's values into A's lines below.
  const Dataset_summary summary_b = summarize_dataset(b.head);
  EXPECT_EQ(summary_b.k.low, -8);
  EXPECT_EQ(summary_b.l.high, 40);
  Scripted_console s("");
  show_summary(s.console, "a.hkl", summary_a, 1, a.reflection_count);
  const std::vector<std::string> lines = split_lines(s.screen());
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[4], " Number of twin components: 1");
  // (1 + 3) / 2 = 2.00 for A, where B would give 1.00.
  EXPECT_EQ(lines[6], " I average: 2.00");
  EXPECT_EQ(lines[10], "      -3 <= h <=    4");
  EXPECT_EQ(lines[11], "       0 <= k <=    5");
  EXPECT_EQ(lines[12], "       0 <= l <=    6");
}

TEST(Summary, DatasetNameField) {
  const std::string long_name(70, 'n');
  // The three lengths are 5, 64 and 70: below the field width, exactly at it and beyond it.
  for (const std::string& name : {std::string("a.hkl"), std::string(64, 'x'), long_name}) {
    Test_data_set list("   1   2   3    1.00    1.00   1\n");
    const std::vector<std::string> lines = summary_of(list, name);
    // A name longer than the field is expected whole, not cut. The size test also guards the
    // subtraction, which is unsigned: 64 - 70 would wrap to a huge count.
    const std::string field = name.size() < 64 ? name + std::string(64 - name.size(), ' ') : name;
    EXPECT_EQ(lines[0], " Dataset: " + field) << name;
  }
}

}  // namespace
