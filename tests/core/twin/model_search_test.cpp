/*
 * Checks the search for twin laws on models whose law and twin fraction are known, because the
 * tests build them. Data made from a cell, a point group, a law, a fraction and a seed go through
 * search_model_laws, and the reported laws are compared with those put in, modulo the point group
 * where equivalent matrices describe the same twin. Options narrow a search to one given law or
 * switch off the second one. Two further tests cover the significance threshold by itself and the
 * refusal of unusable input.
 */
#include "twin/model_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <random>

#include "symmetry/canonical.h"
#include "symmetry/point_group_table.h"
#include "synthetic_model.h"
#include "tools/twinned_model.h"

namespace {

// The three numbers are components along the reciprocal axes, and the law is in general not an
// integer matrix. The same numbers given to the direct version below name another axis: in the
// monoclinic cell, (1 0 3)* is not parallel to [1 0 3].
Real_matrix twofold_about_reciprocal(const Unit_cell& cell, std::array<double, 3> hkl) {
  return law_of_rotation(reciprocal_direction(hkl, cell), 180.0, cell);
}
Real_matrix twofold_about_direct(const Unit_cell& cell, std::array<double, 3> uvw) {
  return law_of_rotation(direct_direction(uvw, cell), 180.0, cell);
}

const Unit_cell monoclinic{8.13, 11.32, 14.27, 90.0, 103.6, 90.0};
const Unit_cell triclinic{6.91, 9.43, 12.84, 84.2, 78.9, 70.3};
// The a and b axes differ by only 0.02, so a fourfold about c nearly maps the lattice onto itself
// without being a symmetry of the orthorhombic cell.
const Unit_cell pseudo_tetragonal{9.02, 9.00, 15.31, 90.0, 90.0, 90.0};

struct Twin_case {
  const char* name;
  Synthetic crystal;
};

TEST(ModelSearch, FindsTheLawAndFractionOfSyntheticTwins) {
  const std::vector<Twin_case> cases = {
      {"monoclinic, twofold about (1 0 3)*",
       {monoclinic, 5, twofold_about_reciprocal(monoclinic, {1, 0, 3}), 0.30, 11}},
      {"monoclinic, twofold about [1 0 1], alpha 0.45",
       {monoclinic, 5, twofold_about_direct(monoclinic, {1, 0, 1}), 0.45, 12}},
      {"triclinic, twofold about (0 1 -4)*",
       {triclinic, 2, twofold_about_reciprocal(triclinic, {0, 1, -4}), 0.20, 13}},
      {"triclinic, twofold about (1 0 -2)*",
       {triclinic, 2, twofold_about_reciprocal(triclinic, {1, 0, -2}), 0.35, 14}},
      {"pseudo-tetragonal, fourfold about c",
       {pseudo_tetragonal, 8, {0, -1, 0, 1, 0, 0, 0, 0, 1}, 0.40, 15}},
  };
  for (const Twin_case& t : cases) {
    SCOPED_TRACE(t.name);
    const Model_data data = make_model(t.crystal);
    Model_search_options options;
    options.second_law = false;
    const Model_search_result result = search_model_laws(data, options);
    ASSERT_TRUE(result.ok()) << result.error;
    ASSERT_FALSE(result.laws.empty());
    const Model_law& best = result.laws.front();
    // The search may report any matrix equivalent to the law put in, so the difference is taken
    // modulo the point group; comparing element by element could reject a correct answer.
    EXPECT_LT(law_difference(best.law, t.crystal.law, t.crystal.point_group), 0.01);
    EXPECT_NEAR(best.basf, t.crystal.alpha, 0.03);
    EXPECT_TRUE(best.significant);
    EXPECT_TRUE(result.significant);
    EXPECT_LT(best.after.wr2, best.before.wr2);
    EXPECT_GT(best.basf_su, 0.0);
    EXPECT_LT(best.basf_su, 0.02);
  }
}

// The recipes of the synthetic twinned models (random structures, Fc^2 by gemmi's structure
// factors): the law within 0.01 and the fraction within 0.03; the untwinned crystal has none.
TEST(ModelSearch, SyntheticTwinnedStructures) {
  for (const std::string& name : model_recipe_names()) {
    SCOPED_TRACE(name);
    Twinned_model_recipe recipe;
    ASSERT_TRUE(named_model_recipe(name, recipe));
    const Twinned_model model = make_twinned_model(recipe);
    ASSERT_TRUE(model.ok()) << model.error;
    Model_search_options options;
    options.second_law = false;
    const Model_search_result result = search_model_laws(model.data, options);
    ASSERT_TRUE(result.ok()) << result.error;
    ASSERT_FALSE(result.laws.empty());
    // Candidate laws are expected even for an untwinned crystal, as the check above requires, so
    // the verdict lies in the flag and not in an empty list.
    if (recipe.twins.empty()) {
      EXPECT_FALSE(result.significant);
      continue;
    }
    const Model_law& best = result.laws.front();
    EXPECT_TRUE(result.significant);
    EXPECT_LT(law_difference(best.law, recipe.twins[0].law, model.data.point_group), 0.01);
    EXPECT_NEAR(best.basf, recipe.twins[0].alpha, 0.03);
  }
}

TEST(ModelSearch, KindOfTheLaw) {
  // The fourfold of a pseudo-tetragonal cell maps the lattice onto itself but breaks the
  // orthorhombic metric (pseudo-merohedral); a twofold about a reciprocal direction of a
  // triclinic cell is non-merohedral.
  const Model_data data = make_model({pseudo_tetragonal, 8, {0, -1, 0, 1, 0, 0, 0, 0, 1}, 0.4, 3});
  Model_search_options options;
  // With a law given, the result holds that law alone, so the checks below do not depend on how
  // candidates are ranked.
  options.law = Real_matrix{0, -1, 0, 1, 0, 0, 0, 0, 1};
  options.second_law = false;
  const Model_search_result result = search_model_laws(data, options);
  ASSERT_EQ(result.laws.size(), 1u);
  EXPECT_EQ(result.laws[0].kind, Law_kind::pseudo_merohedral);
  EXPECT_EQ(result.laws[0].origin, Law_origin::given);
  // The trace of a rotation is 1 + 2 cos(angle) in any basis; here it is 1, which gives 90 degrees
  // although a and b differ.
  EXPECT_NEAR(result.laws[0].rotation.angle, 90.0, 1e-6);
  EXPECT_TRUE(result.laws[0].significant);

  const Real_matrix law = twofold_about_reciprocal(triclinic, {0, 1, -4});
  const Model_data tri = make_model({triclinic, 2, law, 0.3, 4});
  options.law = law;
  const Model_search_result r2 = search_model_laws(tri, options);
  ASSERT_EQ(r2.laws.size(), 1u);
  EXPECT_EQ(r2.laws[0].kind, Law_kind::non_merohedral);
  EXPECT_NEAR(r2.laws[0].rotation.angle, 180.0, 1e-6);
  // The axis in reciprocal-lattice units, largest element 1: (0 1 -4)* is (0 -0.25 1).
  EXPECT_NEAR(r2.laws[0].rotation.axis_reciprocal[0], 0.0, 1e-9);
  EXPECT_NEAR(r2.laws[0].rotation.axis_reciprocal[1], -0.25, 1e-9);
  EXPECT_NEAR(r2.laws[0].rotation.axis_reciprocal[2], 1.0, 1e-9);
}

TEST(ModelSearch, NoLawImprovesTheFitOfAnUntwinnedCrystal) {
  for (const auto& [cell, group, seed] :
       {std::tuple{monoclinic, 5, 21u}, std::tuple{triclinic, 2, 22u}}) {
    // The identity with fraction 0 stands for no twinning. The second-law search is not switched
    // off in the options here, so its absence at the end is a result of the data.
    const Model_data data =
        make_model({cell, group, Real_matrix{1, 0, 0, 0, 1, 0, 0, 0, 1}, 0.0, seed});
    const Model_search_result result = search_model_laws(data, {});
    ASSERT_TRUE(result.ok());
    ASSERT_FALSE(result.laws.empty());
    EXPECT_FALSE(result.significant);
    for (const Model_law& law : result.laws) EXPECT_FALSE(law.significant);
    EXPECT_FALSE(result.second.has_value());
  }
}

TEST(ModelSearch, NoOperationOfTheLaueGroupIsALaw) {
  const Model_data data =
      make_model({monoclinic, 5, twofold_about_reciprocal(monoclinic, {1, 0, 3}), 0.3, 5});
  const Model_search_result result = search_model_laws(data, {});
  const std::span<const Index_matrix> group = point_group_operations(5);
  for (const Model_law& law : result.laws) {
    for (const Index_matrix& p : group) {
      // Both signs are tried, since a matrix and its negative differ only by the Friedel opposite.
      for (const double sign : {1.0, -1.0}) {
        double difference = 0.0;
        for (std::size_t i = 0; i < 9; ++i)
          difference = std::max(difference, std::fabs(law.law[i] - sign * p[i]));
        EXPECT_GT(difference, 0.01);
      }
    }
  }
  // And no two laws are equal modulo the group.
  for (std::size_t i = 0; i < result.laws.size(); ++i)
    for (std::size_t j = i + 1; j < result.laws.size(); ++j)
      EXPECT_GE(law_difference(result.laws[i].law, result.laws[j].law, 5), 0.01);
}

TEST(ModelSearch, MissingPartnersAreLeftOutAndCounted) {
  // Every other reflection taken out of the model: the reflections whose partner went with
  // them leave the fit and are counted; taken as Fc^2 = 0 they would pull alpha down.
  const Real_matrix law = twofold_about_reciprocal(triclinic, {0, 1, -4});
  Model_data data = make_model({triclinic, 2, law, 0.3, 6});
  Model_search_options options;
  options.law = law;
  options.overlap = 0.015;
  options.second_law = false;
  // This search must run before the reflections are thinned below: it gives the count of partners
  // missing from the full model.
  const Model_search_result full = search_model_laws(data, options);
  std::vector<Model_reflection> kept;
  for (std::size_t i = 0; i < data.reflections.size(); i += 2) kept.push_back(data.reflections[i]);
  data.reflections = kept;
  const Model_search_result part = search_model_laws(data, options);
  ASSERT_EQ(part.laws.size(), 1u);
  const Model_law& fitted = part.laws[0];
  EXPECT_GT(fitted.partners_missing, fitted.overlapped / 2);
  EXPECT_GT(fitted.partners_missing, full.laws[0].partners_missing);
  // A kept reflection either enters the fit or is counted as lacking its partner, so the two
  // numbers add up to the total.
  EXPECT_EQ(fitted.after.used + fitted.partners_missing, part.reflections);
  EXPECT_NEAR(fitted.basf, 0.3, 0.03);
}

TEST(ModelSearch, SecondLawWithTheFirstHeld) {
  // A triclinic crystal with two twin elements of fractions 0.3 and 0.2.
  const Real_matrix first = twofold_about_reciprocal(triclinic, {0, 1, -4});
  const Real_matrix second = twofold_about_reciprocal(triclinic, {1, 2, 0});
  // The trailing list holds a further twin element, its law and its fraction; 0.3 and 0.2 leave
  // 0.5 for the main domain.
  const Model_data data = make_model({triclinic, 2, first, 0.3, 7, {{second, 0.2}}});
  const Model_search_result result = search_model_laws(data, {});
  ASSERT_TRUE(result.significant);
  ASSERT_TRUE(result.second.has_value());
  EXPECT_TRUE(result.second->significant);
  // Either element may be found first: the one that lowers wR2 more.
  const bool in_order = law_difference(result.laws[0].law, first, 2) < 0.01;
  const Real_matrix& found_first = in_order ? first : second;
  const Real_matrix& found_second = in_order ? second : first;
  EXPECT_LT(law_difference(result.laws[0].law, found_first, 2), 0.01);
  EXPECT_LT(law_difference(result.second->law.law, found_second, 2), 0.01);
  // The fractions follow the order in which the laws were found, so the expected 0.3 and 0.2 swap
  // with it.
  EXPECT_NEAR(result.second->three.fractions[0], in_order ? 0.3 : 0.2, 0.03);
  EXPECT_NEAR(result.second->three.fractions[1], in_order ? 0.2 : 0.3, 0.03);
}

// With n = 102 and m = 2 there are 100 degrees of freedom and the ratio needed is sqrt(1.06895) =
// 1.0339; with 1000 it falls to 1.0033, so more data let a smaller improvement count.
TEST(ModelSearch, HamiltonRatio) {
  // R(1, n - m, 0.01) = sqrt(1 + F(1, n - m, 0.01) / (n - m)); F(1, 100, 0.01) = 6.895,
  // F(1, 1000, 0.01) = 6.660 (tables of the F distribution).
  EXPECT_NEAR(hamilton_ratio_needed(102, 2), std::sqrt(1.0 + 6.895 / 100.0), 1e-4);
  EXPECT_NEAR(hamilton_ratio_needed(1002, 2), std::sqrt(1.0 + 6.660 / 1000.0), 1e-5);
  // One degree of freedom gives an infinite ratio, which no finite improvement reaches.
  EXPECT_TRUE(std::isinf(hamilton_ratio_needed(3, 2)));
}

TEST(ModelSearch, RefusesNoCellAndTooFewReflections) {
  Model_data data;
  // No three axes can meet at these angles: gamma may not exceed alpha + beta, here 180.
  data.cell = {1, 1, 1, 90, 90, 200};
  EXPECT_FALSE(search_model_laws(data, {}).ok());
  data.cell = triclinic;
  data.reflections = {{{1, 0, 0}, 10, 1, 10}};
  EXPECT_FALSE(search_model_laws(data, {}).ok());
}

}  // namespace
