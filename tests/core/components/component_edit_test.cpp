// The list work of the component commands on small fixtures: which lines go or change,
// how the chains are relinked, and the canonical triples left behind.
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/component_edit.h"
#include "core_test_support.h"
#include "hklf5/hklf5_format.h"
#include "list_check.h"
#include "symmetry/canonical.h"

namespace {

constexpr int32_t m3m = 37;  // m-3m: (1,2,3) reduces to (-3,-2,-1), (0,0,5) to (-5,0,0)

// One HKLF 5 line; the intensity tells the lines apart, sigma is always 1.
std::string hkl(int32_t h, int32_t k, int32_t l, float intensity, int32_t component) {
  std::string text;
  append_hklf5_line(text, {h, k, l}, intensity, 1.0f, component);
  return text;
}

// Canonical triples of the main nodes, in main chain order.
std::vector<Miller_indices> main_triples(const Reflection_list* head) {
  std::vector<Miller_indices> triples;
  for (const Reflection_list* x = head; x != nullptr; x = x->next) {
    triples.push_back({x->min_h, x->min_k, x->min_l});
  }
  return triples;
}

using Triples = std::vector<Miller_indices>;

// ---------------------------------------------------------------------------------------
// Deleting

// A group (3,2,1) -2 / (1,2,3) 1 first on the main chain, then a lone line of each component.
const std::string pair_group = hkl(3, 2, 1, 20.0f, -2) + hkl(1, 2, 3, 10.0f, 1) +
                               hkl(0, 0, 5, 30.0f, 1) + hkl(0, 0, 4, 40.0f, 2);
// A group of three lines: -2, -3, then the closing line 1.
const std::string triple_group =
    hkl(1, 1, 0, 20.0f, -2) + hkl(2, 0, 0, 30.0f, -3) + hkl(1, 2, 3, 10.0f, 1);

TEST(DomainKill, RemovesWithinScopeAndRelinksGroups) {
  using enum Delete_scope;
  struct Case {
    const char* name;
    const std::string& input;
    int32_t number;
    Delete_scope scope;
    std::string expected;  // saved form, main chain in its unsorted order
    Triples triples;
  };
  const Case cases[] = {
      // The closing line goes: the member closes nothing any more and is reduced by symmetry.
      {"pair, delete 1, O",
       pair_group,
       1,
       overlapping,
       hkl(3, 2, 1, 20.0f, 2) + hkl(0, 0, 5, 30.0f, 1) + hkl(0, 0, 4, 40.0f, 2),
       {{-3, -2, -1}, {0, 0, 5}, {0, 0, 4}}},
      {"pair, delete 2, O",
       pair_group,
       2,
       overlapping,
       hkl(1, 2, 3, 10.0f, 1) + hkl(0, 0, 5, 30.0f, 1) + hkl(0, 0, 4, 40.0f, 2),
       {{-3, -2, -1}, {0, 0, 5}, {0, 0, 4}}},
      // Scope N leaves the groups whole; the first main node goes, so head moves.
      {"pair, delete 1, N",
       pair_group,
       1,
       non_overlapping,
       hkl(3, 2, 1, 20.0f, -2) + hkl(1, 2, 3, 10.0f, 1) + hkl(0, 0, 4, 40.0f, 2),
       {{1, 2, 3}, {0, 0, 4}}},
      {"pair, delete 1, A",
       pair_group,
       1,
       all,
       hkl(3, 2, 1, 20.0f, 2) + hkl(0, 0, 4, 40.0f, 2),
       {{-3, -2, -1}, {0, 0, 4}}},
      // The promoted line of component 2 is caught by the non-overlapping phase.
      {"pair, delete 2, A",
       pair_group,
       2,
       all,
       hkl(1, 2, 3, 10.0f, 1) + hkl(0, 0, 5, 30.0f, 1),
       {{-3, -2, -1}, {0, 0, 5}}},
      {"pair, delete -2, A", pair_group, -2, all, pair_group, {{1, 2, 3}, {0, 0, 5}, {0, 0, 4}}},
      {"pair, delete 7, A", pair_group, 7, all, pair_group, {{1, 2, 3}, {0, 0, 5}, {0, 0, 4}}},
      // The first member closes the group and keeps the rest of the chain: raw indices.
      {"triple, delete 1, O",
       triple_group,
       1,
       overlapping,
       hkl(2, 0, 0, 30.0f, -3) + hkl(1, 1, 0, 20.0f, 2),
       {{1, 1, 0}}},
      {"triple, delete 2, O",
       triple_group,
       2,
       overlapping,
       hkl(2, 0, 0, 30.0f, -3) + hkl(1, 2, 3, 10.0f, 1),
       {{1, 2, 3}}},
      {"triple, delete 3, O",
       triple_group,
       3,
       overlapping,
       hkl(1, 1, 0, 20.0f, -2) + hkl(1, 2, 3, 10.0f, 1),
       {{1, 2, 3}}},
      {"triple, delete 1, A",
       triple_group,
       1,
       all,
       hkl(2, 0, 0, 30.0f, -3) + hkl(1, 1, 0, 20.0f, 2),
       {{1, 1, 0}}},
      {"triple, delete 1, N", triple_group, 1, non_overlapping, triple_group, {{1, 2, 3}}},
      // Only the first matching member of a group goes, here from the middle of the chain.
      {"middle member",
       hkl(1, 0, 0, 1.0f, -3) + hkl(2, 0, 0, 2.0f, -2) + hkl(3, 0, 0, 3.0f, -2) +
           hkl(4, 0, 0, 4.0f, -4) + hkl(5, 0, 0, 5.0f, 1),
       2,
       overlapping,
       hkl(1, 0, 0, 1.0f, -3) + hkl(3, 0, 0, 3.0f, -2) + hkl(4, 0, 0, 4.0f, -4) +
           hkl(5, 0, 0, 5.0f, 1),
       {{5, 0, 0}}},
      // Two lines of the same component: the closing line goes, the other one is examined
      // no further in this phase.
      {"same component, O",
       hkl(0, 0, 5, 20.0f, -2) + hkl(1, 2, 3, 10.0f, 2) + hkl(0, 0, 1, 1.0f, 1),
       2,
       overlapping,
       hkl(0, 0, 5, 20.0f, 2) + hkl(0, 0, 1, 1.0f, 1),
       {{-5, 0, 0}, {0, 0, 1}}},
      {"same component, A",
       hkl(0, 0, 5, 20.0f, -2) + hkl(1, 2, 3, 10.0f, 2) + hkl(0, 0, 1, 1.0f, 1),
       2,
       all,
       hkl(0, 0, 1, 1.0f, 1),
       {{0, 0, 1}}},
      // A promoted node in the middle and at the end of the main chain.
      {"group between others",
       hkl(0, 0, 1, 1.0f, 3) + hkl(0, 0, 5, 20.0f, -2) + hkl(1, 2, 3, 10.0f, 1) +
           hkl(0, 0, 2, 2.0f, 3) + hkl(1, 0, 0, 4.0f, -2) + hkl(0, 1, 0, 3.0f, 1),
       1,
       overlapping,
       hkl(0, 0, 1, 1.0f, 3) + hkl(0, 0, 5, 20.0f, 2) + hkl(0, 0, 2, 2.0f, 3) +
           hkl(1, 0, 0, 4.0f, 2),
       {{0, 0, 1}, {-5, 0, 0}, {0, 0, 2}, {-1, 0, 0}}},
  };
  for (const Case& c : cases) {
    Test_list list(c.input);
    const int32_t before = list.reflection_count;
    EXPECT_TRUE(domain_kill(list.head, c.number, c.scope, list.reflection_count, m3m)) << c.name;
    EXPECT_EQ(list.check(), "") << c.name;
    EXPECT_EQ(list.lines(), c.expected) << c.name;
    EXPECT_EQ(main_triples(list.head), c.triples) << c.name;
    EXPECT_EQ(before - list.reflection_count,
              static_cast<int32_t>(split_lines(c.input).size() - split_lines(c.expected).size()))
        << c.name;
  }
}

TEST(DomainKill, RefusesToRemoveTheLastMainNode) {
  using enum Delete_scope;
  struct Case {
    const char* name;
    std::string input;
    Delete_scope scope;
    std::string left;  // what is still there when the removal stops
  };
  const Case cases[] = {
      {"one line, N", hkl(1, 2, 3, 1.0f, 1), non_overlapping, hkl(1, 2, 3, 1.0f, 1)},
      {"one line, A", hkl(1, 2, 3, 1.0f, 1), all, hkl(1, 2, 3, 1.0f, 1)},
      {"two lines, N", hkl(1, 0, 0, 1.0f, 1) + hkl(2, 0, 0, 2.0f, 1), non_overlapping,
       hkl(2, 0, 0, 2.0f, 1)},
      // The group -1, 1 turns into one line of component 1 before the second phase.
      {"group, A", hkl(1, 0, 0, 1.0f, -1) + hkl(2, 0, 0, 2.0f, 1), all, hkl(1, 0, 0, 1.0f, 1)},
  };
  for (const Case& c : cases) {
    Test_list list(c.input);
    EXPECT_FALSE(domain_kill(list.head, 1, c.scope, list.reflection_count, m3m)) << c.name;
    EXPECT_EQ(list.check(), "") << c.name;
    EXPECT_EQ(list.lines(), c.left) << c.name;
  }
}

// ---------------------------------------------------------------------------------------
// Renaming

const std::string rename_fixture = hkl(1, 0, 0, 1.0f, -2) + hkl(2, 0, 0, 2.0f, -3) +
                                   hkl(3, 0, 0, 3.0f, 1) + hkl(4, 0, 0, 4.0f, 2) +
                                   hkl(5, 0, 0, 5.0f, -1) + hkl(6, 0, 0, 6.0f, 2);

TEST(RenameComponent, NewNumberKeepsTheSignOfEachLine) {
  struct Case {
    int32_t old_number;
    int32_t new_number;
    int32_t changed;
    std::string expected;
  };
  const Case cases[] = {
      {2, 5, 3,
       hkl(1, 0, 0, 1.0f, -5) + hkl(2, 0, 0, 2.0f, -3) + hkl(3, 0, 0, 3.0f, 1) +
           hkl(4, 0, 0, 4.0f, 5) + hkl(5, 0, 0, 5.0f, -1) + hkl(6, 0, 0, 6.0f, 5)},
      // Onto a component in use: the two become one.
      {2, 1, 3,
       hkl(1, 0, 0, 1.0f, -1) + hkl(2, 0, 0, 2.0f, -3) + hkl(3, 0, 0, 3.0f, 1) +
           hkl(4, 0, 0, 4.0f, 1) + hkl(5, 0, 0, 5.0f, -1) + hkl(6, 0, 0, 6.0f, 1)},
      {3, 7, 1,
       hkl(1, 0, 0, 1.0f, -2) + hkl(2, 0, 0, 2.0f, -7) + hkl(3, 0, 0, 3.0f, 1) +
           hkl(4, 0, 0, 4.0f, 2) + hkl(5, 0, 0, 5.0f, -1) + hkl(6, 0, 0, 6.0f, 2)},
      {0, 4, 0, rename_fixture},
      {2, 2, 0, rename_fixture},
  };
  for (const Case& c : cases) {
    Test_list list(rename_fixture);
    const Reflection_list* head = list.head;
    EXPECT_EQ(rename_component(list.head, c.old_number, c.new_number), c.changed)
        << c.old_number << " to " << c.new_number;
    EXPECT_EQ(list.check(), "") << c.old_number << " to " << c.new_number;
    EXPECT_EQ(list.lines(), c.expected) << c.old_number << " to " << c.new_number;
    EXPECT_EQ(list.head, head);  // not re-sorted
  }
}

TEST(RenameComponent, OnlyNumbersThatKeepTheSignRuleAndFitTheColumnAreValid) {
  const struct {
    int32_t old_number, new_number;
    Component_refusal refusal;
  } cases[] = {
      {2, 1, Component_refusal::none},
      {0, 1, Component_refusal::none},
      {0, 999, Component_refusal::none},
      {-1, 3, Component_refusal::invalid_number},
      {2, 0, Component_refusal::invalid_number},
      {2, -2, Component_refusal::invalid_number},
      // A member would be written as -1000: five characters in a field of four.
      {2, 1000, Component_refusal::beyond_column},
      {2, INT32_MAX, Component_refusal::beyond_column},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rename_refusal(c.old_number, c.new_number), c.refusal)
        << c.old_number << " to " << c.new_number;
  }
  EXPECT_EQ(twin_source_refusal(0), Component_refusal::none);
  EXPECT_EQ(twin_source_refusal(-1), Component_refusal::invalid_number);
  EXPECT_EQ(new_label_refusal(999), Component_refusal::none);
  EXPECT_EQ(new_label_refusal(1000), Component_refusal::beyond_column);
}

// ---------------------------------------------------------------------------------------
// Transforming

TEST(TransformedIndices, ProductsAndSumsWrapInThirtyTwoBits) {
  struct Case {
    Index_matrix matrix;
    Miller_indices hkl;
    Miller_indices expected;
  };
  const Case cases[] = {
      {{1, 1, 0, 0, 1, 0, 0, 0, 1}, {1, 2, 3}, {3, 2, 3}},
      {{0, 1, 0, 1, 0, 0, 0, 0, -1}, {1, 2, 3}, {2, 1, -3}},
      {{-1, 0, 0, 0, -1, 0, 0, 0, -1}, {1, -2, 0}, {-1, 2, 0}},
      {{2, 0, 0, 4, 0, 0, -1, 0, 0}, {1 << 30, 0, 0}, {INT32_MIN, 0, -(1 << 30)}},
      {{1, 1, 0, 0, 0, 0, 0, -1, 0}, {INT32_MAX, INT32_MAX, 0}, {-2, 0, INT32_MIN + 1}},
      {{-1, 0, 0, 0, 0, 0, 0, 0, 0}, {INT32_MIN, 5, 5}, {INT32_MIN, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.matrix * c.hkl, c.expected) << c.hkl.h << ' ' << c.hkl.k << ' ' << c.hkl.l;
  }
}

// The determinant is formed exactly: products of three 32-bit elements overflow 64 bits, and
// a wrapped sum can be 0 for a regular matrix (2^30 * 2^30 * 16 = 2^64) or not for a
// singular one.
TEST(SingularMatrices, DeterminantZeroFormedExactly) {
  const struct {
    Index_matrix matrix;
    bool singular;
  } cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0, 0}, true},
      {{1, 0, 0, 0, 1, 0, 0, 0, 1}, false},
      {{-1, 0, 0, 0, -1, 0, 0, 0, 1}, false},
      {{2, 0, 0, 0, 0, 0, 0, 0, 0}, true},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9}, true},
      {{1 << 30, 0, 0, 0, 1 << 30, 0, 0, 0, 16}, false},
      {{INT32_MAX, INT32_MIN, 0, INT32_MAX, INT32_MIN, 0, 0, 0, 1}, true},
      {{INT32_MIN, 0, 0, 0, INT32_MIN, 0, 0, 0, INT32_MIN}, false},
      {{INT32_MAX, 1, 0, INT32_MAX - 1, 1, 0, 0, 0, INT32_MAX}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_singular(c.matrix), c.singular) << c.matrix[0];
}

TEST(TransformComponent, ChangesOnlyTheIndicesOfTheChosenComponent) {
  const std::string input = hkl(1, 2, 3, 1.0f, -2) + hkl(4, 5, 6, 2.0f, 1) + hkl(7, 8, 9, 3.0f, 2) +
                            hkl(1, 0, 0, 4.0f, 3);
  const Index_matrix swap = {0, 1, 0, 1, 0, 0, 0, 0, -1};
  struct Case {
    int32_t number;
    int32_t changed;
    std::string expected;
  };
  const Case cases[] = {
      {2, 2,
       hkl(2, 1, -3, 1.0f, -2) + hkl(4, 5, 6, 2.0f, 1) + hkl(8, 7, -9, 3.0f, 2) +
           hkl(1, 0, 0, 4.0f, 3)},
      {-2, 2,
       hkl(2, 1, -3, 1.0f, -2) + hkl(4, 5, 6, 2.0f, 1) + hkl(8, 7, -9, 3.0f, 2) +
           hkl(1, 0, 0, 4.0f, 3)},
      {0, 4,
       hkl(2, 1, -3, 1.0f, -2) + hkl(5, 4, -6, 2.0f, 1) + hkl(8, 7, -9, 3.0f, 2) +
           hkl(0, 1, 0, 4.0f, 3)},
      {5, 0, input},
  };
  for (const Case& c : cases) {
    Test_list list(input);
    std::vector<Miller_indices> triples;
    for (const Reflection_list* x = list.head; x != nullptr; x = walk_next(x)) {
      triples.push_back({x->min_h, x->min_k, x->min_l});
    }
    EXPECT_EQ(transform_component(list.head, c.number, swap), c.changed) << c.number;
    EXPECT_EQ(list.check(), "") << c.number;
    EXPECT_EQ(list.lines(), c.expected) << c.number;
    // The canonical triples still describe the indices as read.
    std::size_t i = 0;
    for (const Reflection_list* x = list.head; x != nullptr; x = walk_next(x), ++i) {
      EXPECT_EQ((Miller_indices{x->min_h, x->min_k, x->min_l}), triples[i]) << c.number;
    }
  }
}

// ---------------------------------------------------------------------------------------
// Adding by twin law

const Index_matrix inversion = {-1, 0, 0, 0, -1, 0, 0, 0, -1};

TEST(LabelsInUse, WalkOrderAndSmallestFreeLabel) {
  Test_list list(hkl(1, 0, 0, 1.0f, 4) + hkl(2, 0, 0, 1.0f, -3) + hkl(3, 0, 0, 1.0f, 1) +
                 hkl(4, 0, 0, 1.0f, 3));
  // The walk meets a group's closing line before its members.
  EXPECT_EQ(labels_in_use(list.head), (std::vector<uint32_t>{4, 1, 3}));
  struct Case {
    std::vector<uint32_t> labels;
    int32_t expected;
  };
  const Case cases[] = {
      {{1}, 2},
      {{1, 3}, 2},
      {{3, 1, 2}, 4},
      {{0}, 1},
      {{2, 4000}, 1},
      {{}, 1},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 13},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(smallest_free_label(c.labels), c.expected) << testing::PrintToString(c.labels);
  }
}

TEST(AddTwinComponent, NewLinesArePlacedInTheMatchingGroups) {
  struct Case {
    const char* name;
    std::string input;
    int32_t number;
    int32_t label;
    std::string expected;
  };
  const Case cases[] = {
      {"lone reflection", hkl(1, 2, 3, 10.0f, 1), 1, 2,
       hkl(-1, -2, -3, 10.0f, -2) + hkl(1, 2, 3, 10.0f, 1)},
      {"labels 1 and 3", hkl(1, 2, 3, 10.0f, 1) + hkl(0, 0, 1, 5.0f, 3), 3, 2,
       hkl(1, 2, 3, 10.0f, 1) + hkl(0, 0, -1, 5.0f, -2) + hkl(0, 0, 1, 5.0f, 3)},
      {"group, main node", hkl(1, 0, 0, 20.0f, -2) + hkl(1, 2, 3, 10.0f, 1), 1, 3,
       hkl(-1, -2, -3, 10.0f, -3) + hkl(1, 0, 0, 20.0f, -2) + hkl(1, 2, 3, 10.0f, 1)},
      {"group, member", hkl(1, 0, 0, 20.0f, -2) + hkl(1, 2, 3, 10.0f, 1), 2, 3,
       hkl(1, 0, 0, 20.0f, -2) + hkl(-1, 0, 0, 20.0f, -3) + hkl(1, 2, 3, 10.0f, 1)},
      {"group, last of two members",
       hkl(1, 0, 0, 20.0f, -3) + hkl(0, 1, 0, 30.0f, -2) + hkl(1, 2, 3, 10.0f, 1), 2, 4,
       hkl(1, 0, 0, 20.0f, -3) + hkl(0, 1, 0, 30.0f, -2) + hkl(0, -1, 0, 30.0f, -4) +
           hkl(1, 2, 3, 10.0f, 1)},
      // Both lines match, and each gets its own new line.
      {"group -1, 1", hkl(1, 0, 0, 20.0f, -1) + hkl(1, 2, 3, 10.0f, 1), 1, 2,
       hkl(-1, -2, -3, 10.0f, -2) + hkl(1, 0, 0, 20.0f, -1) + hkl(-1, 0, 0, 20.0f, -2) +
           hkl(1, 2, 3, 10.0f, 1)},
      {"nothing matches", hkl(1, 2, 3, 10.0f, 1), 4, 2, hkl(1, 2, 3, 10.0f, 1)},
  };
  for (const Case& c : cases) {
    Test_list list(c.input);
    const int32_t before = list.reflection_count;
    const int32_t label = smallest_free_label(labels_in_use(list.head));
    EXPECT_EQ(label, c.label) << c.name;
    const int32_t added =
        add_twin_component(list.head, c.number, label, inversion, list.reflection_count);
    EXPECT_EQ(list.check(), "") << c.name;
    EXPECT_EQ(list.lines(), c.expected) << c.name;
    const auto grown =
        static_cast<int32_t>(split_lines(c.expected).size() - split_lines(c.input).size());
    EXPECT_EQ(added, grown) << c.name;
    EXPECT_EQ(list.reflection_count - before, grown) << c.name;
  }
}

TEST(AddTwinComponent, CanonicalTriplesOfTheNewGroups) {
  Test_list list(hkl(1, 2, 3, 10.0f, 1) + hkl(0, 0, 5, 7.0f, 2));
  // Triples as a point group command would have left them.
  list.head->min_h = -3;
  list.head->min_k = -2;
  list.head->min_l = -1;
  list.head->next->min_h = -5;
  list.head->next->min_l = 0;
  const Index_matrix twin_law = {0, 1, 0, 1, 0, 0, 0, 0, -1};
  ASSERT_EQ(add_twin_component(list.head, 1, 3, twin_law, list.reflection_count), 1);
  ASSERT_EQ(list.check(), "");
  const Reflection_list* twin = list.head->next_overlap;
  EXPECT_EQ((Miller_indices{twin->h, twin->k, twin->l}), (Miller_indices{2, 1, -3}));
  EXPECT_EQ((Miller_indices{twin->min_h, twin->min_k, twin->min_l}), (Miller_indices{2, 1, -3}));
  EXPECT_EQ(twin->sigma, 1.0f);
  // The main node now heads a group and keeps its raw indices; the untouched node does not.
  EXPECT_EQ(main_triples(list.head), (Triples{{1, 2, 3}, {-5, 0, 0}}));
}

// ---------------------------------------------------------------------------------------
// Real data

// Every group of this non-merohedral twin is -2 then 1; the other 3408 lines are component 1.
TEST(ComponentEditsOnRealData, RemovingTheAddedComponentRestoresTheList) {
  const std::filesystem::path path = realdata_file("hklf5_crystals_bruce_shelx5.hkl");
  if (path.empty()) GTEST_SKIP() << "real data folder missing";
  constexpr int32_t minus_1 = 2;
  Test_list list(read_file(path));
  ASSERT_EQ(list.reflection_count, 11930);
  ASSERT_TRUE(domain_kill(list.head, 2, Delete_scope::overlapping, list.reflection_count, minus_1));
  ASSERT_EQ(list.check(), "");
  EXPECT_EQ(list.reflection_count, 7669);
  EXPECT_EQ(labels_in_use(list.head), (std::vector<uint32_t>{1}));
  // Reduced under -1 as the point group command would leave them.
  reduce_list(list.head, minus_1);
  const std::string lone_lines = list.lines();
  const std::vector<Miller_indices> lone_triples = main_triples(list.head);

  // Each lone line becomes a group with its Friedel opposite, then loses it again.
  EXPECT_EQ(smallest_free_label(labels_in_use(list.head)), 2);
  EXPECT_EQ(add_twin_component(list.head, 1, 2, inversion, list.reflection_count), 7669);
  ASSERT_EQ(list.check(), "");
  for (const Reflection_list* x = list.head; x != nullptr; x = x->next) {
    ASSERT_NE(x->next_overlap, nullptr);
    ASSERT_EQ(x->next_overlap->next_overlap, nullptr);
  }
  ASSERT_TRUE(domain_kill(list.head, 2, Delete_scope::overlapping, list.reflection_count, minus_1));
  ASSERT_EQ(list.check(), "");
  EXPECT_EQ(list.lines(), lone_lines);
  EXPECT_EQ(main_triples(list.head), lone_triples);
}

}  // namespace
