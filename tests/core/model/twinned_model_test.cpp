// The synthetic twins of the model search's tests: the laws of rotations about lattice
// directions, and data that follow the twin's sum with the partners that overlap.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "model/model_structure.h"
#include "symmetry/point_group_table.h"
#include "tools/twinned_model.h"

namespace {

Miller_indices rounded(const Real_matrix& m, const Miller_indices& h, double x[3]) {
  for (int r = 0; r < 3; ++r) x[r] = m(r, 0) * h.h + m(r, 1) * h.k + m(r, 2) * h.l;
  return {static_cast<int32_t>(std::lround(x[0])), static_cast<int32_t>(std::lround(x[1])),
          static_cast<int32_t>(std::lround(x[2]))};
}

double length(const Unit_cell& cell, const double d[3]) {
  const Reciprocal_metric g = reciprocal_metric(cell).metric;
  return std::sqrt(g.g11 * d[0] * d[0] + g.g22 * d[1] * d[1] + g.g33 * d[2] * d[2] +
                   2.0 * (g.g12 * d[0] * d[1] + g.g13 * d[0] * d[2] + g.g23 * d[1] * d[2]));
}

TEST(TwinnedModel, RotationLaws) {
  struct Case {
    const char* what;
    Unit_cell cell;
    std::array<double, 3> direction;
    bool reciprocal;
    double angle;
    Real_matrix expected;  // all zero: not an integer law
  };
  const Unit_cell monoclinic{7.28, 9.74, 15.23, 90.0, 94.39, 90.0};
  const Case cases[] = {
      {"orthorhombic, twofold about c",
       {5, 6, 7, 90, 90, 90},
       {0, 0, 1},
       false,
       180,
       {-1, 0, 0, 0, -1, 0, 0, 0, 1}},
      {"monoclinic, twofold about b",
       monoclinic,
       {0, 1, 0},
       false,
       180,
       {-1, 0, 0, 0, 1, 0, 0, 0, -1}},
      {"tetragonal, fourfold about c",
       {6, 6, 9, 90, 90, 90},
       {0, 0, 1},
       false,
       90,
       {0, -1, 0, 1, 0, 0, 0, 0, 1}},
      // (i h l): the threefold of the point-group table.
      {"hexagonal, threefold about c",
       {6, 6, 9, 90, 90, 120},
       {0, 0, 1},
       false,
       120,
       {-1, -1, 0, 1, 0, 0, 0, 0, 1}},
      {"monoclinic, twofold about c: not integer", monoclinic, {0, 0, 1}, false, 180, {}},
      {"monoclinic, twofold about c*: not integer", monoclinic, {0, 0, 1}, true, 180, {}},
  };
  const Miller_indices probes[] = {{1, 0, 0}, {2, -3, 5}, {-4, 1, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Real_matrix m = rotation_law(c.cell, c.direction, c.reciprocal, c.angle);
    bool integer = true;
    for (double e : m) integer = integer && std::fabs(e - std::round(e)) < 1e-9;
    const bool expect_integer = c.expected != Real_matrix{};
    EXPECT_EQ(integer, expect_integer);
    if (expect_integer) {
      for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(m[i], c.expected[i], 1e-9) << i;
    }
    // A rotation keeps every reciprocal vector's length; a twofold is its own inverse.
    const Reciprocal_metric g = reciprocal_metric(c.cell).metric;
    for (const Miller_indices& h : probes) {
      double x[3];
      rounded(m, h, x);
      const double before = std::sqrt(g.one_over_d_squared(h));
      EXPECT_NEAR(length(c.cell, x), before, 1e-9 * before);
      if (c.angle == 180) {
        double back[3];
        for (int r = 0; r < 3; ++r) back[r] = m(r, 0) * x[0] + m(r, 1) * x[1] + m(r, 2) * x[2];
        EXPECT_NEAR(back[0], h.h, 1e-9);
        EXPECT_NEAR(back[2], h.l, 1e-9);
      }
    }
  }
}

// Without noise, every row is k [(1 - alpha) Fc^2(h) + alpha Fc^2(round(M h))] where M h lies
// within r of that lattice point, and k (1 - alpha) Fc^2(h) where it does not; Fc^2 is the
// untwinned model's, which the model CIF gives again.
TEST(TwinnedModel, DataFollowTheTwinnedSum) {
  for (const std::string& name : model_recipe_names()) {
    SCOPED_TRACE(name);
    Twinned_model_recipe recipe;
    ASSERT_TRUE(named_model_recipe(name, recipe));
    recipe.noise = 0.0;
    const Twinned_model twin = make_twinned_model(recipe);
    ASSERT_TRUE(twin.ok()) << twin.error;
    const Model_data& data = twin.data;
    ASSERT_GT(data.reflections.size(), 1000u);
    EXPECT_EQ(point_group_symbol(data.point_group), recipe.space_group == "P -1" ? "-1" : "2/m");
    const Model_structure_result model = read_model_cif_text(twin.model_cif, "m");
    ASSERT_TRUE(model.ok()) << model.error;
    EXPECT_EQ(model.model.structure.sites.size(), static_cast<std::size_t>(recipe.atoms));

    double alpha = 0.0;
    for (const Model_twin_element& e : recipe.twins) alpha += e.alpha;
    int32_t overlapped = 0;
    double mean = 0.0;
    for (std::size_t i = 0; i < data.reflections.size(); i += 7) {
      const Model_reflection& r = data.reflections[i];
      const Miller_indices self[] = {r.hkl};
      EXPECT_NEAR(model_f_squared(model.model, self)[0], r.fc2, 1e-9 * (1.0 + r.fc2));
      double expected = (1.0 - alpha) * r.fc2;
      for (const Model_twin_element& e : recipe.twins) {
        double x[3];
        const Miller_indices p = rounded(e.law, r.hkl, x);
        const double d[3] = {x[0] - p.h, x[1] - p.k, x[2] - p.l};
        if (length(data.cell, d) > recipe.overlap_radius) continue;
        const Miller_indices partner[] = {p};
        expected += e.alpha * model_f_squared(model.model, partner)[0];
        ++overlapped;
      }
      EXPECT_NEAR(r.fo2, twin.scale * expected, 1e-9 * (1.0 + r.fo2))
          << r.hkl.h << r.hkl.k << r.hkl.l;
      EXPECT_EQ(r.sigma, 0.0);
    }
    for (const Model_reflection& r : data.reflections) mean += r.fo2;
    EXPECT_NEAR(mean / static_cast<double>(data.reflections.size()), recipe.mean_intensity,
                1e-6 * recipe.mean_intensity);
    // A real share of the reflections is overlapped, none without a twin.
    if (recipe.twins.empty()) {
      EXPECT_EQ(twin.overlapped, 0);
    } else {
      EXPECT_GT(overlapped, 20);
      EXPECT_GT(twin.overlapped, static_cast<int32_t>(data.reflections.size() / 20));
      // A pseudo-merohedral twin overlaps everywhere.
      EXPECT_LE(twin.overlapped, static_cast<int32_t>(data.reflections.size()));
      std::printf("%s: %zu reflections, %d overlapped\n", name.c_str(), data.reflections.size(),
                  twin.overlapped);
    }
  }
}

// The same recipe gives the same data; another seed another structure; noise scatters Fo^2
// about the twinned sum by about the sigma given.
TEST(TwinnedModel, SeedsAndNoise) {
  Twinned_model_recipe recipe;
  ASSERT_TRUE(named_model_recipe("triclinic", recipe));
  const Twinned_model first = make_twinned_model(recipe);
  const Twinned_model again = make_twinned_model(recipe);
  ASSERT_TRUE(first.ok() && again.ok());
  ASSERT_EQ(first.data.reflections.size(), again.data.reflections.size());
  EXPECT_EQ(first.model_cif, again.model_cif);
  for (std::size_t i = 0; i < first.data.reflections.size(); ++i)
    ASSERT_EQ(first.data.reflections[i].fo2, again.data.reflections[i].fo2) << i;
  recipe.seed += 1;
  EXPECT_NE(make_twinned_model(recipe).model_cif, first.model_cif);

  recipe.seed -= 1;
  recipe.noise = 0.0;
  const Twinned_model exact = make_twinned_model(recipe);
  double chi2 = 0.0;
  for (std::size_t i = 0; i < exact.data.reflections.size(); ++i) {
    const double z = (first.data.reflections[i].fo2 - exact.data.reflections[i].fo2) /
                     first.data.reflections[i].sigma;
    chi2 += z * z;
  }
  EXPECT_NEAR(chi2 / static_cast<double>(exact.data.reflections.size()), 1.0, 0.1);
  EXPECT_FALSE(model_observations(first.data).empty());
}

}  // namespace
