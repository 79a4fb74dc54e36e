// Adding a non-merohedral twin component on a generated triclinic twin: the law is a twofold
// rotation about a reciprocal direction, whose index form has non-integer elements. The expected
// groups, singles and left-out reflections are computed here on another route (Cartesian
// reciprocal basis, not the metric tensor) and compared line by line with the list.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/overlap_twin.h"
#include "core_test_support.h"
#include "hklf5/hklf5_format.h"

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;
using Vector = std::array<double, 3>;

const Unit_cell cell{7.1, 9.3, 11.7, 81.3, 77.9, 68.4};

Matrix multiply(const Matrix& p, const Matrix& q) {
  Matrix r{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k) r[i][j] += p[i][k] * q[k][j];
    }
  }
  return r;
}

Matrix transposed(const Matrix& m) {
  Matrix t{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) t[i][j] = m[j][i];
  }
  return t;
}

Matrix inverse(const Matrix& m) {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  Matrix r{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      r[i][j] = (m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1]) / det;
    }
  }
  return r;
}

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Columns: the direct axes a, b, c in Cartesian coordinates (a along x, b in the xy plane).
Matrix direct_basis(const Unit_cell& c) {
  const double ca = std::cos(radians(c.alpha)), cb = std::cos(radians(c.beta));
  const double cg = std::cos(radians(c.gamma)), sg = std::sin(radians(c.gamma));
  const double cy = (ca - cb * cg) / sg;
  const double cz = std::sqrt(1.0 - cb * cb - cy * cy);
  return {{{c.a, c.b * cg, c.c * cb}, {0.0, c.b * sg, c.c * cy}, {0.0, 0.0, c.c * cz}}};
}

// Columns: a*, b*, c*, the inverse transpose of the direct basis.
const Matrix reciprocal_basis = transposed(inverse(direct_basis(cell)));

// The twin: domain 2 is domain 1 turned by 180 degrees about the reciprocal direction of
// (1 1 0), not a symmetry direction of a triclinic lattice. A spot H = B* h of domain 1 has
// the indices x = B*^-1 R B* h in domain 2. Two indices of x are off the integers, by amounts
// that take hundreds of values over the reflections below.
Real_matrix twofold_about_110_reciprocal() {
  Vector u{};
  for (int i = 0; i < 3; ++i) u[i] = reciprocal_basis[i][0] + reciprocal_basis[i][1];
  const double length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  Matrix rotation{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) rotation[i][j] = 2.0 * u[i] * u[j] / (length * length) - (i == j);
  }
  const Matrix m = multiply(inverse(reciprocal_basis), multiply(rotation, reciprocal_basis));
  Real_matrix law{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) law(i, j) = m[i][j];
  }
  return law;
}
const Real_matrix law = twofold_about_110_reciprocal();

Vector twin_position(int32_t h, int32_t k, int32_t l) {
  Vector x{};
  for (std::size_t r = 0; r < 3; ++r) {
    x[r] = law(r, 0) * h + law(r, 1) * k + law(r, 2) * l;
  }
  return x;
}

double cartesian_length(const Vector& v) {
  double sum = 0.0;
  for (int i = 0; i < 3; ++i) {
    double c = 0.0;
    for (int j = 0; j < 3; ++j) c += reciprocal_basis[i][j] * v[j];
    sum += c * c;
  }
  return std::sqrt(sum);
}

struct Reflection {
  int32_t h, k, l;
  float intensity;
  Miller_indices nearest;
  double distance;     // |B* (x - round x)|
  double deviation;    // max |x_i - round x_i|
  double stol_change;  // | |B* round x| - |B* h| | / 2
};

// Every reflection with indices in -5..5 but 0 0 0, the intensity its position.
std::vector<Reflection> generated_reflections() {
  std::vector<Reflection> list;
  for (int32_t h = -5; h <= 5; ++h) {
    for (int32_t k = -5; k <= 5; ++k) {
      for (int32_t l = -5; l <= 5; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        const Vector x = twin_position(h, k, l);
        Reflection r{h, k, l, static_cast<float>(list.size() + 1), {}, 0.0, 0.0, 0.0};
        Vector v{};
        Vector n{};
        for (std::size_t i = 0; i < 3; ++i) {
          n[i] = std::round(x[i]);
          v[i] = x[i] - n[i];
          r.nearest[i] = static_cast<int32_t>(n[i]);
          r.deviation = std::max(r.deviation, std::fabs(v[i]));
        }
        r.distance = cartesian_length(v);
        r.stol_change =
            std::fabs(cartesian_length(n) - cartesian_length({double(h), double(k), double(l)})) /
            2.0;
        list.push_back(r);
      }
    }
  }
  return list;
}
const std::vector<Reflection> reflections = generated_reflections();

double measure_of(const Reflection& r, Overlap_measure measure) {
  switch (measure) {
    case Overlap_measure::distance:
      return r.distance;
    case Overlap_measure::index_deviation:
      return r.deviation;
    case Overlap_measure::stol_difference:
      return r.stol_change;
  }
  return 0.0;
}

std::string line(int32_t h, int32_t k, int32_t l, float intensity, int32_t component) {
  std::string text;
  append_hklf5_line(text, {h, k, l}, intensity, 1.0f, component);
  return text;
}

std::string input_text() {
  std::string text;
  for (const Reflection& r : reflections) text += line(r.h, r.k, r.l, r.intensity, 1);
  return text;
}

// The value halfway between the n-th smallest distinct measure and the next one: a threshold
// that the two routes of computing the measure cannot place differently.
double between(Overlap_measure measure, std::size_t n) {
  std::vector<double> values;
  for (const Reflection& r : reflections) values.push_back(measure_of(r, measure));
  std::sort(values.begin(), values.end());
  // Values within 1e-12 of each other count as one (the same measure on both routes).
  std::vector<double> distinct;
  for (const double v : values) {
    if (distinct.empty() || v - distinct.back() > 1e-12) distinct.push_back(v);
  }
  return (distinct.at(n) + distinct.at(n + 1)) / 2.0;
}

Overlap_twin_request request_for(Overlap_measure measure, double full, double partial) {
  Overlap_twin_request request;
  request.component = 1;
  request.law = law;
  request.criterion = {measure, full, partial};
  request.metric = reciprocal_metric(cell).metric;
  return request;
}

TEST(OverlapTwin, TheLawIsNotIntegralAndTheGeometryAgreesWithTheCartesianRoute) {
  ASSERT_FALSE(integer_form(law).has_value());
  EXPECT_NEAR(matrix_determinant(law), 1.0, 1e-12);
  for (const Overlap_measure measure : {Overlap_measure::distance, Overlap_measure::index_deviation,
                                        Overlap_measure::stol_difference}) {
    const Overlap_geometry geometry(law, reciprocal_metric(cell).metric, measure);
    for (const Reflection& r : reflections) {
      const Twin_position p = geometry.position({r.h, r.k, r.l});
      ASSERT_EQ(p.nearest, r.nearest) << r.h << ' ' << r.k << ' ' << r.l;
      ASSERT_NEAR(p.measure, measure_of(r, measure), 1e-12) << measure_name(measure);
    }
  }
}

// For each measure and pair of thresholds: exactly the groups, singles and left-out
// reflections the criterion defines, in the list's order.
TEST(OverlapTwin, GroupsSinglesAndLeftOutAsTheCriterionDefines) {
  struct Case {
    Overlap_measure measure;
    double full;
    double partial;
  };
  const Overlap_measure d = Overlap_measure::distance;
  const Case cases[] = {
      {d, between(d, 0), between(d, 0)},    // only the exact overlaps
      {d, between(d, 10), between(d, 10)},  // R1 = R2: nothing left out
      {d, between(d, 10), between(d, 40)},
      {d, between(d, 3), between(d, 100)},
      {d, 1e-9, 1e-9},  // below every distance but the exact zeros
      {d, 10.0, 10.0},  // above every distance: A's result
      {Overlap_measure::index_deviation, between(Overlap_measure::index_deviation, 10),
       between(Overlap_measure::index_deviation, 40)},
      {Overlap_measure::stol_difference, between(Overlap_measure::stol_difference, 10),
       between(Overlap_measure::stol_difference, 40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(measure_name(c.measure)) + " " + std::to_string(c.full) + " " +
                 std::to_string(c.partial));
    Test_list list(input_text());
    const Overlap_twin_outcome outcome = add_overlap_twin(
        list.head, request_for(c.measure, c.full, c.partial), list.reflection_count);
    std::string expected;
    int64_t groups = 0, singles = 0, left_out = 0, just_outside = 0;
    std::vector<Miller_indices> listed;
    for (const Reflection& r : reflections) {
      const double m = measure_of(r, c.measure);
      if (m > c.partial && m <= 1.5 * c.partial) ++just_outside;
      if (m <= c.full) {
        expected += line(r.nearest[0], r.nearest[1], r.nearest[2], r.intensity, -2) +
                    line(r.h, r.k, r.l, r.intensity, 1);
        ++groups;
      } else if (m > c.partial) {
        expected += line(r.h, r.k, r.l, r.intensity, 1);
        ++singles;
      } else {
        listed.push_back({r.h, r.k, r.l});
        ++left_out;
      }
    }
    EXPECT_EQ(list.lines(), expected);
    EXPECT_EQ(list.check(), "");
    EXPECT_EQ(outcome.label, 2);
    EXPECT_EQ(outcome.examined, static_cast<int64_t>(reflections.size()));
    EXPECT_EQ(outcome.groups_made, groups);
    EXPECT_EQ(outcome.singles_kept, singles);
    EXPECT_EQ(outcome.left_out, left_out);
    EXPECT_EQ(outcome.just_outside, just_outside);
    EXPECT_EQ(outcome.groups_joined + outcome.partly_in_groups + outcome.apart_in_groups, 0);
    std::vector<Miller_indices> reported;
    for (const Left_out_reflection& r : outcome.left_out_list) reported.push_back(r.indices);
    EXPECT_EQ(reported, listed);
    EXPECT_GT(groups, 0);
  }
}

// Thresholds equal to measures of reflections, as the core computes them: a reflection at R1
// overlaps, one at R2 is left out (only above R2 is a reflection single).
TEST(OverlapTwin, ReflectionsExactlyAtTheThresholds) {
  const Overlap_geometry geometry(law, reciprocal_metric(cell).metric, Overlap_measure::distance);
  std::vector<double> measures;
  for (const Reflection& r : reflections) {
    measures.push_back(geometry.position({r.h, r.k, r.l}).measure);
  }
  std::vector<double> sorted = measures;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  const double at_full = sorted.at(30);
  const double at_partial = sorted.at(90);
  const auto count = [&](auto predicate) {
    return std::count_if(measures.begin(), measures.end(), predicate);
  };
  struct Case {
    double full, partial;
  };
  for (const Case c :
       {Case{at_full, at_partial}, Case{at_full, at_full}, Case{at_partial, at_partial}}) {
    Test_list list(input_text());
    const Overlap_twin_outcome outcome =
        add_overlap_twin(list.head, request_for(Overlap_measure::distance, c.full, c.partial),
                         list.reflection_count);
    EXPECT_EQ(outcome.groups_made, count([&](double m) { return m <= c.full; }));
    EXPECT_EQ(outcome.left_out, count([&](double m) { return m > c.full && m <= c.partial; }));
    EXPECT_EQ(outcome.singles_kept, count([&](double m) { return m > c.partial; }));
    // The reflections at the thresholds, by their place in the list.
    const std::string text = list.lines();
    for (std::size_t i = 0; i < reflections.size(); ++i) {
      const Reflection& r = reflections[i];
      const std::string own = line(r.h, r.k, r.l, r.intensity, 1);
      const std::string twin = line(r.nearest[0], r.nearest[1], r.nearest[2], r.intensity, -2);
      if (measures[i] == c.full) {
        EXPECT_NE(text.find(twin + own), std::string::npos) << "at R1: " << own;
      }
      if (measures[i] == c.partial && c.partial > c.full) {
        EXPECT_EQ(text.find(own), std::string::npos) << "at R2: " << own;
      }
    }
  }
}

TEST(OverlapTwin, QuantilesAreNearestRankOfTheMeasures) {
  Test_list list(input_text());
  const double r = between(Overlap_measure::distance, 20);
  const Overlap_twin_outcome outcome = add_overlap_twin(
      list.head, request_for(Overlap_measure::distance, r, r), list.reflection_count);
  std::vector<double> values;
  for (const Reflection& reflection : reflections) values.push_back(reflection.distance);
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();  // 1330
  ASSERT_EQ(outcome.quantiles.size(), measure_quantile_fractions.size());
  const std::size_t ranks[] = {1, 14, 67, 133, 333, 665, 998, 1197, 1330};  // ceil(p n)
  for (std::size_t i = 0; i < outcome.quantiles.size(); ++i) {
    EXPECT_EQ(outcome.quantiles[i].fraction, measure_quantile_fractions[i]);
    EXPECT_NEAR(outcome.quantiles[i].value, values[ranks[i] - 1], 1e-12) << i;
  }
  EXPECT_EQ(n, 1330u);
}

// Lines already in groups keep them: a full overlap adds the new component's line to the
// group, anything else leaves the group as it was; other components are not looked at.
TEST(OverlapTwin, LinesInGroupsKeepTheirGroups) {
  const double full = between(Overlap_measure::distance, 0);
  const double partial = between(Overlap_measure::distance, 100);
  const auto find = [](auto predicate) {
    const auto found = std::find_if(reflections.begin(), reflections.end(), predicate);
    EXPECT_NE(found, reflections.end());
    return *found;
  };
  const Reflection exact = find([&](const Reflection& r) { return r.distance < full; });
  const Reflection far = find([&](const Reflection& r) { return r.distance > partial; });
  const Reflection mid =
      find([&](const Reflection& r) { return r.distance > full && r.distance < partial; });
  const auto own = [](const Reflection& r, int32_t component) {
    return line(r.h, r.k, r.l, r.intensity, component);
  };
  const auto twin = [](const Reflection& r, int32_t component) {
    return line(r.nearest[0], r.nearest[1], r.nearest[2], r.intensity, component);
  };
  // Groups with component 1 closing, with component 1 as a member, and lines of component 3.
  const std::string input = line(9, 9, 9, 5.0f, -3) + own(exact, 1) +  // closing, overlaps
                            own(exact, -1) + line(8, 8, 8, 6.0f, 3) +  // member, overlaps
                            line(7, 7, 7, 7.0f, -3) + own(mid, 1) +    // partial: kept
                            own(far, -1) + line(6, 6, 6, 8.0f, 3) +    // apart: kept
                            own(exact, 3) + own(mid, 3);               // not examined
  Test_list list(input);
  Overlap_twin_request request = request_for(Overlap_measure::distance, full, partial);
  request.label = 5;
  const Overlap_twin_outcome outcome = add_overlap_twin(list.head, request, list.reflection_count);
  const std::string expected = twin(exact, -5) + line(9, 9, 9, 5.0f, -3) + own(exact, 1) +
                               own(exact, -1) + twin(exact, -5) + line(8, 8, 8, 6.0f, 3) +
                               line(7, 7, 7, 7.0f, -3) + own(mid, 1) + own(far, -1) +
                               line(6, 6, 6, 8.0f, 3) + own(exact, 3) + own(mid, 3);
  EXPECT_EQ(list.lines(), expected);
  EXPECT_EQ(list.check(), "");
  EXPECT_EQ(outcome.label, 5);
  EXPECT_EQ(outcome.examined, 4);
  EXPECT_EQ(outcome.groups_joined, 2);
  EXPECT_EQ(outcome.partly_in_groups, 1);
  EXPECT_EQ(outcome.apart_in_groups, 1);
  EXPECT_EQ(outcome.groups_made + outcome.singles_kept + outcome.left_out, 0);
}

TEST(OverlapTwin, NothingChangesWhenEveryLineWouldBeLeftOut) {
  const double full = between(Overlap_measure::distance, 0);
  const double partial = between(Overlap_measure::distance, 100);
  const Reflection mid = *std::find_if(reflections.begin(), reflections.end(), [&](auto& r) {
    return r.distance > full && r.distance < partial;
  });
  const std::string input = line(mid.h, mid.k, mid.l, 3.0f, 1);
  Test_list list(input);
  const Overlap_twin_outcome outcome = add_overlap_twin(
      list.head, request_for(Overlap_measure::distance, full, partial), list.reflection_count);
  EXPECT_TRUE(outcome.would_empty_list);
  EXPECT_EQ(list.lines(), input);
  EXPECT_EQ(list.check(), "");
}

TEST(OverlapTwin, LawsAndThresholdsThatCannotBeUsed) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Overlap_measure d = Overlap_measure::distance;
  struct Criterion_case {
    double full, partial;
    bool usable;
  };
  for (const Criterion_case c : {Criterion_case{0.01, 0.01, true},
                                 {0.01, 0.02, true},
                                 {0.0, 0.01, false},
                                 {-0.01, 0.01, false},
                                 {inf, inf, false},
                                 {nan, 0.01, false},
                                 {0.01, nan, false},
                                 {0.02, 0.01, false},
                                 {0.01, inf, false}}) {
    EXPECT_EQ(criterion_problem({d, c.full, c.partial}).empty(), c.usable)
        << c.full << ' ' << c.partial;
  }
  EXPECT_NE(law_problem({1, 0, 0, 0, 1, 0, 0.5, 0, 0}), "");  // singular
  EXPECT_NE(law_problem({1, 0, 0, 0, 1, 0, 0, 0, nan}), "");
  EXPECT_EQ(law_problem(law), "");
  EXPECT_EQ(integer_form({-1, 0, 0, 0, -1, 0, 0, 0, 1}),
            (Index_matrix{-1, 0, 0, 0, -1, 0, 0, 0, 1}));
  EXPECT_FALSE(integer_form({-1, 0, 0, 0, -1, 0, 0, 0, 1.0001}).has_value());
  EXPECT_FALSE(integer_form({1e10, 0, 0, 0, 1, 0, 0, 0, 1}).has_value());
}

}  // namespace
