// The bottom-up merge sort: key order, reversed ties, groups moving with their main node.
#include <algorithm>
#include <array>
#include <random>

#include <gtest/gtest.h>

#include "reflections/hklf5_format.h"

#include "reflections/list_check.h"
#include "reflections/sort.h"
#include "test_support.h"

namespace {

TEST(Sort, EqualKeysComeOutReversed) {
  Test_list list(
      "   1   1   1    1.00    1.00   1\n   1   1   1    2.00    1.00   1\n"
      "   1   1   1    3.00    1.00   1\n");
  sort_reflections(list.head);
  ASSERT_EQ(list.check(), "");
  EXPECT_EQ(list.head->intensity, 3.0f);
  EXPECT_EQ(list.head->next->intensity, 2.0f);
  EXPECT_EQ(list.head->next->next->intensity, 1.0f);
}

TEST(Sort, ComponentFirstThenCanonicalIndices) {
  Test_list list(
      "  -9  -9  -9    1.00    1.00   2\n   5   5   5    2.00    1.00   1\n"
      "   1   2   3    3.00    1.00  -2\n   1   2   3    4.00    1.00   1\n"
      "   0  -1   0    5.00    1.00   1\n");
  sort_reflections(list.head);
  ASSERT_EQ(list.check(), "");
  EXPECT_EQ(check_sorted(list.head), "");
  std::vector<float> order;
  for (const Reflection_list* x = list.head; x != nullptr; x = x->next) {
    order.push_back(x->intensity);
  }
  EXPECT_EQ(order, (std::vector<float>{5.0f, 4.0f, 2.0f, 1.0f}));
  const Reflection_list* group = list.head->next;
  EXPECT_EQ(group->next_overlap->group_head, group);
}

TEST(Sort, AscendingListIsUnchangedAndSingleNodeKeepsNullPrev) {
  Test_list list("   1   0   0    1.00    1.00   1\n   2   0   0    1.00    1.00   1\n");
  const std::string before = list.lines();
  sort_reflections(list.head);
  EXPECT_EQ(list.lines(), before);
  Test_list one("   1   0   0    1.00    1.00   1\n");
  sort_reflections(one.head);
  EXPECT_EQ(one.head->prev, nullptr);
  Reflection_list* empty = nullptr;
  sort_reflections(empty);
  EXPECT_EQ(empty, nullptr);
}


// Ties on larger lists of every length class. The merge takes the newer run's node on equal
// keys, so within each merged run equal keys stand in the reverse of their input order; by
// induction the result is ordered by key with ties reversed, which is exactly what a stable
// sort of the reversed input gives. Overlap chains must travel with their main nodes.
TEST(Sort, MatchesAStableSortOfTheReversedInput) {
  std::mt19937 random(20180821);
  for (const int32_t spots : {2, 3, 5, 17, 64, 100, 1023, 1024, 1025, 4099}) {
    // Few distinct keys, so that most nodes tie with many others; the intensity field
    // numbers the spots in file order.
    std::string text;
    std::vector<std::array<int32_t, 4>> keys;
    for (int32_t i = 0; i < spots; ++i) {
      const int32_t component = static_cast<int32_t>(random() % 3) + 1;
      const int32_t h = static_cast<int32_t>(random() % 3) - 1;
      const int32_t k = static_cast<int32_t>(random() % 2);
      const int32_t l = static_cast<int32_t>(random() % 2) + 1;  // never 0 0 0
      if (random() % 4 == 0) {
        append_hklf5_line(text, k, h, l, static_cast<float>(i), 0.5f, -component - 1);
      }
      append_hklf5_line(text, h, k, l, static_cast<float>(i), 1.0f, component);
      keys.push_back({component, h, k, l});
    }
    Test_list list(text);
    sort_reflections(list.head);
    ASSERT_EQ(list.check(), "") << spots;
    std::vector<int32_t> expected(static_cast<std::size_t>(spots));
    for (int32_t i = 0; i < spots; ++i) expected[static_cast<std::size_t>(i)] = spots - 1 - i;
    std::stable_sort(expected.begin(), expected.end(), [&keys](int32_t a, int32_t b) {
      return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
    });
    std::vector<int32_t> order;
    for (const Reflection_list* x = list.head; x != nullptr; x = x->next) {
      order.push_back(static_cast<int32_t>(x->intensity));
      for (const Reflection_list* m = x->next_overlap; m != nullptr; m = m->next_overlap) {
        EXPECT_EQ(m->intensity, x->intensity) << spots;  // still its own group
      }
    }
    EXPECT_EQ(order, expected) << spots;
  }
}

}  // namespace
