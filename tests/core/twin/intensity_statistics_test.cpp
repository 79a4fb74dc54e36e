// The intensity statistics against the values the theory gives for untwinned and perfectly
// twinned crystals, acentric and centric, on synthetic data large enough for two decimals.
#include "twin/intensity_statistics.h"

#include <gtest/gtest.h>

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
    EXPECT_NEAR(*s.mean_abs_l, c.expected.mean_abs_l, 0.015);
    EXPECT_NEAR(*s.mean_l2, c.expected.mean_l2, 0.015);
    EXPECT_NEAR(*s.second_moment, c.expected.second_moment, 0.12 * c.expected.second_moment);
    EXPECT_NEAR(*s.mean_abs_e2_minus_1, c.expected.mean_abs_e2_minus_1, 0.03);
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
