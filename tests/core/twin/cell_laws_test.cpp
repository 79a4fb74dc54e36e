// Twin laws from the cell: which laws a lattice offers for a point group, and the laws and
// fractions recovered from synthetic twins of known law and fraction.
#include "twin/cell_laws.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/twinned_data.h"

namespace {

Index_matrix product(const Index_matrix& a, const Index_matrix& b) {
  Index_matrix r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int p = 0; p < 3; ++p) r(i, j) += a(i, p) * b(p, j);
  return r;
}

Index_matrix negated(Index_matrix m) {
  for (int32_t& e : m) e = -e;
  return m;
}

// Whether two laws give the same twin: law = p found q for operations p, q of the Laue class.
bool same_twin(const Index_matrix& law, const Cell_law& found,
               const Reflection_symmetry& symmetry) {
  for (const Index_matrix& p : symmetry.laue_rotations())
    for (const Index_matrix& q : symmetry.laue_rotations()) {
      const Index_matrix m = product(product(p, found.integer_law), q);
      if (m == law || negated(m) == law) return true;
    }
  return false;
}

// Point groups by number in the 37 settings.
constexpr int32_t pg_1bar = 2, pg_2_m = 5, pg_4 = 9, pg_4_mmm = 16, pg_3 = 17, pg_321 = 19,
                  pg_6_mmm = 32, pg_23 = 33;

TEST(CellLaws, PointGroupOperationsAreNeverLaws) {
  struct Case {
    Unit_cell cell;
    char centring;
    int32_t point_group;
    std::size_t laws;
    bool merohedral;  // the crystal system's lattice has the laws, not only this cell's
  };
  const Unit_cell tetragonal{6.0, 6.0, 11.0, 90.0, 90.0, 90.0};
  const Unit_cell hexagonal{8.0, 8.0, 13.0, 90.0, 90.0, 120.0};
  const Unit_cell cubic{9.0, 9.0, 9.0, 90.0, 90.0, 90.0};
  const Case cases[] = {
      {tetragonal, 'P', pg_4, 1, true},     {tetragonal, 'P', pg_4_mmm, 0, true},
      {tetragonal, 'P', pg_1bar, 7, false}, {tetragonal, 'P', pg_2_m, 2, false},
      {tetragonal, 'I', pg_4, 1, true},     {hexagonal, 'P', pg_3, 3, true},
      {hexagonal, 'P', pg_321, 1, true},    {hexagonal, 'P', pg_6_mmm, 0, true},
      {cubic, 'P', pg_23, 1, true},         {cubic, 'F', pg_23, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("point group " + std::to_string(c.point_group) + " centring " + c.centring);
    const Reflection_symmetry symmetry = Reflection_symmetry::of_point_group(c.point_group);
    const Cell_laws found = find_cell_laws(c.cell, c.centring, symmetry, default_max_obliquity);
    ASSERT_TRUE(found.ok()) << found.error;
    EXPECT_EQ(found.laws.size(), c.laws);
    for (const Cell_law& law : found.laws) {
      EXPECT_TRUE(law.integral);
      EXPECT_EQ(law.merohedral, c.merohedral);
      EXPECT_NEAR(law.obliquity_degrees, 0.0, 1e-6);
      for (const Index_matrix& op : symmetry.operations()) {
        EXPECT_NE(law.integer_law, op);
        EXPECT_NE(law.integer_law, negated(op));
      }
    }
  }
}

TEST(CellLaws, ObliquityLimitsTheLaws) {
  // Monoclinic, beta 91.5: the pseudo-orthorhombic twofolds lie 1.5 degrees off.
  const Unit_cell cell{6.0, 14.0, 9.0, 90.0, 91.5, 90.0};
  const Reflection_symmetry symmetry = Reflection_symmetry::of_point_group(pg_2_m);
  const Cell_laws wide = find_cell_laws(cell, 'P', symmetry, 3.0);
  ASSERT_EQ(wide.laws.size(), 1u);
  EXPECT_FALSE(wide.laws[0].merohedral);
  EXPECT_NEAR(wide.laws[0].obliquity_degrees, 1.5, 0.01);
  EXPECT_EQ(wide.laws[0].angle_degrees, 180);
  EXPECT_TRUE(find_cell_laws(cell, 'P', symmetry, 1.0).laws.empty());
  // A point group the lattice does not have is refused, not answered with laws.
  const Cell_laws wrong = find_cell_laws(cell, 'P', Reflection_symmetry::of_point_group(pg_4), 3.0);
  EXPECT_FALSE(wrong.ok());
}

TEST(CellLaws, SyntheticTwinsGiveTheirLawsAndFractions) {
  struct Case {
    const char* recipe;
    std::size_t laws;
    bool merohedral;
    Twin_verdict verdict;
  };
  // Fractions within 0.03 of the true one for the two-domain twins (H-test, Britton and the
  // cumulative distribution of H).
  const Case cases[] = {
      {"tetragonal", 1, true, Twin_verdict::twinned},
      {"monoclinic", 1, false, Twin_verdict::twinned},
      {"threefold", 5, false, Twin_verdict::twinned},
      {"untwinned", 0, false, Twin_verdict::untwinned},
      {"centric-twin", 1, true, Twin_verdict::twinned},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recipe);
    Twinned_data_recipe recipe;
    ASSERT_TRUE(named_recipe(c.recipe, recipe));
    const Reflection_symmetry symmetry = Reflection_symmetry::of_point_group(recipe.point_group);
    const Reciprocal_metric metric = reciprocal_metric(recipe.cell).metric;
    const Merged_data data = merge_observations(make_twinned_data(recipe), symmetry, &metric);
    const Intensity_tests tests = run_intensity_tests(data);
    EXPECT_EQ(tests.verdict, c.verdict) << static_cast<int>(tests.call.cause);
    const Cell_laws found = find_cell_laws(recipe.cell, 'P', symmetry, default_max_obliquity);
    ASSERT_EQ(found.laws.size(), c.laws);
    std::vector<Law_fraction> fractions;
    for (const Cell_law& law : found.laws) {
      EXPECT_EQ(law.merohedral, c.merohedral);
      fractions.push_back(estimate_law_fraction(data, law, tests.d_min));
    }
    for (const Twin_domain& domain : recipe.domains) {
      const auto match = std::find_if(found.laws.begin(), found.laws.end(), [&](const auto& law) {
        return same_twin(domain.law, law, symmetry);
      });
      ASSERT_NE(match, found.laws.end());
      const Law_fraction& f = fractions[static_cast<std::size_t>(match - found.laws.begin())];
      ASSERT_TRUE(f.h_alpha.defined());
      if (recipe.domains.size() == 1) {
        EXPECT_NEAR(f.h_alpha.value, domain.fraction, 0.03);
        if (!f.centric) {
          ASSERT_TRUE(f.britton_alpha.defined());
          EXPECT_NEAR(f.britton_alpha.value, domain.fraction, 0.03);
          ASSERT_TRUE(f.cumulative_alpha.defined());
          EXPECT_NEAR(f.cumulative_alpha.value, domain.fraction, 0.03);
        }
      } else {
        // Three domains: each law's two-domain estimate is biased by the other law, but the
        // threefold laws stand out against the twofolds, which relate no domains.
        EXPECT_EQ(match->angle_degrees, 120);
        for (std::size_t i = 0; i < found.laws.size(); ++i) {
          if (found.laws[i].angle_degrees == 180) {
            EXPECT_GT(f.h_alpha.value, fractions[i].h_alpha.value + 0.1);
          }
        }
      }
    }
  }
}

}  // namespace

// An estimate of a law's fraction that cannot be formed says why: with centric pairs the
// Britton plot and N(|H|), which hold for acentric pairs only; with too few pairs, every one.
TEST(CellLaws, MissingFractionEstimatesSayWhy) {
  Twinned_data_recipe recipe;
  ASSERT_TRUE(named_recipe("centric-twin", recipe));
  const Reflection_symmetry symmetry = Reflection_symmetry::of_point_group(recipe.point_group);
  const Reciprocal_metric metric = reciprocal_metric(recipe.cell).metric;
  const Cell_laws found = find_cell_laws(recipe.cell, 'P', symmetry, default_max_obliquity);
  ASSERT_FALSE(found.laws.empty());
  std::vector<Measured_reflection> lines = make_twinned_data(recipe);

  const Law_fraction centric =
      estimate_law_fraction(merge_observations(lines, symmetry, &metric), found.laws[0], 0.0);
  ASSERT_TRUE(centric.centric);
  EXPECT_TRUE(centric.mean_h.defined());
  EXPECT_TRUE(centric.h_alpha.defined());
  EXPECT_EQ(centric.britton_alpha.undefined_reason, Figure_gap::centric_britton);
  EXPECT_EQ(centric.cumulative_alpha.undefined_reason, Figure_gap::centric_cumulative);
  EXPECT_TRUE(std::isnan(centric.britton_alpha.value));

  lines.resize(10);
  const Law_fraction few =
      estimate_law_fraction(merge_observations(lines, symmetry, &metric), found.laws[0], 0.0);
  EXPECT_LT(few.pairs, min_fraction_pairs);
  for (const Twin_figure& f : {few.mean_h, few.h_alpha, few.britton_alpha, few.cumulative_alpha}) {
    EXPECT_EQ(f.undefined_reason, Figure_gap::few_law_pairs);
    EXPECT_FALSE(f.defined());
  }
}
