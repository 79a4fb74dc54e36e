// The verdict of the intensity statistics over simulated crystals of several point groups,
// untwinned and twinned, with clean and with noise-dominated intensities: noise must never turn
// a twin into "untwinned", and clean data keep their verdicts.
#include "twin/intensity_statistics.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tools/twinned_data.h"

namespace {

struct Crystal {
  const char* name;
  int32_t point_group;
  Unit_cell cell;
  Index_matrix law;
};

// Acentric and centric point groups, each with a twofold of its lattice that is not an
// operation of the point group.
const Crystal crystals[] = {
    {"1", 1, {9.0, 10.0, 11.0, 90.0, 90.0, 90.0}, {-1, 0, 0, 0, -1, 0, 0, 0, 1}},
    {"2", 3, {6.0, 14.0, 9.0, 90.0, 90.0, 90.0}, {1, 0, 0, 0, -1, 0, 0, 0, -1}},
    {"4", 9, {8.0, 8.0, 14.0, 90.0, 90.0, 90.0}, {0, 1, 0, 1, 0, 0, 0, 0, -1}},
    {"3", 17, {9.0, 9.0, 12.0, 90.0, 90.0, 120.0}, {0, 1, 0, 1, 0, 0, 0, 0, -1}},
    {"-1", 2, {9.0, 10.0, 11.0, 90.0, 90.0, 90.0}, {-1, 0, 0, 0, -1, 0, 0, 0, 1}},
    {"2/m", 5, {6.0, 14.0, 9.0, 90.0, 90.0, 90.0}, {1, 0, 0, 0, -1, 0, 0, 0, -1}},
    {"4/m", 11, {8.0, 8.0, 14.0, 90.0, 90.0, 90.0}, {0, 1, 0, 1, 0, 0, 0, 0, -1}},
};

struct Simulated {
  Intensity_tests tests;
  double mean_i_over_sigma = 0.0;  // of every line
};

Simulated simulate(const Crystal& crystal, double alpha, double sigma_scale) {
  Twinned_data_recipe recipe;
  recipe.cell = crystal.cell;
  recipe.point_group = crystal.point_group;
  if (alpha > 0.0) recipe.domains = {{crystal.law, alpha}};
  recipe.d_min = 0.75;
  recipe.sigma_scale = sigma_scale;
  const std::vector<Measured_reflection> lines = make_twinned_data(recipe);
  Simulated s;
  for (const Measured_reflection& o : lines)
    s.mean_i_over_sigma += static_cast<double>(o.intensity / o.sigma);
  s.mean_i_over_sigma /= static_cast<double>(lines.size());
  const Reflection_symmetry symmetry = Reflection_symmetry::of_point_group(recipe.point_group);
  const Reciprocal_metric metric = reciprocal_metric(recipe.cell).metric;
  s.tests = run_intensity_tests(merge_observations(lines, symmetry, &metric));
  return s;
}

// The noise that brings the mean I/sigma of the merged reflections, which the tests report,
// to about the target (it falls nearly as 1/sigma_scale).
Simulated simulate_at(const Crystal& crystal, double alpha, double target) {
  double scale = 1.0;
  Simulated s = simulate(crystal, alpha, scale);
  for (int step = 0; step < 3; ++step) {
    scale *= s.tests.mean_i_over_sigma / target;
    s = simulate(crystal, alpha, scale);
  }
  return s;
}

TEST(TwinCall, VerdictsOverPointGroupsFractionsAndNoise) {
  for (const Crystal& crystal : crystals) {
    SCOPED_TRACE(crystal.name);
    // Clean data (mean I/sigma of the lines about 20): the verdicts stand.
    for (const auto& [alpha, verdict] :
         {std::pair{0.0, Twin_verdict::untwinned}, std::pair{0.3, Twin_verdict::twinned},
          std::pair{0.5, Twin_verdict::twinned}}) {
      const Simulated s = simulate(crystal, alpha, 1.0);
      ASSERT_GT(s.mean_i_over_sigma, 15.0);
      EXPECT_EQ(s.tests.call.verdict, verdict) << "alpha " << alpha;
    }
    // Noise-dominated data, mean I/sigma 0.7 and 2.5 as reported: a perfect twin cannot be
    // told, and is never called untwinned.
    for (double target : {0.7, 2.5}) {
      const Simulated s = simulate_at(crystal, 0.5, target);
      EXPECT_NEAR(s.tests.mean_i_over_sigma, target, 0.1 * target);
      EXPECT_EQ(s.tests.call.verdict, Twin_verdict::undecided) << "I/sigma " << target;
      EXPECT_EQ(s.tests.call.cause, Undecided_cause::weak_data) << "I/sigma " << target;
    }
    // Lines of mean I/sigma about 2.5 (the merged reflections 4 to 7): no twin of any fraction
    // is called untwinned; noise raises <|L|> as small fractions lower it.
    for (double alpha : {0.1, 0.2, 0.3, 0.5}) {
      const Simulated s = simulate(crystal, alpha, 10.0);
      EXPECT_NE(s.tests.call.verdict, Twin_verdict::untwinned) << "alpha " << alpha;
    }
  }
}

}  // namespace
