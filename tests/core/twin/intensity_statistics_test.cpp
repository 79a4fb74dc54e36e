// The intensity statistics against the values the theory gives for untwinned and perfectly
// twinned crystals, acentric and centric, on synthetic data large enough for two decimals.
#include "twin/intensity_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "symmetry/point_group_table.h"
#include "tools/twinned_data.h"

namespace {

Intensity_tests tests_of(const Twinned_data_recipe& recipe) {
  const std::vector<Measured_reflection> lines = make_twinned_data(recipe);
  const Reflection_symmetry symmetry = Reflection_symmetry::of_point_group(recipe.point_group);
  const Reciprocal_metric metric = reciprocal_metric(recipe.cell).metric;
  return run_intensity_tests(merge_observations(lines, symmetry, &metric));
}

TEST(IntensityStatistics, FiguresMeetTheirExpectations) {
  struct Case {
    const char* name;
    int32_t point_group;
    double fraction;
    bool centric;
    Expected_values expected;
    Twin_verdict verdict;
  };
  // -1 makes every reflection centric, 1 none; the law is the lattice's twofold along c of a
  // cell of no higher symmetry, so that it cannot be a symmetry of the crystal.
  const Case cases[] = {
      {"acentric untwinned", 1, 0.0, false, acentric_untwinned, Twin_verdict::untwinned},
      {"acentric perfect twin", 1, 0.5, false, acentric_perfect_twin, Twin_verdict::twinned},
      {"centric untwinned", 2, 0.0, true, centric_untwinned, Twin_verdict::untwinned},
      {"centric perfect twin", 2, 0.5, true, centric_perfect_twin, Twin_verdict::twinned},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Twinned_data_recipe recipe;
    recipe.cell = {9.0, 10.0, 11.0, 90.0, 90.0, 90.0};
    recipe.point_group = c.point_group;
    if (c.fraction > 0.0) recipe.domains = {{{-1, 0, 0, 0, -1, 0, 0, 0, 1}, c.fraction}};
    recipe.d_min = 0.62;
    const Intensity_tests t = tests_of(recipe);
    const Class_statistics& s = c.centric ? t.centric : t.acentric;
    const Class_statistics& other = c.centric ? t.acentric : t.centric;
    EXPECT_EQ(other.pairs, 0u);
    EXPECT_EQ(other.reflections, 0u);
    ASSERT_GT(s.pairs, 10000u);
    EXPECT_NEAR(s.mean_abs_l.value, c.expected.mean_abs_l, 0.015);
    EXPECT_NEAR(s.mean_l2.value, c.expected.mean_l2, 0.015);
    EXPECT_NEAR(s.second_moment.value, c.expected.second_moment, 0.12 * c.expected.second_moment);
    EXPECT_NEAR(s.mean_abs_e2_minus_1.value, c.expected.mean_abs_e2_minus_1, 0.03);
    for (int i = 0; i < cumulative_points; ++i) {
      const double x = i / 20.0;
      EXPECT_NEAR(s.cumulative_l[static_cast<std::size_t>(i)],
                  expected_cumulative_l(x, c.centric, c.fraction == 0.5), 0.03)
          << "|L| = " << x;
    }
    EXPECT_EQ(t.verdict, c.verdict) << static_cast<int>(t.call.cause);
    EXPECT_EQ(t.verdict_centric, c.centric);
  }
}

}  // namespace

// The equivalents of a reflection (its images under the point group and their Friedel mates)
// merge into one reflection, or are all left out as out of range: never some merged and some
// left out, also where an image's hexagonal index i = -(h+k) leaves the range of the keys.
TEST(IntensityStatistics, EquivalentsOfLargeIndicesMergeOrAreAllLeftOut) {
  struct Case {
    const char* group;
    Miller_indices hkl;
    bool merged;
  };
  const int32_t edge = (1 << 20) - 1;  // the largest index with a key
  const Case cases[] = {
      {"6/mmm", {3, 1, 2}, true},
      {"6/mmm", {1 << 18, 1 << 18, 5}, true},         // i = -2^19
      {"6/mmm", {(1 << 19) + 1, 1 << 19, 5}, false},  // i = -(2^20 + 1)
      {"-3", {edge, 0, 1}, true},                     // i = -edge
      {"-3", {edge, 1, 1}, false},                    // i = -(edge + 1)
      {"m-3m", {edge, 1, 0}, true},
      {"m-3m", {edge + 1, 1, 0}, false},
      {"1", {edge, -edge, edge}, true},
      {"2/m", {0, INT32_MIN, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.group) + " " + std::to_string(c.hkl.h) + " " +
                 std::to_string(c.hkl.k) + " " + std::to_string(c.hkl.l));
    const int32_t point_group = point_group_of_symbol(c.group).value();
    std::vector<Measured_reflection> lines;
    for (const Index_matrix& m : point_group_operations(point_group)) {
      for (const Miller_indices x : {m * c.hkl, -(m * c.hkl)}) lines.push_back({x, 10.0f, 1.0f});
    }
    const Merged_data data =
        merge_observations(lines, Reflection_symmetry::of_point_group(point_group), nullptr);
    if (c.merged) {
      ASSERT_EQ(data.reflections().size(), 1u);
      EXPECT_EQ(data.observations, lines.size());
      EXPECT_EQ(data.out_of_range, 0u);
      for (const Measured_reflection& line : lines) EXPECT_EQ(data.find(line.hkl), 0);
    } else {
      EXPECT_TRUE(data.reflections().empty());
      EXPECT_EQ(data.out_of_range, lines.size());
      for (const Measured_reflection& line : lines) EXPECT_EQ(data.find(line.hkl), -1);
    }
  }
}

// A figure the tests cannot form says why: no pairs in a class, too few reflections for the
// moments, or no cell to normalise the intensities by resolution.
TEST(IntensityStatistics, UndefinedFiguresSayWhy) {
  Twinned_data_recipe recipe;
  recipe.cell = {9.0, 10.0, 11.0, 90.0, 90.0, 90.0};
  recipe.point_group = 1;  // no centric reflection
  recipe.d_min = 0.9;
  const std::vector<Measured_reflection> lines = make_twinned_data(recipe);
  const Reflection_symmetry symmetry = Reflection_symmetry::of_point_group(recipe.point_group);
  const Reciprocal_metric metric = reciprocal_metric(recipe.cell).metric;

  const Intensity_tests with_cell =
      run_intensity_tests(merge_observations(lines, symmetry, &metric));
  EXPECT_EQ(with_cell.moments_missing, Figure_gap::none);
  EXPECT_TRUE(with_cell.acentric.mean_abs_l.defined());
  EXPECT_TRUE(with_cell.acentric.second_moment.defined());
  EXPECT_EQ(with_cell.centric.mean_abs_l.undefined_reason, Figure_gap::no_pairs);
  EXPECT_EQ(with_cell.centric.mean_l2.undefined_reason, Figure_gap::no_pairs);
  EXPECT_EQ(with_cell.centric.second_moment.undefined_reason, Figure_gap::few_reflections);
  EXPECT_EQ(with_cell.centric.mean_abs_e2_minus_1.undefined_reason, Figure_gap::few_reflections);
  EXPECT_EQ(with_cell.call.moment_position.defined(), with_cell.call.second_moment.defined());

  const Intensity_tests no_cell = run_intensity_tests(merge_observations(lines, symmetry, nullptr));
  EXPECT_EQ(no_cell.moments_missing, Figure_gap::no_cell);
  EXPECT_TRUE(no_cell.acentric.mean_abs_l.defined());
  for (const Class_statistics* c : {&no_cell.acentric, &no_cell.centric}) {
    EXPECT_EQ(c->second_moment.undefined_reason, Figure_gap::no_cell);
    EXPECT_EQ(c->mean_abs_e2_minus_1.undefined_reason, Figure_gap::no_cell);
    EXPECT_TRUE(std::isnan(c->second_moment.value));
  }
  EXPECT_EQ(no_cell.call.moment_position.undefined_reason, Figure_gap::no_cell);
}
