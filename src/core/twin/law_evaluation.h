// What the twin-law fit, the law check and the simple-fraction laws share: a law applied to
// indices, its residual against a group, and the evaluation of one law against every group.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "symmetry/canonical.h"
#include "twin/law_fit.h"

namespace law_evaluation {

using Vector = std::array<double, 3>;

// Half the last written digit of a law's elements (4 decimals), times the indices they
// multiply: a product within this of a half may round either way.
inline double rounding_band(const Miller_indices& x) {
  const double size = std::fabs(static_cast<double>(x[0])) + std::fabs(static_cast<double>(x[1])) +
                      std::fabs(static_cast<double>(x[2]));
  return std::min(0.25, 0.00005 * size + 1e-9);
}

inline Vector real(const Miller_indices& x) {
  return {static_cast<double>(x[0]), static_cast<double>(x[1]), static_cast<double>(x[2])};
}

inline Vector apply_law(const Real_matrix& m, const Miller_indices& x) {
  const Vector v = real(x);
  return {m(0, 0) * v[0] + m(0, 1) * v[1] + m(0, 2) * v[2],
          m(1, 0) * v[0] + m(1, 1) * v[1] + m(1, 2) * v[2],
          m(2, 0) * v[0] + m(2, 1) * v[1] + m(2, 2) * v[2]};
}

struct Residual {
  double squared = 0.0;  // sum of the three squared differences
  double largest = 0.0;  // largest absolute difference
};

inline Residual residual(const Vector& law_gives, const Miller_indices& y) {
  Residual r;
  for (std::size_t i = 0; i < 3; ++i) {
    const double d = static_cast<double>(y[i]) - law_gives[i];
    r.squared += d * d;
    // A difference that is not a number is no match: no law reproduces a group by NaN.
    r.largest =
        std::isnan(d) ? std::numeric_limits<double>::infinity() : std::max(r.largest, std::fabs(d));
  }
  return r;
}

// The smallest equivalent of every group's component indices: a law whose value lies clear of
// the halves reproduces a group exactly when its rounded value has the same smallest
// equivalent, which one reduction tells without trying the settings one by one.
// Before the reduction, a cheaper test: the quadratic form x^T S x with S the sum of g^T g over
// the operations g is the same for all equivalents, so triples whose forms differ are none.
struct Group_keys {
  Canonical_reduction reduction;
  std::array<int64_t, 9> form{};
  std::vector<int64_t> norm;
  std::vector<Miller_indices> smallest;

  Group_keys(std::span<const Index_pair> pairs, std::span<const Index_matrix> settings)
      : reduction(settings) {
    for (const Index_matrix& g : settings) {
      for (std::size_t r = 0; r < 3; ++r) {
        const int64_t v[] = {g(r, 0), g(r, 1), g(r, 2)};
        for (std::size_t p = 0; p < 3; ++p) {
          for (std::size_t q = 0; q < 3; ++q) form[p * 3 + q] += v[p] * v[q];
        }
      }
    }
    norm.reserve(pairs.size());
    smallest.reserve(pairs.size());
    for (const Index_pair& p : pairs) {
      norm.push_back(norm_of(p.indices));
      smallest.push_back(reduction.smallest(p.indices));
    }
  }

  // Indices of a file stay below 10^5 in magnitude, so that the form fits in 64 bits; larger
  // ones (from a law's value) give a norm no written triple has.
  int64_t norm_of(const Miller_indices& x) const {
    int64_t sum = 0;
    for (std::size_t p = 0; p < 3; ++p) {
      if (x[p] > 99999 || x[p] < -99999) return -1;
    }
    for (std::size_t p = 0; p < 3; ++p) {
      for (std::size_t q = 0; q < 3; ++q) sum += form[p * 3 + q] * x[p] * x[q];
    }
    return sum;
  }

  bool equivalent_triples(std::size_t j, const Miller_indices& x) const {
    return norm_of(x) == norm[j] && reduction.smallest(x) == smallest[j];
  }
};

// One law against every group: the check, and over the groups it reproduces the squared
// residuals and the largest index difference, each in the group's closest setting. hints (one
// per pair, or null) hold the setting that reproduced a group last, which is tried first.
struct Evaluation {
  Law_check check;
  double sum_squared = 0.0;
  double largest = 0.0;
};

Evaluation evaluate_law(const Real_matrix& law, std::span<const Index_pair> pairs,
                        std::span<const Index_matrix> settings, const Group_keys& keys,
                        std::vector<uint8_t>* hints);
Evaluation evaluate_law(const Real_matrix& law, std::span<const Index_pair> pairs,
                        std::span<const Index_matrix> settings);

// Rounded indices leave a law free within a small range; where the range holds a law of simple
// fractions near fit.fitted_law that reproduces nearly every group the fitted law reproduces,
// and that the single reflections do not contradict, it becomes fit.law (simplified, its
// evaluation in shown); the first such law that the singles contradict is kept as fit.refused.
void prefer_simple_law(Law_fit& fit, Evaluation& shown, std::span<const Index_pair> pairs,
                       std::span<const Index_matrix> settings, const Group_keys& keys,
                       std::span<const Miller_indices> singles, std::vector<uint8_t>& hints);

}  // namespace law_evaluation
