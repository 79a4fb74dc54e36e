// The bottom-up merge sort: key order, reversed ties, groups moving with their main node.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hklf5/hklf5_format.h"

#include "core_test_support.h"
#include "list/sort.h"
#include "list_check.h"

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
        append_hklf5_line(text, {k, h, l}, static_cast<float>(i), 0.5f, -component - 1);
      }
      append_hklf5_line(text, {h, k, l}, static_cast<float>(i), 1.0f, component);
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

// Every key form against the linked-list merge sort itself: narrow ranges (the packed key),
// fields beyond 16 bits (packed in a second walk), and spreads that need more than 64 bits
// (the merge sort is the sort). Ties are many in each; the intensity numbers the spots.
TEST(Sort, EveryKeyFormGivesTheMergeSortOrder) {
  struct Case {
    const char* name;
    int32_t spread;  // indices are drawn from a few values times this step
    bool wide_components;
  };
  const Case cases[] = {
      {"narrow", 1, false},
      {"beyond 16 bits", 40000, false},
      {"beyond 64 bits", 1 << 30, true},
  };
  std::mt19937 random(7);
  for (const Case& c : cases) {
    const auto pick = [&](int32_t values) {
      return static_cast<int32_t>(static_cast<int64_t>(random() % static_cast<uint32_t>(values)) -
                                  values / 2) *
             c.spread;
    };
    std::vector<std::array<int32_t, 4>> keys;
    for (int32_t i = 0; i < 3000; ++i) {
      const int32_t component =
          c.wide_components ? (random() % 2 == 0 ? INT32_MAX - 1 : INT32_MIN + 1) : pick(3);
      keys.push_back({component, pick(3), pick(3), pick(2)});
    }
    // Both lists are built alike; only the triples and components are set by hand.
    std::string text;
    for (int32_t i = 0; i < 3000; ++i) {
      if (i % 5 == 0) append_hklf5_line(text, {1, 1, 1}, static_cast<float>(i), 1.0f, -2);
      append_hklf5_line(text, {1, 1, 1}, static_cast<float>(i), 1.0f, 1);
    }
    Test_list radix(text);
    Test_list merge(text);
    for (Test_list* list : {&radix, &merge}) {
      int32_t i = 0;
      for (Reflection_list* x = list->head; x != nullptr; x = x->next, ++i) {
        const auto& key = keys[static_cast<std::size_t>(i)];
        x->component = key[0];
        x->min_h = key[1];
        x->min_k = key[2];
        x->min_l = key[3];
      }
    }
    sort_reflections(radix.head);
    merge_sort_reflections(merge.head);
    // Components of either sign on main nodes: the links are checked, not the sign rule.
    ASSERT_EQ(check_list(radix.head, radix.reflection_count, false), "") << c.name;
    EXPECT_EQ(check_sorted(radix.head), "") << c.name;
    std::vector<float> radix_order;
    std::vector<float> merge_order;
    for (const Reflection_list* x = radix.head; x != nullptr; x = x->next) {
      radix_order.push_back(x->intensity);
      // The nodes moved in the pool with all their fields (packed in their link space on the
      // way when the spreads are narrow, partly beside the list when not).
      const auto& key = keys[static_cast<std::size_t>(x->intensity)];
      const std::array<int32_t, 4> moved{x->component, x->min_h, x->min_k, x->min_l};
      ASSERT_EQ(moved, key) << c.name;
      ASSERT_EQ(x->h, 1) << c.name;
      ASSERT_EQ(x->sigma, 1.0f) << c.name;
      for (const Reflection_list* m = x->next_overlap; m != nullptr; m = m->next_overlap) {
        ASSERT_EQ(m->intensity, x->intensity) << c.name;
        ASSERT_EQ(m->component, -2) << c.name;
        ASSERT_EQ(m->min_l, 1) << c.name;
      }
    }
    for (const Reflection_list* x = merge.head; x != nullptr; x = x->next) {
      merge_order.push_back(x->intensity);
    }
    EXPECT_EQ(radix_order, merge_order) << c.name;
  }
}

// A sort lays the nodes out in the order of the standard walk. Nodes taken from
// the free list after a merge come from anywhere, and a second list shares the pool: each
// sort must order its own list's nodes and leave the other list whole.
TEST(Sort, NodesLieInWalkOrderAndOtherListsStayWhole) {
  std::string text;
  std::mt19937 random(3);
  for (int32_t i = 0; i < 2000; ++i) {
    const int32_t h = static_cast<int32_t>(random() % 7) - 3;
    const int32_t k = static_cast<int32_t>(random() % 5) - 2;
    const int32_t l = static_cast<int32_t>(random() % 3) + 1;
    if (random() % 4 == 0) append_hklf5_line(text, {k, h, l}, 5.0f, 1.0f, -2);
    append_hklf5_line(text, {h, k, l}, static_cast<float>(i % 97) + 1.0f, 1.0f,
                      static_cast<int32_t>(random() % 3) + 1);
  }
  Test_list first(text);
  sort_reflections(first.head);
  // Drop every third spot, then read a second list into the freed nodes.
  int32_t i = 0;
  for (Reflection_list* x = first.head->next; x != nullptr; ++i) {
    Reflection_list* following = x->next;
    if (i % 3 == 0) {
      x->prev->next = following;
      if (following != nullptr) following->prev = x->prev;
      for (Reflection_list* m = x->next_overlap; m != nullptr;) {
        Reflection_list* next_member = m->next_overlap;
        free_node(m);
        --first.reflection_count;
        m = next_member;
      }
      free_node(x);
      --first.reflection_count;
    }
    x = following;
  }
  Test_list second(text);
  const std::string first_lines = first.lines();
  const std::string second_lines = second.lines();
  for (Test_list* sorted : {&second, &first}) {
    sort_reflections(sorted->head);
    ASSERT_EQ(sorted->check(), "");
    EXPECT_EQ(check_sorted(sorted->head), "");
    std::less<const Reflection_list*> before;
    for (const Reflection_list* x = sorted->head; walk_next(x) != nullptr; x = walk_next(x)) {
      ASSERT_TRUE(before(x, walk_next(x)));
    }
  }
  // The same lines as before, in sorted order.
  const auto sorted_lines = [](const std::string& text_lines) {
    std::vector<std::string> lines = split_lines(text_lines);
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  EXPECT_EQ(sorted_lines(first.lines()), sorted_lines(first_lines));
  EXPECT_EQ(sorted_lines(second.lines()), sorted_lines(second_lines));
}

}  // namespace
