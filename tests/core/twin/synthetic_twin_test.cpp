// The twin analysis on synthetic HKLF 5 data with known laws and fractions
// (tools/twinned_hklf5.h): a merohedral twin, a non-merohedral triclinic twin with partial
// overlap, the same with 5 % misindexed lines, and a law of halves whose indices were rounded.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "hklf5/hklf5_reader.h"
#include "tools/twinned_hklf5.h"
#include "twin/twin_analysis.h"
#include "twin/twinning_tests.h"

namespace {

constexpr int32_t triclinic_minus_1 = 2;
constexpr int32_t tetragonal_4 = 9;

struct Analysed {
  Synthetic_data data;
  Twin_analysis analysis;
};

Analysed analyse(const Synthetic_twin& twin, int32_t point_group) {
  Analysed a{make_twinned_hklf5(twin), {}};
  Read_result list = read_hklf5_text(a.data.text);
  EXPECT_TRUE(list.ok()) << list.error;
  a.analysis = analyse_twins(list.head, point_group, {});
  return a;
}

std::string show(const Real_matrix& m) {
  std::string text;
  for (double e : m) text += std::to_string(e) + ' ';
  return text;
}

Synthetic_twin triclinic_twin(double misindexed) {
  Synthetic_twin twin;
  twin.cell = triclinic_test_cell();
  twin.point_group = triclinic_minus_1;
  twin.laws = {twofold_about_direct_row(twin.cell, {0.0, 0.0, 1.0})};
  twin.fractions = {0.65, 0.35};
  twin.d_min = 0.8;
  twin.overlap = 0.02;
  twin.misindexed = misindexed;
  return twin;
}

TEST(SyntheticTwins, LawsAndFractionsRecovered) {
  Synthetic_twin merohedral;
  merohedral.cell = {9.0, 9.0, 14.0, 90.0, 90.0, 90.0};
  merohedral.point_group = tetragonal_4;
  merohedral.laws = {{0, 1, 0, 1, 0, 0, 0, 0, -1}};
  merohedral.fractions = {0.7, 0.3};
  merohedral.d_min = 1.2;
  // A law of halves (a twin by a sublattice), every partner grouped and its indices rounded:
  // rounding leaves the fitted law free by a little, and the law of halves is the one meant.
  Synthetic_twin halves;
  halves.cell = {8.0, 9.0, 10.0, 90.0, 100.0, 90.0};
  halves.point_group = 1;
  halves.laws = {{1, 0, 0.5, 0, -1, 0, 0, 0, -1}};
  halves.fractions = {0.6, 0.4};
  halves.d_min = 1.0;
  halves.overlap = 0.2;
  struct Case {
    const char* name;
    Synthetic_twin twin;
    int32_t point_group;
    // The elements of the law are recovered within this: partial overlap fixes an element
    // only through the groups whose indices it moves by a good part of an index, and the
    // -0.0125 l of the triclinic law stays below a quarter for the l of the data.
    double law_tolerance;
    bool integral;
    bool simplified;
    bool simple_refused;
  };
  const Case cases[] = {
      {"merohedral, tetragonal", merohedral, tetragonal_4, 0.0, true, false, false},
      {"non-merohedral, triclinic", triclinic_twin(0.0), triclinic_minus_1, 0.015, false, false,
       true},
      {"non-merohedral, 5 % misindexed", triclinic_twin(0.05), triclinic_minus_1, 0.015, false,
       false, true},
      {"law of halves, rounded", halves, 1, 0.0, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Analysed a = analyse(c.twin, c.point_group);
    const Twin_analysis& t = a.analysis;
    ASSERT_EQ(t.reference, 1u);
    ASSERT_EQ(t.laws.size(), 1u);
    const Law_fit& fit = t.laws[0].fit;
    ASSERT_TRUE(fit.fitted) << fit.refusal;
    const Real_matrix& truth = c.twin.laws[0];
    for (std::size_t i = 0; i < 9; ++i) {
      EXPECT_NEAR(fit.law[i], truth[i], c.law_tolerance + 1e-12) << i << ": " << show(fit.law);
    }
    EXPECT_EQ(fit.integral, c.integral);
    EXPECT_EQ(fit.simplified, c.simplified);
    EXPECT_EQ(fit.simple_refused, c.simple_refused);
    // Every group is reproduced but the misindexed ones, which are listed.
    EXPECT_EQ(t.laws[0].shared_groups, static_cast<std::size_t>(a.data.groups));
    EXPECT_EQ(fit.check.unreproduced.size(), static_cast<std::size_t>(a.data.misindexed_groups));
    if (c.simplified) {
      // The fitted law is kept beside the simple one (rounding with groups up to half an index
      // away leaves it free by several hundredths), and the singles do not contradict it.
      for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(fit.fitted_law[i], truth[i], 0.1) << i;
      EXPECT_FALSE(fit.singles.contradicts);
    }
    // Fractions from the single reflections measured in both components (the merohedral twin
    // has none: every spot overlaps); 150 and more pairs of a few percent noise put the median
    // within 0.01.
    if (a.data.singles[1] > 0) {
      ASSERT_EQ(t.fractions.size(), 2u);
      EXPECT_GE(t.fractions[1].pairs, 150u);
      EXPECT_NEAR(t.fractions[1].fraction, c.twin.fractions[1], 0.01);
    }
  }
}

// The non-merohedral law k' = -k - 0.2181 l lies near -1/4: the law of quarters rounds almost
// every group the same, but it maps every reflection with l a multiple of 4 exactly onto
// integer indices of component 2, where the file holds single reflections. The singles refuse
// it; the fitted law stays.
TEST(SyntheticTwins, SimpleFractionsThatTheSinglesContradictLose) {
  for (double misindexed : {0.0, 0.05}) {
    SCOPED_TRACE(misindexed);
    const Analysed a = analyse(triclinic_twin(misindexed), triclinic_minus_1);
    const Law_fit& fit = a.analysis.laws[0].fit;
    ASSERT_TRUE(fit.fitted);
    EXPECT_NEAR(fit.law(1, 2), -0.2181, 0.002);
    EXPECT_EQ(fit.law, fit.fitted_law);
    ASSERT_TRUE(fit.simple_refused);
    const Simple_law& refused = fit.refused;
    EXPECT_EQ(refused.law, (Real_matrix{-1, 0, 0, 0, -1, -0.25, 0, 0, 1}));
    // It reproduces (nearly) every group the fitted law does ...
    EXPECT_GE(static_cast<double>(refused.check.reproduced),
              0.99 * static_cast<double>(fit.check.reproduced));
    // ... but the singles with l a multiple of 4, l not 0, land on integer indices: about a
    // fifth of them, and the fitted law puts those beyond every group.
    const Singles_check& s = refused.singles;
    EXPECT_EQ(s.singles, static_cast<std::size_t>(a.data.singles[0]));
    EXPECT_GT(s.on_integers, s.singles / 6);
    EXPECT_GT(s.contradicting, s.on_integers * 9 / 10);
    EXPECT_TRUE(s.contradicts);
    EXPECT_GT(s.group_distance, 0.1);
    EXPECT_LT(s.group_distance, 0.5);
  }
}

}  // namespace

namespace {

// Laws given by hand, judged against the groups: twin-invariant groups left out, a fit
// needing more than halfway from the chance level (a law one element off by 1/4 from the fitted
// law) to all groups, operations of the point group flagged, and a law of simple fractions that
// the groups take but the singles refute.
TEST(SyntheticTwins, GivenLawsGetAVerdict) {
  Synthetic_twin merohedral;
  merohedral.cell = {9.0, 9.0, 14.0, 90.0, 90.0, 90.0};
  merohedral.point_group = tetragonal_4;
  merohedral.laws = {{0, 1, 0, 1, 0, 0, 0, 0, -1}};
  merohedral.fractions = {0.7, 0.3};
  merohedral.d_min = 1.2;
  const Synthetic_twin triclinic = triclinic_twin(0.05);
  constexpr int32_t tetragonal_422 = 12;
  struct Case {
    const char* name;
    const Synthetic_twin* twin;
    int32_t point_group;
    Real_matrix law;
    Law_fits verdict;
    bool point_group_operation;
  };
  const Case cases[] = {
      {"the merohedral law",
       &merohedral,
       tetragonal_4,
       {0, 1, 0, 1, 0, 0, 0, 0, -1},
       Law_fits::fits,
       false},
      {"its equivalent through the fourfold",
       &merohedral,
       tetragonal_4,
       {-1, 0, 0, 0, 1, 0, 0, 0, -1},
       Law_fits::fits,
       false},
      {"the identity",
       &merohedral,
       tetragonal_4,
       {1, 0, 0, 0, 1, 0, 0, 0, 1},
       Law_fits::does_not_fit,
       true},
      {"the fourfold of the point group",
       &merohedral,
       tetragonal_4,
       {0, -1, 0, 1, 0, 0, 0, 0, 1},
       Law_fits::does_not_fit,
       true},
      {"one element off by 1/4",
       &merohedral,
       tetragonal_4,
       {0, 1, 0.25, 1, 0, 0, 0, 0, -1},
       Law_fits::does_not_fit,
       false},
      {"the law under 422, where it merges",
       &merohedral,
       tetragonal_422,
       {0, 1, 0, 1, 0, 0, 0, 0, -1},
       Law_fits::cannot_tell,
       true},
      {"the exact non-merohedral law", &triclinic, triclinic_minus_1, triclinic.laws[0],
       Law_fits::fits, false},
      {"the law of quarters near it",
       &triclinic,
       triclinic_minus_1,
       {-1, 0, 0, 0, -1, -0.25, 0, 0, 1},
       Law_fits::does_not_fit,
       false},
      {"a wrong non-merohedral law",
       &triclinic,
       triclinic_minus_1,
       {-1, 0, 0, 0, -1, -0.5, 0, 0, 1},
       Law_fits::does_not_fit,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Synthetic_data data = make_twinned_hklf5(*c.twin);
    Read_result list = read_hklf5_text(data.text);
    ASSERT_TRUE(list.ok());
    const Twin_analysis a = analyse_twins(list.head, c.point_group, {{2, c.law}});
    ASSERT_EQ(a.checks.size(), 1u);
    const Checked_law& checked = a.checks[0];
    const Law_verdict& v = checked.verdict;
    EXPECT_EQ(v.verdict, c.verdict)
        << v.share << " of " << v.informative << ", chance " << v.chance << ": " << v.reason;
    EXPECT_EQ(checked.point_group_operation, c.point_group_operation);
    EXPECT_EQ(v.groups, static_cast<std::size_t>(data.groups));
    EXPECT_EQ(v.invariant + v.informative, v.groups);
    EXPECT_LE(v.reproduced, v.informative);
    if (c.verdict != Law_fits::cannot_tell) {
      // Twin-invariant groups exist in both data sets, and a near law reaches 20 to 60 %.
      EXPECT_GT(v.invariant, 0u);
      EXPECT_TRUE(v.chance_from_fitted);
      EXPECT_GT(v.chance, 0.2);
      EXPECT_LT(v.chance, 0.6);
      EXPECT_DOUBLE_EQ(v.needed, 0.5 * (1.0 + v.chance));
    }
  }
}

// A merohedral HKLF 5 file holds no single reflection: the fraction comes from the pairs of
// overlap groups at h and T h, whose intensities are the twinned J(h) and J(Th).
TEST(SyntheticTwins, MerohedralFractionsFromTheOverlapGroups) {
  for (double alpha : {0.15, 0.3, 0.45}) {
    SCOPED_TRACE(alpha);
    // Friedel opposites of equal intensity (the generator's 4/m), each drawn from the acentric
    // distribution of point group 4.
    constexpr int32_t tetragonal_4_m = 11;
    Synthetic_twin twin;
    twin.cell = {9.0, 9.0, 14.0, 90.0, 90.0, 90.0};
    twin.point_group = tetragonal_4_m;
    twin.laws = {{0, 1, 0, 1, 0, 0, 0, 0, -1}};
    twin.fractions = {1.0 - alpha, alpha};
    twin.d_min = 0.7;
    twin.seed = 7;
    const Analysed a = analyse(twin, tetragonal_4_m);
    ASSERT_EQ(a.analysis.laws.size(), 1u);
    const Law_fit& fit = a.analysis.laws[0].fit;
    ASSERT_TRUE(fit.fitted && fit.integral);
    Read_result list = read_hklf5_text(a.data.text);
    ASSERT_TRUE(list.ok()) << list.error;
    Twinning_test_setup setup;
    setup.symmetry = Reflection_symmetry::of_point_group(tetragonal_4);
    setup.cell = twin.cell;
    setup.file_laws = {{2, fit.integer_law}};
    const Twinning_tests tests = run_twinning_tests(list.head, setup, Hklf_form::hklf5);
    ASSERT_EQ(tests.file_law_fractions.size(), 1u);
    const Law_fraction& f = tests.file_law_fractions[0].fraction;
    EXPECT_FALSE(f.centric);
    EXPECT_GT(f.pairs, 500u);
    for (const Twin_figure& estimate : {f.h_alpha, f.britton_alpha, f.cumulative_alpha}) {
      ASSERT_TRUE(estimate.defined());
      EXPECT_NEAR(estimate.value, alpha, 0.03)
          << f.h_alpha.value << ' ' << f.britton_alpha.value << ' ' << f.cumulative_alpha.value;
    }
    // The groups are the twinned data: their statistics see the twin.
    ASSERT_FALSE(tests.sets.empty());
    EXPECT_TRUE(tests.sets.back().overlap_groups);
    EXPECT_EQ(tests.sets.back().tests.verdict,
              alpha >= 0.3 ? Twin_verdict::twinned : tests.sets.back().tests.verdict);
  }
}

}  // namespace
