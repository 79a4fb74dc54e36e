// Menu command C: the dialogue, how answers select the point group, the reduction of the
// main chain and the re-sort, in-process, through the real binary and on real data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <tuple>
#include <vector>

#include "console/point_group_command.h"
#include "hklf5/hklf5_reader.h"
#include "list/sort.h"
#include "list_check.h"
#include "test_support.h"

namespace {

const std::string choice_screen =
    "\n Choose the new crystallographic point group:\n\n"
    " [1] 1\n [2] -1\n [3] 2\n [4] m\n [5] 2/m\n [6] 222\n [7] mm2\n [8] mmm\n [9] 4\n"
    " [10] -4\n [11] 4/m\n [12] 422\n [13] 4mm\n [14] -42m\n [15] -4m2\n [16] 4/mmm\n"
    " [17] 3\n [18] -3\n [19] 321\n [20] 312\n [21] 3m1\n [22] 31m\n [23] -3m1\n [24] -31m\n"
    " [25] 6\n [26] -6\n [27] 6/m\n [28] 622\n [29] 6mm\n [30] -6m2\n [31] -62m\n [32] 6/mmm\n"
    " [33] 23\n [34] m-3\n [35] 432\n [36] -43m\n [37] m-3m\n\n";
const std::string progress_lines =
    " Searching for symmetry-equivalent reflections...\n Sorting reflections...\n";

// Component 1: three Friedel-related or permuted copies of (1,2,3), an axial reflection and
// an overlap group whose main line is (3,2,1); component 2: one reflection.
const char* mixed_file =
    "   1   2   3  100.00   10.00   1\n"
    "   2   0   0   40.00    4.00   2\n"
    "   3   2   1   90.00    9.00   1\n"
    "  -1  -2  -3   80.00    8.00   1\n"
    "   1   2   3   50.00    5.00  -2\n"
    "   3   2   1   60.00    6.00   1\n"
    "   0   0   5   20.00    2.00   1\n";

struct Main_key {
  int32_t component, h, k, l, min_h, min_k, min_l;
  bool operator==(const Main_key&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Main_key& key) {
  return out << "c" << key.component << " (" << key.h << "," << key.k << "," << key.l << ") -> ("
             << key.min_h << "," << key.min_k << "," << key.min_l << ")";
}

std::vector<Main_key> main_keys(const Reflection_list* head) {
  std::vector<Main_key> keys;
  for (const Reflection_list* x = head; x != nullptr; x = x->next) {
    keys.push_back({x->component, x->h, x->k, x->l, x->min_h, x->min_k, x->min_l});
  }
  return keys;
}

const Reflection_list* find_main(const Reflection_list* head, int32_t h, int32_t k, int32_t l,
                                 bool with_group) {
  for (const Reflection_list* x = head; x != nullptr; x = x->next) {
    if (x->h == h && x->k == k && x->l == l && (x->next_overlap != nullptr) == with_group) return x;
  }
  return nullptr;
}

void choose(Test_data_set& list, const std::string& answer) {
  Scripted_console s(answer + "\n");
  change_point_group(s.console, list.data);
}

TEST(PointGroupCommand, OffersTheGroupsThenReducesAndSorts) {
  Test_data_set list(mixed_file);
  Scripted_console s("37\n");
  change_point_group(s.console, list.data);
  EXPECT_EQ(s.screen(), std::string(clear_marker) + "\n" + choice_screen + progress_lines);
  EXPECT_EQ(list.data.point_group(), 37);
  ASSERT_EQ(list.check(), "");
  EXPECT_EQ(check_sorted(list.data.head()), "");
  // The three copies of (1,2,3) now share (-3,-2,-1) and stand together; the overlap group
  // keeps its own indices and sorts after them.
  const std::vector<Main_key> keys = main_keys(list.data.head());
  ASSERT_EQ(keys.size(), 6u);
  EXPECT_EQ(keys[0], (Main_key{1, 0, 0, 5, -5, 0, 0}));
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(std::tie(keys[n].component, keys[n].min_h, keys[n].min_k, keys[n].min_l),
              std::make_tuple(1, -3, -2, -1))
        << keys[n];
  }
  EXPECT_EQ(keys[4], (Main_key{1, 3, 2, 1, 3, 2, 1}));
  EXPECT_EQ(keys[5], (Main_key{2, 2, 0, 0, -2, 0, 0}));
  const Reflection_list* member = list.data.head()->next->next->next->next->next_overlap;
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(std::tie(member->min_h, member->min_k, member->min_l), std::make_tuple(1, 2, 3));
}

TEST(PointGroupCommand, AnswerSelectsKeepsOrFallsBackToOne) {
  struct Case {
    const char* answer;
    int32_t selected;
  };
  const int32_t current = 16;
  const Case cases[] = {
      {"37", 37},
      {"5", 5},
      {"12", 12},
      {"123", 12},  // two characters count
      {" 7", 7},
      {"0", 1},
      {"38", 1},
      {"99", 1},
      {"-1", 1},
      {"", current},
      {"x", current},
      {"1.5", current},
      {"  5", current},
      {"16", current},
      // A listed symbol typed exactly chooses its group ("2/m" used to read as 2, the group
      // -1; "4/mmm" as 4, the group m); an integer stays a number of the list.
      {"2/m", 5},
      {"4/mmm", 16},
      {" m-3m ", 37},
      {"-3m1", 23},
      {"2", 2},
      {"4", 4},
      {"23", 23},
      {"-1", 1},
      {"2/M", 2},
      {"4/mm", 4},
      {"2 /m", 2},
  };
  for (const Case& c : cases) {
    Test_data_set list(mixed_file);
    list.data.choose_point_group(current);
    Scripted_console s(std::string(c.answer) + "\n");
    change_point_group(s.console, list.data);
    EXPECT_EQ(list.data.point_group(), c.selected) << "answer \"" << c.answer << "\"";
    EXPECT_EQ(list.check(), "") << "answer \"" << c.answer << "\"";
    EXPECT_EQ(check_sorted(list.data.head()), "") << "answer \"" << c.answer << "\"";
    EXPECT_TRUE(s.screen().ends_with(progress_lines)) << "answer \"" << c.answer << "\"";
  }
}

TEST(PointGroupCommand, TriplesFollowTheIndicesOfNonOverlappingMainNodesOnly) {
  Test_data_set list(mixed_file);
  choose(list, "37");
  // The index changes that a transformation makes reach the stored triple only at the next
  // reduction, and never for an overlap group.
  const Reflection_list* head = list.data.head();
  Reflection_list* group_main = const_cast<Reflection_list*>(find_main(head, 3, 2, 1, true));
  Reflection_list* single = const_cast<Reflection_list*>(find_main(head, 0, 0, 5, false));
  ASSERT_NE(group_main, nullptr);
  ASSERT_NE(single, nullptr);
  group_main->h = 4;
  single->l = 6;
  choose(list, "no");  // unreadable: same group, still recomputed and sorted
  EXPECT_EQ(list.data.point_group(), 37);
  // A sort may move nodes in memory: the two are found again by their indices.
  single = const_cast<Reflection_list*>(find_main(list.data.head(), 0, 0, 6, false));
  group_main = const_cast<Reflection_list*>(find_main(list.data.head(), 4, 2, 1, true));
  ASSERT_NE(group_main, nullptr);
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(std::tie(single->min_h, single->min_k, single->min_l), std::make_tuple(-6, 0, 0));
  EXPECT_EQ(std::tie(group_main->min_h, group_main->min_k, group_main->min_l),
            std::make_tuple(3, 2, 1));
  choose(list, "1");
  ASSERT_EQ(list.check(), "");
  EXPECT_EQ(check_sorted(list.data.head()), "");
  for (const Reflection_list* x = list.data.head(); x != nullptr; x = x->next) {
    if (x->next_overlap != nullptr) continue;
    EXPECT_EQ(std::tie(x->min_h, x->min_k, x->min_l), std::tie(x->h, x->k, x->l))
        << "(" << x->h << "," << x->k << "," << x->l << ")";
  }
  group_main = const_cast<Reflection_list*>(find_main(list.data.head(), 4, 2, 1, true));
  ASSERT_NE(group_main, nullptr);
  EXPECT_EQ(std::tie(group_main->min_h, group_main->min_k, group_main->min_l),
            std::make_tuple(3, 2, 1));
}

TEST(PointGroupCommand, EndOfInputAtTheChoiceStopsWithStatusTwo) {
  Test_data_set list(mixed_file);
  list.data.choose_point_group(5);
  Scripted_console s("");
  try {
    change_point_group(s.console, list.data);
    ADD_FAILURE() << "the command returned";
  } catch (const Program_stop& stop) {
    EXPECT_EQ(stop.status, 2);
  }
  EXPECT_EQ(list.data.point_group(), 5);
}

// The point group field of every summary the run showed, in order.
std::vector<std::string> summary_point_groups(const std::string& screen) {
  const std::string prefix = " Crystallographic point group: ";
  std::vector<std::string> fields;
  for (const std::string& line : split_lines(screen)) {
    if (line.starts_with(prefix)) fields.push_back(line.substr(prefix.size()));
  }
  return fields;
}

TEST(PointGroupCommand, BinaryShowsTheNewSymbolInTheSummary) {
  Temp_dir dir;
  const auto file = dir.write("mixed.hkl", mixed_file);
  const Run_result run = run_binary({file.string()}, "c\n16\ne\ny\n", dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const std::string clear = std::string(clear_marker) + "\n";
  const std::string dialogue = "\n" + clear + choice_screen + progress_lines + clear;
  EXPECT_NE(run.out.find(" [E] or [Ctrl+C] Exit\n" + dialogue + "\n Dravelkorn"), std::string::npos)
      << run.out;
  EXPECT_EQ(summary_point_groups(run.out), (std::vector<std::string>{"1    ", "4/mmm"}));
  EXPECT_NE(run.out.find(" Crystallographic point group: 4/mmm\n I average:"), std::string::npos);
}

TEST(PointGroupCommand, ConfirmedReloadReturnsToGroupOne) {
  Temp_dir dir;
  const auto file = dir.write("mixed.hkl", mixed_file);
  struct Case {
    const char* answer;
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      {"y", {"1    ", "4/mmm", "1    "}},
      {"n", {"1    ", "4/mmm", "4/mmm"}},
  };
  for (const Case& c : cases) {
    const Run_result run =
        run_in_process(file.string(), "c\n16\nx\n" + std::string(c.answer) + "\ne\ny\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(summary_point_groups(run.out), c.fields) << "reload answer " << c.answer;
  }
}

// Real twinned data: every non-overlapping main node is reduced by a rule worked out for the
// group by hand, and the overlap groups keep their own indices.
TEST(PointGroupCommand, RealDataReducedByHand) {
  using Rule = std::function<std::tuple<int32_t, int32_t, int32_t>(int32_t, int32_t, int32_t)>;
  struct Case {
    const char* file;
    const char* answer;
    Rule rule;
  };
  const Case cases[] = {
      // -1: the smaller of a reflection and its Friedel opposite.
      {"hklf5_crystals_bruce_shelx5.hkl", "2",
       [](int32_t h, int32_t k, int32_t l) {
         return std::min(std::make_tuple(h, k, l), std::make_tuple(-h, -k, -l));
       }},
      // 2 with b unique: (h,k,l) or (-h,k,-l), whichever has the smaller h, then l.
      {"hklf5_synthetic_zucker2_partial_overlap.hkl", "3",
       [](int32_t h, int32_t k, int32_t l) {
         return std::min(std::make_tuple(h, k, l), std::make_tuple(-h, k, -l));
       }},
      // 2/m: h and k made non-positive; l follows the sign flip of h, or is made
      // non-positive when h is 0.
      {"hklf5_synthetic_zucker2_partial_overlap.hkl", "5",
       [](int32_t h, int32_t k, int32_t l) {
         const int32_t new_l = h > 0 ? -l : h < 0 ? l : -std::abs(l);
         return std::make_tuple(-std::abs(h), -std::abs(k), new_l);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ", answer " + c.answer);
    const std::filesystem::path path = realdata_file(c.file);
    if (path.empty()) GTEST_SKIP() << "real data not available";
    Read_result read = read_hklf5_file(path.string());
    ASSERT_TRUE(read.ok()) << read.error;
    Data_set data(std::move(read));
    data.sort();
    Scripted_console s(std::string(c.answer) + "\n");
    change_point_group(s.console, data);
    ASSERT_EQ(check_list(data.head(), data.reflection_count()), "");
    ASSERT_EQ(check_sorted(data.head()), "");
    int32_t reduced = 0;
    for (const Reflection_list* x = data.head(); x != nullptr; x = x->next) {
      const auto expected =
          x->next_overlap != nullptr ? std::make_tuple(x->h, x->k, x->l) : c.rule(x->h, x->k, x->l);
      ASSERT_EQ(std::make_tuple(x->min_h, x->min_k, x->min_l), expected)
          << "(" << x->h << "," << x->k << "," << x->l << ")";
      if (std::make_tuple(x->min_h, x->min_k, x->min_l) != std::make_tuple(x->h, x->k, x->l)) {
        ++reduced;
      }
    }
    EXPECT_GT(reduced, 0);
  }
}

}  // namespace
