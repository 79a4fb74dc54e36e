// Completeness: the possible reflections of small spheres counted by hand under several point
// groups and space groups, the equivalence the point group command uses, the Laue classes, and
// the figures of a small data set per shell.
#include "quality/completeness.h"

#include <gtest/gtest.h>

#include "core_test_support.h"
#include "list/sort.h"
#include "quality/merging_quality.h"
#include "stats_fixtures.h"
#include "symmetry/canonical.h"

namespace {

const Unit_cell cubic_10{10, 10, 10, 90, 90, 90};

const Space_group& group(const char* name) {
  static std::vector<std::unique_ptr<Space_group_result>> kept;
  kept.push_back(std::make_unique<Space_group_result>(find_space_group(name)));
  EXPECT_TRUE(kept.back()->ok()) << name;
  return kept.back()->group;
}

// Out to h^2 + k^2 + l^2 = 3 on a 10 angstrom cube: the 6 reflections of the form 100, the
// 12 of 110 and the 8 of 111.
TEST(Completeness, PossibleReflectionsCountedByHand) {
  const double s_max = 3.0 / 100.0;
  const struct {
    const char* what;
    int32_t point_group;
    const char* space_group;  // null: primitive, no absences
    int64_t unique, laue;
  } cases[] = {
      {"1: every reflection, Friedel mates apart", 1, nullptr, 26, 13},
      {"-1: Friedel pairs", 2, nullptr, 13, 13},
      {"m-3m: one of each form", 37, nullptr, 3, 3},
      {"Im-3m: h+k+l odd absent, 110 is left", 37, "I m -3 m", 1, 1},
      {"Fm-3m: mixed parity absent, 111 is left", 37, "F m -3 m", 1, 1},
      // 23 has no inversion: its twofolds and threefolds take 110 to all twelve of its form,
      // but 111 to only four, so 111 and -1-1-1 are two reflections; 100 and its equivalents
      // are absent by the screw axes of P 21 3.
      {"P213: 110, 111, -1-1-1", 33, "P 21 3", 3, 2},
      {"P23: the same and 100", 33, "P 2 3", 4, 3},
  };
  for (const auto& c : cases) {
    const Space_group* space_group = c.space_group ? &group(c.space_group) : nullptr;
    const Possible_reflections possible(cubic_10, c.point_group, space_group, s_max);
    EXPECT_EQ(possible.count(0.0, s_max), c.unique) << c.what;
    EXPECT_EQ(possible.count(0.0, s_max, true), c.laue) << c.what;
  }
  // The ends of a range within the same-resolution tolerance, and ranges between shells.
  const Possible_reflections one(cubic_10, 1, nullptr, s_max);
  EXPECT_EQ(one.count(0.01 * (1 + 1e-13), 0.02 * (1 - 1e-13)), 18);
  EXPECT_EQ(one.count(0.0101, 0.0199), 0);
}

// The points walked row by row inside the ellipsoid are those of the whole box around it, for
// oblique and nearly flat cells, where the box is much larger than the ellipsoid.
TEST(Completeness, PossibleReflectionsAreThoseOfTheWholeBox) {
  const struct {
    Unit_cell cell;
    int32_t point_group;
    double d_min;
  } cases[] = {
      {{7.21, 5.63, 7.25, 90, 90.8, 90}, 5, 0.8},    // 2/m
      {{5.1, 6.3, 7.7, 63.0, 111.0, 97.5}, 1, 0.9},  // triclinic
      {{7.21, 5.63, 7.25, 176.0, 90, 90}, 1, 0.5},   // nearly flat
      {{4.0, 9.0, 5.0, 90, 90, 120.0}, 15, 0.7},     // -3m1 axes, hexagonal
  };
  for (const auto& c : cases) {
    const double s_max = 1.0 / (c.d_min * c.d_min);
    const Reciprocal_metric metric = reciprocal_metric(c.cell).metric;
    std::vector<double> box;
    const int32_t bound = 60;
    for (int32_t h = -bound; h <= bound; ++h) {
      for (int32_t k = -bound; k <= bound; ++k) {
        for (int32_t l = -bound; l <= bound; ++l) {
          const Miller_indices hkl{h, k, l};
          const double s = metric.one_over_d_squared(hkl);
          if ((h == 0 && k == 0 && l == 0) || s > s_max * (1.0 + same_resolution_tolerance)) {
            continue;
          }
          if (smallest_equivalent(hkl, c.point_group) == hkl) box.push_back(s);
        }
      }
    }
    std::sort(box.begin(), box.end());
    const Possible_reflections possible(c.cell, c.point_group, nullptr, s_max);
    SCOPED_TRACE(c.cell.alpha);
    ASSERT_GT(box.size(), 100u);
    EXPECT_EQ(possible.values(), box);
  }
}

// One far line (999 0 0) is left out of the count with a limit near it; a cell that puts many
// lines out there is refused; ordinary data pass.
TEST(Completeness, TheCountIsBoundedWhateverTheFarthestLine) {
  std::string text;
  for (int32_t h = -4; h <= 4; ++h) {
    for (int32_t k = -3; k <= 3; ++k) {
      for (int32_t l = 0; l <= 5; ++l) {
        if (h != 0 || k != 0 || l != 0) text += hkl(h, k, l, 100, 10, 1);
      }
    }
  }
  const Unit_cell cell{7.21, 5.63, 7.25, 90, 90.8, 90};
  const Test_list ordinary(text);
  const Counting_bound none = counting_bound(ordinary.head, cell, 5);
  EXPECT_EQ(none.lines_beyond, 0);
  EXPECT_FALSE(none.refused);

  const Test_list far(text + hkl(999, 0, 0, 100, 10, 1));
  const Counting_bound one = counting_bound(far.head, cell, 5);
  EXPECT_EQ(one.lines_beyond, 1);
  EXPECT_FALSE(one.refused);
  EXPECT_EQ(one.farthest, (Miller_indices{999, 0, 0}));
  EXPECT_GT(one.s_limit, none.bulk_s);
  EXPECT_LT(one.s_limit, one.farthest_s);
  EXPECT_NEAR(one.bulk_s, none.bulk_s, 1e-12);
  // The count out to the limit stays within the budget of 2 x 10^6 lattice points.
  const Possible_reflections counted(cell, 1, nullptr, one.s_limit);
  EXPECT_LE(counted.values().size(), 2000000u);
  EXPECT_GT(counted.values().size(), 1000000u);

  for (const double alpha : {179.9, 179.99, 179.9999}) {
    SCOPED_TRACE(alpha);
    const Counting_bound flat = counting_bound(ordinary.head, {7.21, 5.63, 7.25, alpha, 90, 90}, 1);
    EXPECT_TRUE(flat.refused);
    EXPECT_GT(flat.lines_beyond, 100);
  }
}

// The representative is the one the point group command gives a single reflection, in every
// setting; the Laue class adds the inversion.
TEST(Completeness, EquivalenceAsThePointGroupCommandMakesIt) {
  Test_list list(hkl(3, -5, 2, 1, 1, 1));
  for (int32_t point_group = 1; point_group <= point_group_count; ++point_group) {
    for (const Miller_indices hkl : {Miller_indices{3, -5, 2}, Miller_indices{-7, 0, 4},
                                     Miller_indices{2, 2, -9}, Miller_indices{0, -6, 6}}) {
      list.head->h = hkl.h, list.head->k = hkl.k, list.head->l = hkl.l;
      find_min_reflection(*list.head, point_group);
      const Miller_indices smallest = smallest_equivalent(hkl, point_group);
      EXPECT_EQ(smallest, (Miller_indices{list.head->min_h, list.head->min_k, list.head->min_l}))
          << point_group;
      const Miller_indices minus{-hkl.h, -hkl.k, -hkl.l};
      EXPECT_EQ(smallest_equivalent(hkl, point_group, Friedel::equivalent),
                std::min(smallest, smallest_equivalent(minus, point_group)));
    }
    EXPECT_EQ(is_centrosymmetric(point_group), laue_class(point_group) == point_group)
        << point_group;
  }
  const struct {
    int32_t point_group, laue;
  } classes[] = {{1, 2},   {3, 5},   {4, 5},   {7, 8},   {10, 11}, {14, 16},
                 {15, 16}, {17, 18}, {19, 23}, {20, 24}, {21, 23}, {22, 24},
                 {26, 27}, {30, 32}, {31, 32}, {33, 34}, {36, 37}};
  for (const auto& c : classes) EXPECT_EQ(laue_class(c.point_group), c.laue) << c.point_group;
}

// A small data set under 2/m with P 1 21/c 1: per shell and overall, observed unique
// reflections over those possible, absences set aside and counted.
TEST(Completeness, FiguresOfASmallDataSet) {
  // 0 1 0 and 0 3 0 are absent (21 along b); 1 0 1 too (c glide: h0l with l odd).
  std::string text = hkl(1, 0, 0, 100, 10, 1) + hkl(-1, 0, 0, 110, 10, 1) +
                     hkl(0, 1, 0, 50, 10, 1) + hkl(0, 3, 0, 5, 10, 1) + hkl(1, 0, 1, 400, 10, 1) +
                     hkl(1, 1, 0, 70, 10, 1) + hkl(0, 0, 2, 90, 10, 1) + hkl(2, 0, 0, 60, 10, 1) +
                     hkl(1, 1, 1, 30, 3, 1);
  Test_list list(text);
  reduce_list(list.head, 5);
  sort_reflections(list.head);
  const Space_group& p21c = group("P 1 21/c 1");
  Quality_request request;
  request.point_group = 5;
  request.space_group = &p21c;
  request.cell = &cubic_10;
  request.shell_count = 1;
  const Quality_report report =
      compute_quality(list.head, reciprocal_metric(cubic_10).metric, request);
  const Quality_line& line = report.components[0];
  EXPECT_EQ(line.absences.unique, 3);
  EXPECT_EQ(line.absences.observations, 3);
  EXPECT_EQ(line.absences.strong, 2);  // 50 / 10 and 400 / 10; 5 / 10 is weak
  EXPECT_EQ(line.overall.observations, 6);
  EXPECT_EQ(line.overall.unique, 5);  // 100, 110, 002, 200, 111
  // Out to h^2 + k^2 + l^2 = 4 under 2/m, from d = 10 (100): 100, 001, 10-1, 101, 110, 011,
  // 11-1, 111, 200, 020 (absent), 002, and the 0k0, h0l absences left out. Counted by the
  // program's own enumeration, compared with a brute-force list here.
  int64_t possible = 0;
  for (int32_t h = -2; h <= 2; ++h) {
    for (int32_t k = -2; k <= 2; ++k) {
      for (int32_t l = -2; l <= 2; ++l) {
        const int32_t n = h * h + k * k + l * l;
        if (n < 1 || n > 4 || p21c.is_absent({h, k, l})) continue;
        if (smallest_equivalent({h, k, l}, 5) == Miller_indices{h, k, l}) ++possible;
      }
    }
  }
  const Completeness c = completeness_of(report, line);
  EXPECT_EQ(c.observed_overall, 5);
  EXPECT_EQ(c.possible_overall, possible);
  EXPECT_DOUBLE_EQ(c.overall.value, 5.0 / static_cast<double>(possible));
  EXPECT_FALSE(report.anomalous);
  // The overlap groups have none; a report without a cell neither.
  EXPECT_EQ(completeness_of(report, report.overlap_groups).overall.undefined_reason,
            Quality_gap::overlap_groups);
  request.cell = nullptr;
  const Quality_report no_cell =
      compute_quality(list.head, reciprocal_metric(cubic_10).metric, request);
  const Completeness without = completeness_of(no_cell, no_cell.components[0]);
  EXPECT_EQ(without.overall.undefined_reason, Quality_gap::no_cell);
  EXPECT_EQ(friedel_fraction(no_cell, no_cell.components[0], 1.0).undefined_reason,
            Quality_gap::no_cell);
}

}  // namespace
