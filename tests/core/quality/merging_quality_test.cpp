// Merging statistics per component and shell: every figure worked out by hand on a small data
// set (shells with one observation, an empty shell, negative intensities, a component absent
// from a shell), the run rules shared with the detailed statistics, and real data.
#include "quality/merging_quality.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core_test_support.h"
#include "hklf5/hklf5_reader.h"
#include "list/sort.h"
#include "stats/statistics.h"
#include "stats_fixtures.h"
#include "symmetry/canonical.h"

namespace {

// a = b = c = 10 angstrom, right angles: 1/d^2 = (h^2 + k^2 + l^2) / 100.
Reciprocal_metric cubic_10() { return reciprocal_metric({10, 10, 10, 90, 90, 90}).metric; }

// Point group -1 (Friedel pairs equivalent). Component 1: the pair 100, 200 at d = 10; 50
// alone at d = 5; -10, 30, 40 at d = 3.33. Component 2: the pair 80, 120 at d = 10 only. Two
// identical overlap groups closed by component 1 at (0 1 1), d = 7.07: 60 and 80.
std::string fixture() {
  return hkl(1, 0, 0, 100, 10, 1) + hkl(-1, 0, 0, 200, 10, 1) + hkl(0, 2, 0, 50, 5, 1) +
         hkl(0, 0, 3, -10, 5, 1) + hkl(0, 0, -3, 30, 5, 1) + hkl(0, 0, 3, 40, 10, 1) +
         hkl(1, 0, 0, 80, 8, 2) + hkl(-1, 0, 0, 120, 8, 2) + hkl(0, -1, 1, 5, 1, -2) +
         hkl(0, 1, 1, 60, 7, 1) + hkl(0, -1, 1, 6, 1, -2) + hkl(0, 1, 1, 80, 7, 1);
}

void prepare(Test_list& list, int32_t point_group) {
  reduce_list(list.head, point_group);
  sort_reflections(list.head);
}

constexpr double undefined = NAN;

struct Expected {
  const char* what;
  int32_t observations, unique;
  double multiplicity, mean_intensity, mean_i_over_sigma, rmerge, rmeas, rpim;
};

void expect_figure(const Quality_figure& figure, double expected, const char* what,
                   const char* name) {
  if (std::isnan(expected)) {
    EXPECT_FALSE(figure.defined()) << what << ' ' << name << " = " << figure.value;
    EXPECT_NE(figure.undefined_reason, Quality_gap::none) << what << ' ' << name;
  } else {
    ASSERT_TRUE(figure.defined()) << what << ' ' << name << ": cause "
                                  << static_cast<int>(figure.undefined_reason);
    EXPECT_NEAR(figure.value, expected, 2e-6 * std::max(1.0, std::fabs(expected)))
        << what << ' ' << name;
  }
}

void expect_sums(const Quality_sums& sums, const Expected& e) {
  const Quality_figures f = figures_of(sums);
  EXPECT_EQ(f.observations, e.observations) << e.what;
  EXPECT_EQ(f.unique, e.unique) << e.what;
  expect_figure(f.multiplicity, e.multiplicity, e.what, "multiplicity");
  expect_figure(f.mean_intensity, e.mean_intensity, e.what, "mean I");
  expect_figure(f.mean_i_over_sigma, e.mean_i_over_sigma, e.what, "mean I/sigma");
  expect_figure(f.rmerge, e.rmerge, e.what, "Rmerge");
  expect_figure(f.rmeas, e.rmeas, e.what, "Rmeas");
  expect_figure(f.rpim, e.rpim, e.what, "Rpim");
}

TEST(MergingQuality, EveryFigureByHandPerComponentAndShell) {
  Test_list list(fixture());
  prepare(list, 2);
  Quality_request request;
  request.d_limits = {6.0, 4.0, 3.5};  // the shell 4 - 3.5 angstrom holds nothing
  const Quality_report report = compute_quality(list.head, cubic_10(), request);
  ASSERT_EQ(report.shells.size(), 4u);
  EXPECT_DOUBLE_EQ(report.shells[0].d_max, 10.0);
  EXPECT_DOUBLE_EQ(report.shells[0].d_min, 6.0);
  EXPECT_DOUBLE_EQ(report.shells[3].d_min, 10.0 / 3.0);
  ASSERT_EQ(report.components.size(), 2u);
  EXPECT_EQ(report.components[0].label, 1);
  EXPECT_EQ(report.components[1].label, 2);
  const Quality_line& one = report.components[0];
  const Quality_line& two = report.components[1];
  const Quality_line& all = report.all_components;
  const double r2 = std::sqrt(2.0), r15 = std::sqrt(1.5), r05 = std::sqrt(0.5);
  const struct {
    const Quality_sums& sums;
    Expected e;
  } cases[] = {
      // The pair 100, 200: mean 150, sum |I - mean| = 100; n = 2 gives Rmeas = sqrt(2) Rmerge
      // and Rpim = Rmerge.
      {one.shells[0], {"1, 10-6 A", 2, 1, 2, 150, 15, 100.0 / 300, r2 * 100 / 300, 100.0 / 300}},
      // One observation: means, but no R value.
      {one.shells[1], {"1, 6-4 A", 1, 1, 1, 50, 10, undefined, undefined, undefined}},
      {one.shells[2],
       {"1, empty shell", 0, 0, undefined, undefined, undefined, undefined, undefined, undefined}},
      // -10, 30, 40: mean 20, deviations 30 + 10 + 20; mean sigma 20/3.
      {one.shells[3], {"1, negative intensity", 3, 1, 3, 20, 3, 1, r15, r05}},
      {one.overall,
       {"1, overall", 6, 3, 2, 410.0 / 6, (410.0 / 6) / 7.5, 160.0 / 360,
        (r2 * 100 + r15 * 60) / 360, (100 + r05 * 60) / 360}},
      {two.shells[0], {"2, 10-6 A", 2, 1, 2, 100, 12.5, 0.2, r2 * 0.2, 0.2}},
      {two.shells[1],
       {"2 absent from 6-4 A", 0, 0, undefined, undefined, undefined, undefined, undefined,
        undefined}},
      {two.overall, {"2, overall", 2, 1, 2, 100, 12.5, 0.2, r2 * 0.2, 0.2}},
      // All components add the components' sums; the pairs of 1 and 2 are never merged.
      {all.shells[0],
       {"all, 10-6 A", 4, 2, 2, 125, 125.0 / 9, 140.0 / 500, r2 * 140 / 500, 140.0 / 500}},
      {all.shells[1], {"all, 6-4 A", 1, 1, 1, 50, 10, undefined, undefined, undefined}},
      {all.shells[3], {"all, 3.5-3.33 A", 3, 1, 3, 20, 3, 1, r15, r05}},
      {all.overall,
       {"all, overall", 8, 4, 2, 76.25, 76.25 / 7.625, 200.0 / 560, (r2 * 140 + r15 * 60) / 560,
        (140 + r05 * 60) / 560}},
      // Identical groups compared: 60 and 80 closing the same indices and member components.
      {report.overlap_groups.shells[0],
       {"groups, 10-6 A", 2, 1, 2, 70, 10, 20.0 / 140, r2 * 20 / 140, 20.0 / 140}},
      {report.overlap_groups.overall,
       {"groups, overall", 2, 1, 2, 70, 10, 20.0 / 140, r2 * 20 / 140, 20.0 / 140}},
  };
  for (const auto& c : cases) expect_sums(c.sums, c.e);
  EXPECT_EQ(report.beyond_cut_off, 0);

  // Rmerge of each component and of the groups is the detailed statistics' figure, bit for
  // bit.
  const Detailed_statistics t = compute_detailed_statistics(list.head);
  ASSERT_EQ(t.components.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(static_cast<float>(figures_of(report.components[i].overall).rmerge.value),
              t.components[i].current_group.rmerge);
    EXPECT_EQ(static_cast<float>(figures_of(report.components[i].overall).mean_intensity.value),
              t.components[i].mean_intensity);
  }
  EXPECT_EQ(static_cast<float>(figures_of(report.overlap_groups.overall).rmerge.value),
            t.overlapping.point_group_1.rmerge);
  EXPECT_EQ(static_cast<float>(figures_of(all.overall).rmerge.value),
            t.non_overlapping.current_group.rmerge);
}

TEST(MergingQuality, ResolutionCutOffLeavesOutTheOuterReflections) {
  Test_list list(fixture());
  prepare(list, 2);
  Quality_request request;
  request.d_min = 4.0;
  const Quality_report report = compute_quality(list.head, cubic_10(), request);
  EXPECT_EQ(report.beyond_cut_off, 3);  // -10, 30, 40 at d = 3.33
  ASSERT_FALSE(report.shells.empty());
  EXPECT_DOUBLE_EQ(report.shells.back().d_min, 5.0);
  const Quality_figures one = figures_of(report.components[0].overall);
  EXPECT_EQ(one.observations, 3);
  EXPECT_NEAR(one.rmerge.value, 100.0 / 300, 1e-7);
}

// Weak data: the pair -30, 10 sums to -20. A residual over a sum that is not positive is no
// figure (the detailed statistics would give 40 / -20 = -2); the means are still given.
TEST(MergingQuality, RepeatedIntensitiesSummingToNothingPositiveGiveNoResidual) {
  Test_list list(hkl(1, 0, 0, -30, 10, 1) + hkl(-1, 0, 0, 10, 10, 1));
  prepare(list, 2);
  const Quality_figures f =
      figures_of(compute_quality(list.head, cubic_10(), {}).components[0].overall);
  for (const Quality_figure& residual : {f.rmerge, f.rmeas, f.rpim}) {
    EXPECT_FALSE(residual.defined());
    EXPECT_EQ(residual.undefined_reason, Quality_gap::repeated_sum_not_positive);
  }
  EXPECT_DOUBLE_EQ(f.mean_intensity.value, -10.0);
  EXPECT_DOUBLE_EQ(f.mean_i_over_sigma.value, -1.0);
}

// A single reflection and an overlap group closed with the same indices and component stand
// in one run. When the group's closing line opens it, the detailed statistics merge nothing in
// the run; the quality figures follow, and report the lines as not merged.
TEST(MergingQuality, RunOpenedByAnOverlapGroupMergesNothingAsInTheStatistics) {
  const std::string singles = hkl(1, 0, 0, 100, 10, 1) + hkl(-1, 0, 0, 200, 10, 1);
  const std::string group = hkl(0, 5, 0, 9, 1, -2) + hkl(-1, 0, 0, 150, 10, 1);
  const struct {
    const char* what;
    std::string text;
    int32_t not_merged, unique;
  } cases[] = {
      // Equal sort keys come out in the reverse of the file order.
      {"group first after the sort", singles + group, 2, 0},
      {"singles first after the sort", group + singles, 0, 1},
  };
  for (const auto& c : cases) {
    Test_list list(c.text);
    prepare(list, 2);
    const Quality_report report = compute_quality(list.head, cubic_10(), {});
    const Quality_figures f = figures_of(report.components[0].overall);
    const Detailed_statistics t = compute_detailed_statistics(list.head);
    EXPECT_EQ(f.observations, 2) << c.what;
    EXPECT_EQ(f.not_merged, c.not_merged) << c.what;
    EXPECT_EQ(f.unique, c.unique) << c.what;
    EXPECT_EQ(f.rmerge.defined() ? static_cast<float>(f.rmerge.value) : 0.0f,
              t.components[0].current_group.rmerge)
        << c.what;
  }
}

TEST(MergingQuality, HalfSetCorrelation) {
  // x = 1 2 3, y = 2 4 5: Sxy = 3, Sxx = 2, Syy = 42/9, r = 3 / sqrt(84/9).
  EXPECT_NEAR(correlation_of({{1, 2}, {2, 4}, {3, 5}}).value, 3 / std::sqrt(84.0 / 9.0), 1e-15);
  EXPECT_EQ(correlation_of({{1, 2}}).undefined_reason, Quality_gap::few_half_set_pairs);
  // No spread in the first half.
  EXPECT_EQ(correlation_of({{1, 2}, {1, 3}}).undefined_reason, Quality_gap::constant_half_sets);

  // Observations equal within each reflection: whatever the split, the halves agree, CC = 1.
  // Three observations split 1 + 2 or 2 + 1, the same means either way. Ten such reflections
  // are the fewest that give CC1/2; nine give none.
  std::string text;
  for (int32_t h = 1; h <= 10; ++h) {
    const float i = static_cast<float>(h * h * 10);
    text += hkl(h, 0, 0, i, 1, 1) + hkl(-h, 0, 0, i, 1, 1);
    if (h % 3 == 0) text += hkl(h, 0, 0, i, 1, 1);
  }
  Test_list list(text);
  prepare(list, 2);
  const Quality_figures f =
      figures_of(compute_quality(list.head, cubic_10(), {}).components[0].overall);
  EXPECT_EQ(f.cc_half_pairs, 10);
  EXPECT_DOUBLE_EQ(f.cc_half.value, 1.0);

  Test_list nine(text.substr(0, text.find(hkl(10, 0, 0, 1000, 1, 1))));
  prepare(nine, 2);
  const Quality_figures g =
      figures_of(compute_quality(nine.head, cubic_10(), {}).components[0].overall);
  EXPECT_EQ(g.cc_half_pairs, 9);
  EXPECT_FALSE(g.cc_half.defined());
  EXPECT_EQ(g.cc_half.undefined_reason, Quality_gap::few_cc_half_pairs);
}

TEST(MergingQuality, HalfSetsAreDrawnTheSameWayEveryRun) {
  const auto path = realdata_file("hklf5_synthetic_zucker2_partial_overlap.hkl");
  if (path.empty()) GTEST_SKIP() << "real data not available";
  Read_result read = read_hklf5_file(path.string());
  ASSERT_TRUE(read.ok());
  Reflection_list* head = read.release();
  reduce_list(head, 5);
  sort_reflections(head);
  const Reciprocal_metric metric =
      reciprocal_metric({7.7160, 8.6638, 10.8118, 90, 102.982, 90}).metric;
  const Quality_report first = compute_quality(head, metric, {});
  const Quality_report second = compute_quality(head, metric, {});
  for (std::size_t i = 0; i < first.components.size(); ++i) {
    const Quality_figure a = figures_of(first.components[i].overall).cc_half;
    EXPECT_EQ(a.value, figures_of(second.components[i].overall).cc_half.value);
    EXPECT_GT(a.value, 0.99);  // equivalents of a strong data set agree
  }
  // Rmerge equals the detailed statistics' figure for every component and the groups.
  const Detailed_statistics t = compute_detailed_statistics(head);
  ASSERT_EQ(t.components.size(), first.components.size());
  for (std::size_t i = 0; i < t.components.size(); ++i) {
    EXPECT_EQ(static_cast<float>(figures_of(first.components[i].overall).rmerge.value),
              t.components[i].current_group.rmerge);
  }
  EXPECT_EQ(static_cast<float>(figures_of(first.overlap_groups.overall).rmerge.value),
            t.overlapping.point_group_1.rmerge);
  // Ten shells of about equal count of unique reflections.
  ASSERT_EQ(first.shells.size(), 10u);
  int32_t low = INT32_MAX, high = 0;
  for (std::size_t s = 0; s < 10; ++s) {
    Quality_sums shell = first.all_components.shells[s];
    shell.add(first.overlap_groups.shells[s]);
    low = std::min(low, shell.unique);
    high = std::max(high, shell.unique);
  }
  EXPECT_LE(high - low, high / 50);
  free_list(head);
}

// Rmerge of every component and of the overlap groups is the detailed statistics' figure on
// the real HKLF 5 files, each under the Laue group of its crystal; where those statistics have
// nothing to divide by, the figure is undefined here.
TEST(MergingQuality, RmergeIsTheDetailedStatisticsFigureOnRealFiles) {
  const struct {
    const char* name;
    int32_t point_group;
    Unit_cell cell;
  } cases[] = {
      {"hklf5_crystals_bruce_shelx5.hkl",
       2,
       {7.28550, 12.39540, 16.47080, 98.32998, 90.80698, 99.24500}},
      {"hklf5_derived_gsas2_2b_merotwin.hkl", 18, {12.7506, 12.7506, 27.6245, 90, 90, 120}},
      {"hklf5_derived_crystals_hibflq_merotwin.hkl", 11, {6.4118, 6.4118, 27.5508, 90, 90, 90}},
      {"hklf5_synthetic_zucker2_partial_overlap.hkl",
       5,
       {7.7160, 8.6638, 10.8118, 90, 102.982, 90}},
  };
  for (const auto& c : cases) {
    const auto path = realdata_file(c.name);
    if (path.empty()) GTEST_SKIP() << "real data not available";
    Read_result read = read_hklf5_file(path.string());
    ASSERT_TRUE(read.ok()) << c.name;
    Reflection_list* head = read.release();
    sort_reflections(head);  // at start-up, then the point group as the menu's C sets it
    reduce_list(head, c.point_group);
    sort_reflections(head);
    const Quality_report report = compute_quality(head, reciprocal_metric(c.cell).metric, {});
    const Detailed_statistics t = compute_detailed_statistics(head);
    ASSERT_EQ(report.components.size(), t.components.size()) << c.name;
    const auto same = [&](const Quality_sums& sums, const Rmerge_sums& expected,
                          const std::string& what) {
      const Quality_figure rmerge = figures_of(sums).rmerge;
      if (expected.intensity_sum == 0.0f) {
        EXPECT_FALSE(rmerge.defined()) << c.name << ' ' << what;
      } else {
        EXPECT_EQ(static_cast<float>(rmerge.value), expected.rmerge) << c.name << ' ' << what;
      }
    };
    for (std::size_t i = 0; i < t.components.size(); ++i) {
      EXPECT_EQ(report.components[i].overall.observations, t.components[i].non_overlapping_count)
          << c.name;
      same(report.components[i].overall, t.components[i].current_group,
           "component " + std::to_string(t.components[i].label));
    }
    same(report.overlap_groups.overall, t.overlapping.point_group_1, "overlap groups");
    EXPECT_EQ(report.overlap_groups.overall.observations, t.overlapping.groups) << c.name;
    free_list(head);
  }
}

TEST(ResolutionShells, EqualCountsAndLimits) {
  const std::vector<double> values{0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0};
  const std::vector<Resolution_shell> five = make_shells(values, 5, {});
  ASSERT_EQ(five.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    int count = 0;
    for (const double s : values) count += shell_of(five, s) == i;
    EXPECT_EQ(count, 2) << i;
  }
  EXPECT_DOUBLE_EQ(five[0].s_low, 0.1);
  EXPECT_DOUBLE_EQ(five[0].s_high, 0.25);
  EXPECT_DOUBLE_EQ(five[4].s_high, 1.0);
  EXPECT_EQ(make_shells({0.5, 0.2, 0.3}, 10, {}).size(), 3u);  // fewer values than shells
  EXPECT_EQ(make_shells({0.5, 0.5}, 10, {}).size(), 1u);
  EXPECT_TRUE(make_shells({}, 10, {}).empty());
  // Limits outside the data are dropped; the outer edges are the extreme values.
  const std::vector<Resolution_shell> limited = make_shells(values, 10, {0.5, 2.0, 10.0});
  ASSERT_EQ(limited.size(), 2u);
  EXPECT_DOUBLE_EQ(limited[0].d_min, 2.0);
  EXPECT_DOUBLE_EQ(limited[1].d_min, 1.0);
}

// On a hexagonal cell, -6 6 -2 and 0 6 -2 have the same d but are not equivalent under -3;
// the metric gives them 1/d^2 a few units of the last place apart. An equal-count cut that
// falls between them moves to the nearest place where the values differ, so that both
// reflections (and with them every shell's count) do not depend on rounding.
TEST(ResolutionShells, NoEdgeBetweenEqualResolutions) {
  const Reciprocal_metric metric =
      reciprocal_metric({12.7506, 12.7506, 27.6245, 90, 90, 120}).metric;
  const double a = metric.one_over_d_squared({-6, 6, -2});
  const double b = metric.one_over_d_squared({0, 6, -2});
  ASSERT_NE(a, b) << "the metric gives these two the same value here; the case shows nothing";
  EXPECT_TRUE(same_resolution(a, b));
  EXPECT_FALSE(same_resolution(a, a * (1 + 1e-11)));
  const double low = metric.one_over_d_squared({1, 0, 0});
  const double high = metric.one_over_d_squared({9, 0, 0});
  // Two shells of two values each would cut between the tied pair (and so would one of three
  // shells over three values and the pair).
  for (const auto& values : std::vector<std::vector<double>>{
           {low, a, b, high}, {a, b, high}, {low, a, b}, {low, b, a, a, b}}) {
    for (const int32_t count : {2, 3}) {
      const std::vector<Resolution_shell> shells = make_shells(values, count, {});
      ASSERT_FALSE(shells.empty());
      EXPECT_EQ(shell_of(shells, a), shell_of(shells, b)) << values.size() << ' ' << count;
      for (std::size_t i = 0; i + 1 < shells.size(); ++i) {
        EXPECT_FALSE(same_resolution(shells[i].s_high, a)) << i;
      }
    }
  }
  // The nearer side: ties at positions 1 to 3 of six values, cut asked at 3, made at 4.
  EXPECT_EQ(cut_between_distinct({0.1, 0.2, 0.2, 0.2, 0.5, 0.6}, 3), 4u);
  EXPECT_EQ(cut_between_distinct({0.1, 0.2, 0.2, 0.2, 0.5, 0.6}, 2), 1u);
  EXPECT_EQ(cut_between_distinct({0.2, 0.2, 0.2}, 1), 3u);
}

// Each undefined figure names its cause, as the JSON reports it. One observation of a
// reflection with sigma 0 (nothing repeated, no sigma to divide by) and a shell without
// observations.
TEST(MergingQuality, UndefinedFiguresNameTheirCause) {
  Test_list list(hkl(1, 0, 0, 50, 0, 1));
  prepare(list, 2);
  const Quality_report report = compute_quality(list.head, cubic_10(), {});
  const Quality_figures single = figures_of(report.components[0].overall);
  const Quality_figures empty = figures_of(Quality_sums{});
  const struct {
    const char* what;
    Quality_figure figure;
    Quality_gap cause;
  } cases[] = {
      {"single: multiplicity", single.multiplicity, Quality_gap::none},
      {"single: mean I/sigma", single.mean_i_over_sigma, Quality_gap::zero_mean_sigma},
      {"single: <I>/sigma ratio", single.merged_mean_ratio, Quality_gap::zero_mean_sigma},
      {"single: Rmerge", single.rmerge, Quality_gap::none_repeated},
      {"single: CC1/2", single.cc_half, Quality_gap::few_cc_half_pairs},
      {"single: mean <I>/sigma(<I>)", single.mean_merged_i_over_sigma,
       Quality_gap::no_merged_sigma},
      {"empty: multiplicity", empty.multiplicity, Quality_gap::no_unique},
      {"empty: mean I", empty.mean_intensity, Quality_gap::no_observation},
      {"empty: <I>/sigma ratio", empty.merged_mean_ratio, Quality_gap::no_observation},
      {"empty: Rpim", empty.rpim, Quality_gap::none_repeated},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.figure.undefined_reason, c.cause) << c.what;
    EXPECT_EQ(c.figure.defined(), c.cause == Quality_gap::none) << c.what;
  }
}

}  // namespace
