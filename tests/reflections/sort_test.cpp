// The bottom-up merge sort: key order, reversed ties, groups moving with their main node.
#include <gtest/gtest.h>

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
  for (const Reflection_list* x = list.head; x != nullptr; x = x->next) order.push_back(x->intensity);
  EXPECT_EQ(order, (std::vector<float>{5.0f, 4.0f, 2.0f, 1.0f}));
  const Reflection_list* group = list.head->next;
  EXPECT_EQ(group->next_overlap->group_head, group);
}

TEST(Sort, AscendingListIsUnchangedAndSingleNodeKeepsNullPrev) {
  Test_list list("   1   0   0    1.00    1.00   1\n   2   0   0    1.00    1.00   1\n");
  const Reflection_list* first = list.head;
  sort_reflections(list.head);
  EXPECT_EQ(list.head, first);
  Test_list one("   1   0   0    1.00    1.00   1\n");
  sort_reflections(one.head);
  EXPECT_EQ(one.head->prev, nullptr);
  Reflection_list* empty = nullptr;
  sort_reflections(empty);
  EXPECT_EQ(empty, nullptr);
}

}  // namespace
