// The twin analysis of whole files: line numbers and components from the reader's list,
// components without shared groups, the fractions from single reflections, the shipped
// example with its known laws and fractions, and the real non-merohedral twin.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core_test_support.h"
#include "hklf5/hklf5_format.h"
#include "hklf5/hklf5_reader.h"
#include "twin/twin_analysis.h"

namespace {

constexpr int32_t triclinic_1 = 1;
constexpr int32_t triclinic_minus_1 = 2;
constexpr int32_t monoclinic_2_m = 5;

std::string hkl(int32_t h, int32_t k, int32_t l, float intensity, float sigma, int32_t component) {
  std::string text;
  append_hklf5_line(text, {h, k, l}, intensity, sigma, component);
  return text;
}

// Groups (-h -k l) -2 / (h k l) 1 for reference indices in three directions and more.
std::string twofold_groups(int32_t count) {
  std::string text;
  for (int32_t j = 1; j <= count; ++j) {
    const int32_t h = j % 3, k = (j / 3) % 3 - 1, l = j % 5 - 2;
    if (h == 0 && k == 0 && l == 0) continue;
    text += hkl(-h, -k, l, 100.0f, 5.0f, -2) + hkl(h, k, l, 100.0f, 5.0f, 1);
  }
  return text;
}

const Component_law& law_of(const Twin_analysis& a, uint32_t component) {
  for (const Component_law& law : a.laws) {
    if (law.component == component) return law;
  }
  throw std::runtime_error("no law for component " + std::to_string(component));
}

TEST(TwinAnalysis, ComponentsGroupsAndLineNumbersFromTheFile) {
  // Line 1-2: a group of component 3 alone with 2 (no reference line); 3: a single of 4;
  // then the twofold groups, one of them misindexed, and a group -3 / 1 that the law of 3
  // cannot be fitted from (one direction only).
  std::string text =
      hkl(1, 0, 0, 50.0f, 2.0f, -3) + hkl(2, 0, 0, 50.0f, 2.0f, 2) + hkl(3, 0, 0, 10.0f, 1.0f, 4);
  const std::string groups = twofold_groups(20);
  text += groups;
  const int64_t before_wrong = 3 + 2 * 6;  // lines before the seventh twofold group
  text += hkl(5, 5, 5, 80.0f, 4.0f, -3) + hkl(1, 1, 1, 80.0f, 4.0f, 1);
  // Misindex the seventh group's component line: l one too large.
  std::vector<std::string> lines = split_lines(text);
  Hklf5_line wrong;
  ASSERT_TRUE(parse_hklf5_line(lines[before_wrong], wrong));
  lines[before_wrong].clear();
  append_hklf5_line(lines[before_wrong], {wrong.h, wrong.k, wrong.l + 1}, wrong.intensity,
                    wrong.sigma, wrong.component);
  text.clear();
  for (const std::string& line : lines) text += line.back() == '\n' ? line : line + '\n';

  const Read_result list = read_hklf5_text(text);
  ASSERT_TRUE(list.ok());
  const Twin_analysis a = analyse_twins(list.head, triclinic_1, {});
  EXPECT_EQ(a.reference, 1u);
  EXPECT_EQ(a.components, (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(a.single_count, 1u);

  const Component_law& two = law_of(a, 2);
  ASSERT_TRUE(two.fit.fitted) << two.fit.refusal;
  EXPECT_TRUE(two.fit.integral);
  EXPECT_EQ(two.fit.integer_law, (Index_matrix{-1, 0, 0, 0, -1, 0, 0, 0, 1}));
  ASSERT_EQ(two.fit.check.unreproduced.size(), 1u);
  const Index_pair& p = a.data.shared.at(2)[two.fit.check.unreproduced[0].pair];
  EXPECT_EQ(p.line, before_wrong + 1);
  EXPECT_EQ(p.reference_line, before_wrong + 2);

  const Component_law& three = law_of(a, 3);
  EXPECT_EQ(three.shared_groups, 1u);
  EXPECT_FALSE(three.fit.fitted);
  EXPECT_NE(three.fit.refusal.find("three dimensions"), std::string::npos);

  const Component_law& four = law_of(a, 4);
  EXPECT_EQ(four.shared_groups, 0u);
  EXPECT_FALSE(four.fit.fitted);
  EXPECT_NE(four.fit.refusal.find("no overlap group"), std::string::npos);
}

// The reference is the smallest label in overlap groups, not the smallest label; a file
// without groups has no reference and no law.
TEST(TwinAnalysis, ReferenceComponent) {
  struct Case {
    const char* name;
    std::string text;
    uint32_t reference;
  };
  const Case cases[] = {
      {"1 only alone",
       hkl(1, 0, 0, 5.0f, 1.0f, 1) + hkl(1, 0, 0, 5.0f, 1.0f, -3) + hkl(0, 1, 0, 5.0f, 1.0f, 2), 2},
      {"no groups", hkl(1, 0, 0, 5.0f, 1.0f, 1) + hkl(0, 1, 0, 5.0f, 1.0f, 2), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read_result list = read_hklf5_text(c.text);
    const Twin_analysis a = analyse_twins(list.head, triclinic_1, {});
    EXPECT_EQ(a.reference, c.reference);
    for (const Component_law& law : a.laws) EXPECT_FALSE(law.fit.fitted);
  }
}

TEST(TwinFractions, MedianRatioOfStrongSinglePairs) {
  // Component 2 is measured at 0.5 and 0.25 times component 1 on reflections equal under
  // 2/m; a weak single (I/sigma 3 exactly) and a reflection of 3 with no partner are left out.
  const std::string text = hkl(1, 2, 3, 100.0f, 1.0f, 1) + hkl(-1, 2, -3, 50.0f, 1.0f, 2) +
                           hkl(2, 2, 2, 200.0f, 1.0f, 1) + hkl(2, -2, 2, 100.0f, 1.0f, 2) +
                           hkl(3, 1, 1, 400.0f, 1.0f, 1) + hkl(-3, -1, -1, 100.0f, 1.0f, 2) +
                           hkl(4, 1, 1, 400.0f, 1.0f, 1) + hkl(4, 1, 1, 3.0f, 1.0f, 2) +
                           hkl(5, 1, 1, 400.0f, 1.0f, 1) + hkl(7, 1, 1, 40.0f, 1.0f, 3);
  const Read_result list = read_hklf5_text(text);
  struct Case {
    int32_t point_group;
    std::size_t pairs;
    double ratio;
  };
  // Under 1 no pair shares its indices; under 2/m the three strong pairs give 0.5, 0.5, 0.25.
  for (const Case& c : {Case{triclinic_1, 0, 0.0}, Case{monoclinic_2_m, 3, 0.5}}) {
    SCOPED_TRACE(c.point_group);
    const std::vector<uint32_t> components{1, 2, 3};
    const Twin_data data = gather_twin_data(list.head);
    const std::vector<Fraction_estimate> f =
        estimate_twin_fractions(data.singles, 1, components, c.point_group);
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[1].pairs, c.pairs);
    EXPECT_EQ(f[1].estimated, c.pairs > 0);
    EXPECT_EQ(f[0].has_fraction, c.pairs > 0);  // nothing to normalise against without pairs
    EXPECT_FALSE(f[2].estimated);
    if (c.pairs > 0) {
      EXPECT_DOUBLE_EQ(f[1].ratio, 0.5);
      EXPECT_DOUBLE_EQ(f[1].lower_quartile, 0.375);
      EXPECT_DOUBLE_EQ(f[1].upper_quartile, 0.5);
      EXPECT_DOUBLE_EQ(f[0].fraction, 1.0 / 1.5);
      EXPECT_DOUBLE_EQ(f[1].fraction, 0.5 / 1.5);
      EXPECT_FALSE(f[1].wide_spread);  // an IQR of 0.125 against a median of 0.5
    }
  }
}

// An interquartile range of more than half the median marks the estimate as rough.
TEST(TwinFractions, WideSpreadAgainstTheMedianIsFlagged) {
  struct Case {
    const char* name;
    float second[3];  // component 2's intensities beside 100 in component 1
    bool wide;
  };
  const Case cases[] = {
      {"0.45, 0.5, 0.55: IQR 0.05", {45.0f, 50.0f, 55.0f}, false},
      {"0.1, 0.5, 1: IQR 0.45", {10.0f, 50.0f, 100.0f}, true},
      {"0.3, 0.5, 0.8: IQR 0.25, exactly half", {30.0f, 50.0f, 80.0f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    for (int32_t h = 1; h <= 3; ++h) {
      text += hkl(h, 0, 1, 100.0f, 1.0f, 1) + hkl(h, 0, 1, c.second[h - 1], 0.1f, 2);
    }
    const Read_result list = read_hklf5_text(text);
    const Twin_data data = gather_twin_data(list.head);
    const std::vector<uint32_t> components{1, 2};
    const std::vector<Fraction_estimate> f =
        estimate_twin_fractions(data.singles, 1, components, triclinic_1);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[1].pairs, 3u);
    EXPECT_EQ(f[1].wide_spread, c.wide);
  }
}

// The example is written by tools/make_example.cpp with the laws (-1 0 0 / 0 -1 0 / 0 0 1) and
// (0 0 1 / 0 1 0 / -1 0 0) and the volume fractions 0.62, 0.29, 0.09.
TEST(TwinAnalysisOfExample, RecoversLawsExactlyAndFractionsClosely) {
  const Read_result list =
      read_hklf5_file(std::string(DRAVELKORN_SOURCE_DIR) + "/examples/twin_2fold.hkl");
  ASSERT_TRUE(list.ok()) << list.error;
  const Twin_analysis a = analyse_twins(list.head, monoclinic_2_m, {});
  ASSERT_EQ(a.reference, 1u);
  const Index_matrix laws[] = {{-1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0, 1, 0, 1, 0, -1, 0, 0}};
  for (uint32_t n : {2u, 3u}) {
    SCOPED_TRACE(n);
    const Component_law& law = law_of(a, n);
    ASSERT_TRUE(law.fit.fitted);
    EXPECT_TRUE(law.fit.integral);
    EXPECT_EQ(law.fit.integer_law, laws[n - 2]);
    EXPECT_EQ(law.fit.rms_residual, 0.0);
    EXPECT_DOUBLE_EQ(law.fit.determinant, 1.0);
    EXPECT_EQ(law.fit.check.reproduced, law.shared_groups);
    EXPECT_EQ(law.fit.check.other_setting, 0u);
  }
  // The singles carry counting noise and a few percent of the intensity: the median ratio of
  // 30 pairs (component 2) and 7 pairs (component 3) scatters by about 0.007 and 0.010
  // (1.25 IQR/1.35/sqrt(pairs)); 0.015 on each fraction allows 1.5 to 2 times that.
  const double fractions[] = {0.62, 0.29, 0.09};
  ASSERT_EQ(a.fractions.size(), 3u);
  double sum = 0.0;
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(a.fractions[i].estimated);
    EXPECT_NEAR(a.fractions[i].fraction, fractions[i], 0.015);
    sum += a.fractions[i].fraction;
  }
  EXPECT_NEAR(sum, 1.0, 1e-12);
  EXPECT_GE(a.fractions[1].pairs, 20u);
  EXPECT_GE(a.fractions[2].pairs, 5u);
}

// A non-merohedral twin in P-1: every group is -2 then 1, and 222 groups give component 2 as
// the Friedel opposite of what the published law gives.
TEST(TwinAnalysisOnRealData, RecoversTheNonMerohedralLaw) {
  const auto path = realdata_file("hklf5_crystals_bruce_shelx5.hkl");
  if (path.empty()) GTEST_SKIP() << "real data folder missing";
  const Read_result list = read_hklf5_file(path.string());
  ASSERT_TRUE(list.ok());
  const Real_matrix published = {-1, 0, 0, -0.007, -1, -0.222, 0.063, -0.001, 1};
  const Twin_analysis a = analyse_twins(list.head, triclinic_minus_1, {{2, published}});
  ASSERT_EQ(a.group_count, 4261u);
  const Component_law& law = law_of(a, 2);
  ASSERT_TRUE(law.fit.fitted);
  EXPECT_FALSE(law.fit.integral);
  for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(law.fit.law[i], published[i], 0.01) << i;
  ASSERT_EQ(a.checks.size(), 1u);
  EXPECT_EQ(a.checks[0].check.reproduced, 4240u);
  EXPECT_EQ(a.checks[0].check.other_setting, 222u);
  EXPECT_GE(law.fit.check.reproduced, a.checks[0].check.reproduced);
  EXPECT_EQ(law.fit.check.other_setting, 222u);
  EXPECT_LT(law.fit.rms_residual, 0.3);
  // Without the Friedel opposites as settings those 222 groups cannot be reproduced.
  const Twin_analysis plain = analyse_twins(list.head, triclinic_1, {});
  EXPECT_LE(law_of(plain, 2).fit.check.reproduced, 4261u - 222u);
}

}  // namespace
