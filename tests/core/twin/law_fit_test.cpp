// The twin-law fit on index pairs made from known laws: integer and non-integer laws, rounding
// per line, misindexed groups, groups in another equivalent setting, and sets of reference
// indices that do not fix a 3x3 law.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "symmetry/point_group_table.h"
#include "twin/law_fit.h"

namespace {

constexpr int32_t triclinic_1 = 1;
constexpr int32_t triclinic_minus_1 = 2;
constexpr int32_t monoclinic_2_m = 5;

// The law applied to (h, k, l), each index rounded half away from zero as integration
// programs write a non-merohedral partner.
Miller_indices rounded_image(const Real_matrix& m, const Miller_indices& x) {
  Miller_indices y{};
  for (std::size_t r = 0; r < 3; ++r) {
    const double v = m(r, 0) * x[0] + m(r, 1) * x[1] + m(r, 2) * x[2];
    y[r] = static_cast<int32_t>(std::lround(v));
  }
  return y;
}

// One pair per reference reflection of a shell, as lines 2j+1 (component) and 2j+2
// (reference) of a file would hold them.
std::vector<Index_pair> pairs_of(const Real_matrix& law, int32_t limit) {
  std::vector<Index_pair> pairs;
  for (int32_t h = -limit; h <= limit; ++h) {
    for (int32_t k = -limit; k <= limit; ++k) {
      for (int32_t l = -limit; l <= limit; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        const Miller_indices x{h, k, l};
        const int64_t line = 2 * static_cast<int64_t>(pairs.size()) + 1;
        pairs.push_back({x, rounded_image(law, x), line + 1, line});
      }
    }
  }
  return pairs;
}

std::string show(const Real_matrix& m) {
  std::string text;
  for (double e : m) text += std::to_string(e) + ' ';
  return text;
}

const Real_matrix twofold_c = {-1, 0, 0, 0, -1, 0, 0, 0, 1};
const Real_matrix fourfold_b = {0, 0, 1, 0, 1, 0, -1, 0, 0};
const Real_matrix non_merohedral = {1, 0, 0.5, 0, -1, 0, 0, 0, -1};

TEST(TwinLawFit, RecoversLawsFromRoundedIndices) {
  struct Case {
    const char* name;
    Real_matrix law;
    bool integral;
    double max_rms;  // rounding per line leaves at most 0.5 on one index of three
  };
  const Case cases[] = {
      {"twofold along c", twofold_c, true, 1e-9},
      {"fourfold along b", fourfold_b, true, 1e-9},
      {"rows 1 0 0.5 / 0 -1 0 / 0 0 -1", non_merohedral, false, 0.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Index_pair> pairs = pairs_of(c.law, 4);
    const Law_fit fit = fit_twin_law(pairs, point_group_operations(triclinic_1));
    ASSERT_TRUE(fit.fitted) << fit.refusal;
    for (std::size_t i = 0; i < 9; ++i) {
      EXPECT_NEAR(fit.law[i], c.law[i], 0.005) << "element " << i << ": " << show(fit.law);
    }
    EXPECT_EQ(fit.integral, c.integral);
    if (c.integral) {
      for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(fit.integer_law[i], static_cast<int32_t>(c.law[i]));
      }
    }
    EXPECT_NEAR(fit.determinant, law_determinant(c.law), 0.01);
    EXPECT_LE(fit.rms_residual, c.max_rms);
    EXPECT_EQ(fit.groups_used, pairs.size());
    // Every group rounds to its written indices under the fitted law, ties included.
    EXPECT_EQ(fit.check.reproduced, pairs.size());
    EXPECT_TRUE(fit.check.unreproduced.empty());
    EXPECT_EQ(fit.check.other_setting, 0u);
  }
}

// A few lines indexed wrongly (one index off by 1, one by 3, a swapped pair) neither move the
// law nor stay hidden: they are the groups the law does not reproduce, by line number.
TEST(TwinLawFit, MisindexedGroupsAreListedAndLeftOut) {
  struct Case {
    const char* name;
    Real_matrix law;
  };
  const Case cases[] = {{"twofold along c", twofold_c}, {"rows 1 0 0.5", non_merohedral}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Index_pair> pairs = pairs_of(c.law, 3);
    const std::size_t wrong[] = {7, 100, 250};
    pairs[wrong[0]].indices[2] += 1;
    pairs[wrong[1]].indices[0] -= 3;
    std::swap(pairs[wrong[2]].indices[0], pairs[wrong[2]].indices[1]);
    ASSERT_NE(pairs[wrong[2]].indices[0], pairs[wrong[2]].indices[1]);
    const Law_fit fit = fit_twin_law(pairs, point_group_operations(triclinic_1));
    ASSERT_TRUE(fit.fitted);
    for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(fit.law[i], c.law[i], 0.005) << show(fit.law);
    EXPECT_EQ(fit.groups_used, pairs.size() - 3);
    ASSERT_EQ(fit.check.unreproduced.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      const Unreproduced_group& u = fit.check.unreproduced[i];
      EXPECT_EQ(u.pair, wrong[i]);
      EXPECT_EQ(pairs[u.pair].line, 2 * static_cast<int64_t>(wrong[i]) + 1);
      EXPECT_EQ(u.law_gives, rounded_image(c.law, pairs[u.pair].reference));
    }
  }
}

// Groups that give the component's indices as another equivalent (here the Friedel opposite
// in every fifth group, and every fourth group in a 2/m equivalent) take that setting; without
// the freedom of the point group they are counted as not reproduced.
TEST(TwinLawFit, GroupsMayTakeAnEquivalentSetting) {
  struct Case {
    const char* name;
    int32_t point_group;
    std::size_t step;
    Index_matrix operation;
  };
  const Index_matrix friedel = -identity_matrix();
  const Index_matrix mirror_b{{1, 0, 0, 0, -1, 0, 0, 0, 1}};
  const Case cases[] = {
      {"-1, Friedel opposites", triclinic_minus_1, 5, friedel},
      {"2/m, mirror", monoclinic_2_m, 4, mirror_b},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Real_matrix& law : {fourfold_b, non_merohedral}) {
      std::vector<Index_pair> pairs = pairs_of(law, 4);
      std::size_t moved = 0;
      for (std::size_t j = 0; j < pairs.size(); j += c.step) {
        const Miller_indices t = c.operation * pairs[j].indices;
        if (t == pairs[j].indices) continue;  // on the symmetry element
        pairs[j].indices = t;
        ++moved;
      }
      const Law_fit fit = fit_twin_law(pairs, point_group_operations(c.point_group));
      ASSERT_TRUE(fit.fitted);
      for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(fit.law[i], law[i], 0.005) << show(fit.law);
      EXPECT_EQ(fit.check.reproduced, pairs.size());
      EXPECT_EQ(fit.check.other_setting, moved);
      const Law_check plain = check_twin_law(law, pairs, point_group_operations(triclinic_1));
      EXPECT_EQ(plain.reproduced, pairs.size() - moved);
    }
  }
}

// A 3x3 law needs reference indices in three independent directions.
TEST(TwinLawFit, RefusesReferenceIndicesThatDoNotSpanSpace) {
  struct Case {
    const char* name;
    std::vector<Miller_indices> references;
    bool spans;
  };
  const Case cases[] = {
      {"none", {}, false},
      {"only 0 0 0", {{0, 0, 0}, {0, 0, 0}}, false},
      {"one line", {{1, 0, 0}, {2, 0, 0}, {-3, 0, 0}}, false},
      {"the plane l = 0", {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, -1, 0}, {5, 7, 0}}, false},
      {"the plane h = k", {{1, 1, 0}, {0, 0, 1}, {2, 2, 3}, {-1, -1, 4}}, false},
      {"three directions", {{1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 1}}, true},
      {"large indices", {{2000000000, 1, 0}, {1, 2000000000, 0}, {0, 1, 2000000000}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Index_pair> pairs;
    for (const Miller_indices& x : c.references)
      pairs.push_back({x, rounded_image(twofold_c, x), 2, 1});
    EXPECT_EQ(spans_three_dimensions(pairs), c.spans);
    const Law_fit fit = fit_twin_law(pairs, point_group_operations(triclinic_1));
    EXPECT_EQ(fit.fitted, c.spans);
    if (!c.spans) {
      EXPECT_NE(fit.refusal.find("three dimensions"), std::string::npos) << fit.refusal;
    }
  }
}

// A law given by hand: the groups it reproduces and, in file order, those it does not.
TEST(TwinLawCheck, CountsGroupsAndListsTheOthers) {
  const std::vector<Index_pair> pairs = pairs_of(fourfold_b, 2);
  struct Case {
    const char* name;
    Real_matrix law;
    std::size_t reproduced;
  };
  // The twofold along c agrees with the fourfold along b where -h = l and -l = -h ... only
  // for h = l = 0 (the pairs 0 k 0), and rounding to 4 decimals of the law changes nothing.
  const Case cases[] = {
      {"the law itself", fourfold_b, pairs.size()},
      {"written to 4 decimals", {0.00004, 0, 0.99996, 0, 1, 0, -1, 0, 0.00004}, pairs.size()},
      {"another law", twofold_c, 4},
      // Products beyond the double range are not numbers: no group matches by them.
      {"elements beyond the double range", {1e308, 0, 0, 0, 1e308, 0, 0, 0, 1e308}, 0},
      {"an element not a number", {NAN, 0, 0, 0, 1, 0, 0, 0, 1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Law_check check = check_twin_law(c.law, pairs, point_group_operations(triclinic_1));
    EXPECT_EQ(check.groups, pairs.size());
    EXPECT_EQ(check.reproduced, c.reproduced);
    EXPECT_EQ(check.unreproduced.size(), pairs.size() - c.reproduced);
    for (std::size_t i = 1; i < check.unreproduced.size(); ++i) {
      EXPECT_LT(check.unreproduced[i - 1].pair, check.unreproduced[i].pair);
    }
  }
}

}  // namespace
