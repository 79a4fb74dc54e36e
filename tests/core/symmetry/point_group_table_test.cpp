// The point-group table: symbols, and every equivalence list checked as a group (identity,
// order, closure, rotations and their negations) and for the orientation of its axes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <sstream>
#include <vector>

#include "symmetry/point_group_table.h"

namespace {

using Triple_set = std::set<Miller_indices>;

std::string describe(Miller_indices t) {
  std::ostringstream text;
  text << "(" << t.h << "," << t.k << "," << t.l << ")";
  return text.str();
}

std::string describe(const Triple_set& set) {
  std::string text;
  for (const Miller_indices& t : set) text += describe(t) + " ";
  return text;
}

// Every equivalent the list gives for (h, k, l), each once.
Triple_set equivalents(int32_t index, Miller_indices hkl) {
  Triple_set set;
  for (const Index_matrix& op : point_group_operations(index)) set.insert(op * hkl);
  return set;
}

// An operation as its integer matrix, row by row, so operations can be compared and composed.
using Matrix = std::array<int32_t, 9>;

Matrix product(const Matrix& a, const Matrix& b) {
  Matrix c{};
  for (int r = 0; r < 3; ++r) {
    for (int s = 0; s < 3; ++s) {
      for (int t = 0; t < 3; ++t) c[r * 3 + s] += a[r * 3 + t] * b[t * 3 + s];
    }
  }
  return c;
}

Matrix negated(Matrix m) {
  for (int32_t& x : m) x = -x;
  return m;
}

int32_t determinant(const Matrix& m) {
  return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
         m[2] * (m[3] * m[7] - m[4] * m[6]);
}

std::vector<Matrix> matrices_of(int32_t index) {
  std::vector<Matrix> matrices;
  for (const Index_matrix& op : point_group_operations(index)) matrices.push_back(op.elements);
  return matrices;
}

TEST(PointGroupTable, SymbolFieldIsFiveCharactersAndFallsBackToGroupOne) {
  struct Case {
    int32_t index;
    const char* field;
  };
  const Case cases[] = {
      {1, "1    "},  {2, "-1   "},  {16, "4/mmm"},        {32, "6/mmm"},
      {33, "23   "}, {37, "m-3m "}, {0, "1    "},         {-1, "1    "},
      {38, "1    "}, {99, "1    "}, {INT32_MIN, "1    "}, {INT32_MAX, "1    "},
  };
  for (const Case& c : cases) EXPECT_EQ(show_point_group(c.index), c.field) << "index " << c.index;
}

TEST(PointGroupTable, MenuLineOffersTheSymbolUnderItsIndex) {
  for (int32_t index = 1; index <= point_group_count; ++index) {
    std::string symbol = show_point_group(index);
    ASSERT_EQ(symbol.size(), 5u);
    symbol.erase(symbol.find_last_not_of(' ') + 1);
    EXPECT_EQ(point_group_menu_line(index), " [" + std::to_string(index) + "] " + symbol);
  }
}

TEST(PointGroupTable, NoOperationsOutsideTheTable) {
  for (int32_t index : {0, -1, 38, INT32_MIN, INT32_MAX}) {
    EXPECT_TRUE(point_group_operations(index).empty()) << "index " << index;
  }
}

// Per entry: the order of the group, and for the centrosymmetric entries the entry of their
// rotation subgroup (a rotation group names itself; 0 for the others).
struct Group_case {
  int32_t index;
  std::size_t order;
  int32_t rotations;
};
const Group_case group_cases[] = {
    {1, 1, 1},   {2, 2, 1},    {3, 2, 3},    {4, 2, 0},    {5, 4, 3},    {6, 4, 6},    {7, 4, 0},
    {8, 8, 6},   {9, 4, 9},    {10, 4, 0},   {11, 8, 9},   {12, 8, 12},  {13, 8, 0},   {14, 8, 0},
    {15, 8, 0},  {16, 16, 12}, {17, 3, 17},  {18, 6, 17},  {19, 6, 19},  {20, 6, 20},  {21, 6, 0},
    {22, 6, 0},  {23, 12, 19}, {24, 12, 20}, {25, 6, 25},  {26, 6, 0},   {27, 12, 25}, {28, 12, 28},
    {29, 12, 0}, {30, 12, 0},  {31, 12, 0},  {32, 24, 28}, {33, 12, 33}, {34, 24, 33}, {35, 24, 35},
    {36, 24, 0}, {37, 48, 35},
};

bool is_centrosymmetric(const Group_case& c) { return c.rotations != 0 && c.rotations != c.index; }

TEST(PointGroupTable, EveryListIsAGroupOfTheStatedOrder) {
  const Matrix identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (const Group_case& c : group_cases) {
    SCOPED_TRACE("point group " + std::to_string(c.index) + " " + show_point_group(c.index));
    const std::vector<Matrix> group = matrices_of(c.index);
    ASSERT_EQ(group.size(), c.order);
    EXPECT_EQ(group.front(), identity);
    const std::set<Matrix> distinct(group.begin(), group.end());
    EXPECT_EQ(distinct.size(), c.order);
    // A general reflection has as many equivalents as the group has operations.
    EXPECT_EQ(equivalents(c.index, {1, 2, 3}).size(), c.order);
    for (const Matrix& a : group) {
      for (const Matrix& b : group) EXPECT_TRUE(distinct.contains(product(a, b)));
    }
  }
}

TEST(PointGroupTable, EquivalentsGiveTheSameSetAgain) {
  const Miller_indices probes[] = {{1, 2, 3}, {-6, 0, 0}, {3, 0, 1},
                                   {0, 0, 5}, {2, 2, 0},  {4, -2, 7}};
  for (const Group_case& c : group_cases) {
    for (const Miller_indices& probe : probes) {
      const Triple_set set = equivalents(c.index, probe);
      for (const Miller_indices& member : set) {
        EXPECT_EQ(equivalents(c.index, member), set)
            << "point group " << c.index << ", " << describe(probe) << " via " << describe(member);
      }
    }
  }
}

TEST(PointGroupTable, CentrosymmetricListsAreRotationsPlusTheirNegations) {
  const Matrix inversion{-1, 0, 0, 0, -1, 0, 0, 0, -1};
  for (const Group_case& c : group_cases) {
    SCOPED_TRACE("point group " + std::to_string(c.index) + " " + show_point_group(c.index));
    const std::vector<Matrix> group = matrices_of(c.index);
    const std::set<Matrix> set(group.begin(), group.end());
    if (is_centrosymmetric(c)) {
      std::set<Matrix> expected;
      for (const Matrix& m : matrices_of(c.rotations)) {
        expected.insert(m);
        expected.insert(negated(m));
      }
      EXPECT_EQ(set, expected);
    } else {
      // Friedel opposites stay apart: no inversion, so (1,2,3) is not equivalent to (-1,-2,-3).
      EXPECT_FALSE(set.contains(inversion));
      EXPECT_FALSE(equivalents(c.index, {1, 2, 3}).contains({-1, -2, -3}));
    }
    if (c.rotations == c.index) {
      for (const Matrix& m : group) EXPECT_EQ(determinant(m), 1);
    } else {
      const auto improper = std::count_if(group.begin(), group.end(),
                                          [](const Matrix& m) { return determinant(m) == -1; });
      EXPECT_EQ(static_cast<std::size_t>(improper) * 2, c.order);
    }
  }
}

TEST(PointGroupTable, EquivalentsOfSpecialAndGeneralReflections) {
  struct Case {
    int32_t index;
    Miller_indices reflection;
    Triple_set expected;
  };
  const Triple_set minus_3m1_axis{{-6, 0, 0}, {-6, 6, 0}, {0, -6, 0},
                                  {0, 6, 0},  {6, -6, 0}, {6, 0, 0}};
  const Case cases[] = {
      {17, {1, 2, 3}, {{1, 2, 3}, {-3, 1, 3}, {2, -3, 3}}},
      {3, {1, 2, 3}, {{1, 2, 3}, {-1, 2, -3}}},
      {3, {-1, -2, -3}, {{-1, -2, -3}, {1, -2, 3}}},
      {4, {1, 2, 3}, {{1, 2, 3}, {1, -2, 3}}},
      {23, {-6, 0, 0}, minus_3m1_axis},
      {23, {-6, 6, 0}, minus_3m1_axis},
      {19, {1, 0, 0}, {{1, 0, 0}, {-1, 1, 0}, {0, -1, 0}, {0, 1, 0}, {1, -1, 0}, {-1, 0, 0}}},
      {20, {1, 0, 0}, {{1, 0, 0}, {-1, 1, 0}, {0, -1, 0}}},
      {9, {1, 2, 3}, {{1, 2, 3}, {-1, -2, 3}, {-2, 1, 3}, {2, -1, 3}}},
      {10, {1, 2, 3}, {{1, 2, 3}, {-1, -2, 3}, {-2, 1, -3}, {2, -1, -3}}},
      {26, {1, 2, 3}, {{1, 2, 3}, {-3, 1, 3}, {2, -3, 3}, {1, 2, -3}, {-3, 1, -3}, {2, -3, -3}}},
      {33, {0, 0, 5}, {{0, 0, 5}, {0, 0, -5}, {5, 0, 0}, {-5, 0, 0}, {0, 5, 0}, {0, -5, 0}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(equivalents(c.index, c.reflection), c.expected)
        << "point group " << c.index << ", " << describe(c.reflection) << ": got "
        << describe(equivalents(c.index, c.reflection));
  }
}

// The orientation of the axes and mirrors: the two settings of a pair must differ.
TEST(PointGroupTable, SettingsPlaceAxesAndMirrorsAsPublished) {
  struct Case {
    int32_t index;
    Miller_indices a, b;
    bool equivalent;
  };
  const Case cases[] = {
      {3, {1, 2, 3}, {-1, 2, -3}, true},  // twofold axis along b
      {3, {1, 2, 3}, {1, -2, 3}, false},
      {4, {1, 2, 3}, {1, -2, 3}, true},    // mirror perpendicular to b
      {14, {1, 2, 3}, {1, -2, -3}, true},  // -42m: twofold axis along a
      {14, {1, 2, 3}, {2, 1, 3}, true},    // mirror containing c and a diagonal
      {14, {1, 2, 3}, {1, -2, 3}, false},
      {15, {1, 2, 3}, {1, -2, 3}, true},  // -4m2: mirror perpendicular to b
      {15, {1, 2, 3}, {2, 1, -3}, true},  // twofold axis along a diagonal
      {15, {1, 2, 3}, {2, 1, 3}, false},
      {19, {3, 0, 1}, {0, 3, -1}, true},  // 321: twofold axes along a, b and a+b
      {20, {3, 0, 1}, {0, 3, -1}, false},
      {20, {3, 0, 1}, {0, -3, -1}, true},  // 312: twofold axis along a-b
      {22, {1, 2, 3}, {2, 1, 3}, true},    // 31m
      {24, {1, 2, 3}, {2, 1, 3}, true},    // -31m
      {21, {1, 2, 3}, {2, 1, 3}, false},   // 3m1
      {23, {1, 2, 3}, {2, 1, 3}, false},   // -3m1
      {21, {1, 2, 3}, {-2, -1, 3}, true},
      {30, {1, 2, 3}, {-2, -1, 3}, true},  // -6m2: mirrors as in 3m1
      {30, {1, 2, 3}, {2, 1, 3}, false},
      {31, {1, 2, 3}, {2, 1, 3}, true},  // -62m: mirrors as in 31m
      {31, {1, 2, 3}, {-2, -1, 3}, false},
      {36, {1, 2, 3}, {2, 1, 3}, true},  // -43m: diagonal mirrors
      {36, {1, 2, 3}, {2, 1, -3}, false},
      {35, {1, 2, 3}, {2, 1, -3}, true},  // 432: diagonal twofold axes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(equivalents(c.index, c.a).contains(c.b), c.equivalent)
        << "point group " << c.index << " " << show_point_group(c.index) << ": " << describe(c.a)
        << " and " << describe(c.b);
  }
}

}  // namespace
