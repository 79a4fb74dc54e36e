// The twin-law fit: a robust start (least trimmed squares on the written settings, or on the
// canonical settings), alternating assignment of each group's setting and refit, a fit within
// the rounding of indices written per line, then the preference for laws of simple fractions
// (simple_laws.cpp).
#include "twin/law_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "symmetry/canonical.h"
#include "twin/law_evaluation.h"

namespace {

using namespace law_evaluation;

// A group counts as fitting the current law when no index lies further than the stage's
// distance from the law's value. Rounding per index leaves at most 0.5 against the true law, a
// misindexed line 1 or more. A law from the least-squares start may still miss a small element
// whose product only rounds to another index at large indices (0.063 h gives 0.567 for h = 9,
// so that group lies 1 away from a law without the element): the first stage takes such groups
// in, and the fit that respects rounding finds the element; the second stage leaves out what
// the better law still puts beyond rounding; the last keeps only the groups the law rounds to,
// so that the fit becomes the least-squares law among those that round every one of them
// right.
constexpr double inlier_distances[] = {1.25, 0.75, 0.5};
// Weight of the plain least-squares term beside the rounding term (see rounding_fit).
constexpr double least_squares_weight = 1e-6;
// The rounding term starts a little inside 0.5, so that the small least-squares pull leaves
// every group it holds still rounding right.
constexpr double rounding_limit = 0.5 - 1e-4;
constexpr int max_rounding_steps = 200;
constexpr int max_trimming_steps = 30;
constexpr int max_assignment_steps = 50;
constexpr int max_exclusion_rounds = 10;

// The solution of a x = b for a symmetric positive definite 3x3 a, by its adjugate.
Vector solve(const Real_matrix& a, const Vector& b) {
  const double det = law_determinant(a);
  const Real_matrix inverse = {
      (a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) / det, (a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2)) / det,
      (a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1)) / det, (a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2)) / det,
      (a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0)) / det, (a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2)) / det,
      (a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0)) / det, (a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1)) / det,
      (a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0)) / det};
  return {inverse(0, 0) * b[0] + inverse(0, 1) * b[1] + inverse(0, 2) * b[2],
          inverse(1, 0) * b[0] + inverse(1, 1) * b[1] + inverse(1, 2) * b[2],
          inverse(2, 0) * b[0] + inverse(2, 1) * b[1] + inverse(2, 2) * b[2]};
}

// The used pairs as reals: reference indices and the component's indices in their settings.
struct Fit_data {
  std::vector<Vector> x;
  std::vector<Vector> y;
};

Fit_data fit_data(std::span<const Index_pair> pairs, std::span<const Index_matrix> settings,
                  const std::vector<uint8_t>& setting, const std::vector<uint8_t>& used) {
  Fit_data d;
  for (std::size_t j = 0; j < pairs.size(); ++j) {
    if (!used[j]) continue;
    d.x.push_back(real(pairs[j].reference));
    d.y.push_back(real(settings[setting[j]] * pairs[j].indices));
  }
  return d;
}

// The least-squares law: each row m minimises sum (y - m.x)^2. The caller makes sure the used
// reference indices span three dimensions.
Real_matrix least_squares(const Fit_data& d) {
  Real_matrix a{};
  std::array<Vector, 3> b{};
  for (std::size_t j = 0; j < d.x.size(); ++j) {
    for (std::size_t r = 0; r < 3; ++r) {
      for (std::size_t c = 0; c < 3; ++c) a(r, c) += d.x[j][r] * d.x[j][c];
      for (std::size_t c = 0; c < 3; ++c) b[r][c] += d.y[j][r] * d.x[j][c];
    }
  }
  Real_matrix m{};
  for (std::size_t r = 0; r < 3; ++r) {
    const Vector row = solve(a, b[r]);
    for (std::size_t c = 0; c < 3; ++c) m(r, c) = row[c];
  }
  return m;
}

// Indices written by rounding the law's product carry no more than 0.5 of error, not a spread
// around the law: least squares pulls small elements towards zero. Each row is fitted instead
// to minimise sum max(0, |y - m.x| - 0.5)^2 (zero for every row that rounds to the written
// index) plus a very small least-squares term that picks the least-squares law when it already
// rounds right. The function is convex; Newton steps on the set of groups beyond rounding.
Vector rounding_fit_row(const Fit_data& d, std::size_t r, const Vector& start) {
  Real_matrix plain{};
  for (const Vector& x : d.x) {
    for (std::size_t p = 0; p < 3; ++p) {
      for (std::size_t c = 0; c < 3; ++c) plain(p, c) += least_squares_weight * x[p] * x[c];
    }
  }
  Vector row = start;
  const auto objective = [&](const Vector& w) {
    double sum = 0.0;
    for (std::size_t j = 0; j < d.x.size(); ++j) {
      const double e = d.y[j][r] - (w[0] * d.x[j][0] + w[1] * d.x[j][1] + w[2] * d.x[j][2]);
      const double beyond = std::max(0.0, std::fabs(e) - rounding_limit);
      sum += least_squares_weight * e * e + beyond * beyond;
    }
    return sum;
  };
  double value = objective(row);
  for (int step = 0; step < max_rounding_steps; ++step) {
    Real_matrix a = plain;
    Vector b{};
    for (std::size_t j = 0; j < d.x.size(); ++j) {
      const Vector& x = d.x[j];
      const double t = d.y[j][r];
      const double e = t - (row[0] * x[0] + row[1] * x[1] + row[2] * x[2]);
      for (std::size_t c = 0; c < 3; ++c) b[c] += least_squares_weight * t * x[c];
      if (std::fabs(e) <= rounding_limit) continue;
      const double target = e > 0.0 ? t - rounding_limit : t + rounding_limit;
      for (std::size_t p = 0; p < 3; ++p) {
        for (std::size_t c = 0; c < 3; ++c) a(p, c) += x[p] * x[c];
        b[p] += target * x[p];
      }
    }
    Vector next = solve(a, b);
    double next_value = objective(next);
    // A Newton step on a piecewise quadratic can overshoot: halve it until it descends.
    for (int halving = 0; halving < 30 && next_value > value; ++halving) {
      for (std::size_t c = 0; c < 3; ++c) next[c] = 0.5 * (next[c] + row[c]);
      next_value = objective(next);
    }
    if (next_value > value) break;
    const bool settled = value - next_value <= 1e-15 * (1.0 + value);
    row = next;
    value = next_value;
    if (settled) break;
  }
  return row;
}

Real_matrix rounding_fit(const Fit_data& d, const Real_matrix& start) {
  Real_matrix m = start;
  for (std::size_t r = 0; r < 3; ++r) {
    const Vector row = rounding_fit_row(d, r, {start(r, 0), start(r, 1), start(r, 2)});
    for (std::size_t c = 0; c < 3; ++c) m(r, c) = row[c];
  }
  return m;
}

// Whether the reference indices of the marked pairs span three dimensions (as
// spans_three_dimensions, without copying them out).
bool marked_span(std::span<const Index_pair> pairs, const std::vector<uint8_t>& used) {
  using Wide = __int128;
  using Triple = std::array<Wide, 3>;
  const auto triple = [&](std::size_t j) {
    const Miller_indices& x = pairs[j].reference;
    return Triple{x[0], x[1], x[2]};
  };
  const Triple zero{0, 0, 0};
  std::size_t j = 0;
  while (j < pairs.size() && (!used[j] || triple(j) == zero)) ++j;
  if (j == pairs.size()) return false;
  const Triple first = triple(j);
  Triple normal = zero;
  for (++j; j < pairs.size(); ++j) {
    if (!used[j]) continue;
    const Triple t = triple(j);
    normal = {first[1] * t[2] - first[2] * t[1], first[2] * t[0] - first[0] * t[2],
              first[0] * t[1] - first[1] * t[0]};
    if (normal != zero) break;
  }
  for (++j; j < pairs.size(); ++j) {
    if (!used[j]) continue;
    const Triple t = triple(j);
    if (normal[0] * t[0] + normal[1] * t[1] + normal[2] * t[2] != 0) return true;
  }
  return false;
}

// The pairs with the smallest residuals, at least half of them (ties to the earlier pair).
std::vector<uint8_t> best_half(const std::vector<double>& squared) {
  std::vector<std::pair<double, std::size_t>> order(squared.size());
  for (std::size_t j = 0; j < squared.size(); ++j) order[j] = {squared[j], j};
  const std::size_t keep = std::min(squared.size(), squared.size() / 2 + 1);
  std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(keep - 1),
                   order.end());
  std::vector<uint8_t> used(squared.size(), 0);
  for (std::size_t i = 0; i < keep; ++i) used[order[i].second] = 1;
  return used;
}

struct Candidate {
  Real_matrix law{};
  std::vector<uint8_t> used;
  std::vector<uint8_t> setting;
};

// Lets every group take the setting closest to the law and refits on the groups that lie
// within the distance, until nothing moves.
void assign_and_fit(std::span<const Index_pair> pairs, std::span<const Index_matrix> settings,
                    const Group_keys& keys, double distance, bool respect_rounding, Candidate& c,
                    const std::vector<uint8_t>* eligible = nullptr) {
  const std::size_t n = pairs.size();
  std::vector<double> squared(n);
  // The closest setting of a group: every one tried, the smallest squared residual kept.
  const auto closest = [&](std::size_t j, const Vector& gives, uint8_t& setting) {
    Residual best = residual(gives, pairs[j].indices);
    setting = 0;
    for (std::size_t s = 1; s < settings.size(); ++s) {
      const Residual r = residual(gives, settings[s] * pairs[j].indices);
      if (r.squared < best.squared) {
        best = r;
        setting = static_cast<uint8_t>(s);
      }
    }
    return best;
  };
  for (int step = 0; step < max_assignment_steps; ++step) {
    std::vector<uint8_t> setting(n, 0);
    std::vector<uint8_t> used(n, 0);
    std::vector<std::size_t> not_tried;
    for (std::size_t j = 0; j < n; ++j) {
      if (eligible != nullptr && !(*eligible)[j]) {
        setting[j] = c.setting.size() == n ? c.setting[j] : 0;
        continue;
      }
      const Vector gives = apply_law(c.law, pairs[j].reference);
      // A setting that puts every index within less than 0.5 of the law's value gives the
      // rounded value itself, which no other setting beats: the last step's is tried first.
      const uint8_t last = c.setting.size() == n ? c.setting[j] : 0;
      Residual best = residual(gives, settings[last] * pairs[j].indices);
      setting[j] = last;
      if (!(best.largest < 0.5)) {
        // In the last stage only groups the law reproduces count: where the rounded value
        // lies clear of the halves and is no equivalent of the group's indices, no setting
        // brings the group within reach, and the settings need not be tried.
        bool clear = distance <= 0.5;
        Miller_indices rounded{};
        for (std::size_t i = 0; i < 3 && clear; ++i) {
          const double r = std::round(std::clamp(gives[i], -2.0e9, 2.0e9));
          rounded[i] = static_cast<int32_t>(r);
          clear = std::fabs(gives[i] - r) < 0.5 - rounding_band(pairs[j].reference);
        }
        if (clear && !keys.equivalent_triples(j, rounded)) {
          not_tried.push_back(j);
          continue;
        }
        best = closest(j, gives, setting[j]);
      }
      squared[j] = best.squared;
      // The last stage takes exactly the groups the law reproduces.
      const double band = distance <= 0.5 ? rounding_band(pairs[j].reference) : 0.0;
      used[j] = best.largest <= distance + band;
    }
    if (!marked_span(pairs, used)) {
      if (eligible != nullptr) return;
      for (std::size_t j : not_tried) {
        squared[j] = closest(j, apply_law(c.law, pairs[j].reference), setting[j]).squared;
      }
      used = best_half(squared);
    }
    if (!marked_span(pairs, used)) return;
    const bool same = used == c.used && setting == c.setting;
    c.used = std::move(used);
    c.setting = std::move(setting);
    const Fit_data d = fit_data(pairs, settings, c.setting, c.used);
    c.law = respect_rounding ? rounding_fit(d, c.law) : least_squares(d);
    if (same) return;
  }
}

// The setting of each group that brings its indices closest to the law (smallest squared
// difference); the given settings are tried first, and kept where they give the rounded value.
std::vector<uint8_t> closest_settings(std::span<const Index_pair> pairs,
                                      std::span<const Index_matrix> settings,
                                      const Real_matrix& law, const std::vector<uint8_t>& start) {
  std::vector<uint8_t> setting(pairs.size(), 0);
  for (std::size_t j = 0; j < pairs.size(); ++j) {
    const Vector gives = apply_law(law, pairs[j].reference);
    const uint8_t last = start.size() == pairs.size() ? start[j] : 0;
    Residual best = residual(gives, settings[last] * pairs[j].indices);
    setting[j] = last;
    if (best.largest < 0.5) continue;
    best = residual(gives, pairs[j].indices);
    setting[j] = 0;
    for (std::size_t s = 1; s < settings.size(); ++s) {
      const Residual r = residual(gives, settings[s] * pairs[j].indices);
      if (r.squared < best.squared) {
        best = r;
        setting[j] = static_cast<uint8_t>(s);
      }
    }
  }
  return setting;
}

// The widest stage, row by row. A misindexed line is off by a whole index in one index only:
// it spoils the fit of that row alone. Each row takes in the groups whose index in that row
// lies within the widest distance of the law; a group that the row fitted to them still leaves
// beyond rounding cannot be made to fit and is left out of the row, until none is. A small
// element the start missed moves whole groups of large indices by a consistent amount, which
// the row does fit. Then the settings are assigned anew, until they stay.
void wide_rows(std::span<const Index_pair> pairs, std::span<const Index_matrix> settings,
               Candidate& c) {
  const std::size_t n = pairs.size();
  const double distance = inlier_distances[0];
  std::vector<uint8_t> setting = c.setting;
  for (int pass = 0; pass < max_exclusion_rounds; ++pass) {
    // Each group in the setting closest to the law.
    std::vector<uint8_t> closest = closest_settings(pairs, settings, c.law, setting);
    if (pass > 0 && closest == setting) break;
    setting = std::move(closest);
    Real_matrix law = c.law;
    for (std::size_t r = 0; r < 3; ++r) {
      Vector row = {law(r, 0), law(r, 1), law(r, 2)};
      std::vector<uint8_t> admitted(n, 1);
      for (int round = 0; round < max_exclusion_rounds; ++round) {
        const auto error = [&](std::size_t j) {
          const Miller_indices& x = pairs[j].reference;
          const Miller_indices y = settings[setting[j]] * pairs[j].indices;
          return static_cast<double>(y[r]) - (row[0] * x[0] + row[1] * x[1] + row[2] * x[2]);
        };
        std::vector<uint8_t> used(n, 0);
        for (std::size_t j = 0; j < n; ++j) {
          used[j] = admitted[j] && std::fabs(error(j)) <= distance;
        }
        if (!marked_span(pairs, used)) break;
        row = rounding_fit_row(fit_data(pairs, settings, setting, used), r, row);
        std::size_t left_out = 0;
        for (std::size_t j = 0; j < n; ++j) {
          if (used[j] && std::fabs(error(j)) > 0.5 + rounding_band(pairs[j].reference)) {
            admitted[j] = 0;
            ++left_out;
          }
        }
        if (left_out == 0) break;
      }
      for (std::size_t col = 0; col < 3; ++col) law(r, col) = row[col];
    }
    c.law = law;
    c.setting = setting;
  }
}

// From the given settings: trims to the better-fitting half until the half stays the same
// (a few misindexed groups or groups in another setting cannot pull the law away), then
// assigns settings and refits, first by least squares, then respecting the rounding.
std::vector<Real_matrix> refine(std::span<const Index_pair> pairs,
                                std::span<const Index_matrix> settings, const Group_keys& keys,
                                std::vector<uint8_t> setting) {
  const std::size_t n = pairs.size();
  Candidate c{{}, std::vector<uint8_t>(n, 1), std::move(setting)};
  c.law = least_squares(fit_data(pairs, settings, c.setting, c.used));
  std::vector<double> squared(n);
  for (int step = 0; step < max_trimming_steps; ++step) {
    for (std::size_t j = 0; j < n; ++j) {
      squared[j] =
          residual(apply_law(c.law, pairs[j].reference), settings[c.setting[j]] * pairs[j].indices)
              .squared;
    }
    std::vector<uint8_t> used = best_half(squared);
    if (used == c.used || !marked_span(pairs, used)) break;
    c.used = std::move(used);
    c.law = least_squares(fit_data(pairs, settings, c.setting, c.used));
  }
  assign_and_fit(pairs, settings, keys, 0.75, false, c);
  // An integer law that maps every group it was fitted to exactly: the indices were not
  // rounded (a merohedral or pseudo-merohedral twin), and a fit within the rounding could only
  // tilt the law to take in misindexed lines.
  Real_matrix integer = c.law;
  for (double& e : integer) e = std::round(e) + 0.0;  // + 0.0: no negative zero
  bool exact = true;
  for (std::size_t j = 0; j < n && exact; ++j) {
    exact = !c.used[j] || residual(apply_law(integer, pairs[j].reference),
                                   settings[c.setting[j]] * pairs[j].indices)
                                  .largest == 0.0;
  }
  if (exact) return {integer};
  // Misindexed lines lie a whole index from the law: the widest stage takes them in and can
  // tilt the law away from groups it then loses. The stages are run with and without it; the
  // caller keeps the law that reproduces more groups.
  Candidate narrow = c;
  wide_rows(pairs, settings, c);
  for (double distance : inlier_distances) {
    if (distance > 1.0) continue;
    assign_and_fit(pairs, settings, keys, distance, true, c);
  }
  for (double distance : inlier_distances) {
    if (distance > 1.0) continue;
    assign_and_fit(pairs, settings, keys, distance, true, narrow);
  }
  return {c.law, narrow.law};
}

Law_fit finish(std::span<const Index_pair> pairs, std::span<const Index_matrix> settings,
               const Group_keys& keys, std::span<const Miller_indices> singles,
               const Real_matrix& fitted) {
  Law_fit fit;
  fit.fitted = true;
  fit.law = fit.fitted_law = fitted;
  std::vector<uint8_t> hints(pairs.size(), 0);
  Evaluation shown = evaluate_law(fitted, pairs, settings, keys, &hints);
  fit.fitted_check = shown.check;
  fit.group_distance = shown.largest;
  prefer_simple_law(fit, shown, pairs, settings, keys, singles, hints);
  fit.determinant = law_determinant(fit.law);
  fit.integral = std::all_of(fit.law.begin(), fit.law.end(),
                             [](double e) { return std::fabs(e - std::round(e)) <= 0.01; });
  if (fit.integral) {
    Real_matrix integer{};
    for (std::size_t i = 0; i < 9; ++i) {
      fit.integer_law[i] = static_cast<int32_t>(std::lround(fit.law[i]));
      integer[i] = static_cast<double>(fit.integer_law[i]);
    }
    if (integer != fit.law) shown = evaluate_law(integer, pairs, settings, keys, &hints);
  }
  fit.check = std::move(shown.check);
  fit.groups_used = fit.check.reproduced;
  // The residuals of the groups the law reproduces, each in its closest setting.
  fit.rms_residual =
      fit.groups_used == 0
          ? 0.0
          : std::sqrt(shown.sum_squared / (3.0 * static_cast<double>(fit.groups_used)));
  return fit;
}

// The setting that gives the lexicographically smallest equivalent, the one a program writes
// when it reduces every reflection to one asymmetric unit: the first that does (the identity
// when y is its own smallest equivalent).
uint8_t canonical_setting(std::span<const Index_matrix> settings,
                          const Canonical_reduction& reduction, const Miller_indices& y) {
  const Miller_indices smallest = reduction.smallest(y);
  for (std::size_t s = 1; s < settings.size(); ++s) {
    if (settings[s] * y == smallest) return static_cast<uint8_t>(s);
  }
  return 0;
}

}  // namespace

bool spans_three_dimensions(std::span<const Index_pair> pairs) {
  using Wide = __int128;
  const auto triple = [&](std::size_t j) {
    const Miller_indices& x = pairs[j].reference;
    return std::array<Wide, 3>{x[0], x[1], x[2]};
  };
  const auto cross = [](const std::array<Wide, 3>& p, const std::array<Wide, 3>& q) {
    return std::array<Wide, 3>{p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2],
                               p[0] * q[1] - p[1] * q[0]};
  };
  // A first non-zero triple, a second off its line, a third off their plane.
  std::size_t j = 0;
  while (j < pairs.size() && triple(j) == std::array<Wide, 3>{0, 0, 0}) ++j;
  if (j == pairs.size()) return false;
  const std::array<Wide, 3> first = triple(j);
  std::array<Wide, 3> normal{0, 0, 0};
  for (++j; j < pairs.size(); ++j) {
    normal = cross(first, triple(j));
    if (normal != std::array<Wide, 3>{0, 0, 0}) break;
  }
  for (++j; j < pairs.size(); ++j) {
    const std::array<Wide, 3> t = triple(j);
    if (normal[0] * t[0] + normal[1] * t[1] + normal[2] * t[2] != 0) return true;
  }
  return false;
}

Law_fit fit_twin_law(std::span<const Index_pair> pairs, std::span<const Index_matrix> settings,
                     std::span<const Miller_indices> reference_singles) {
  if (!spans_three_dimensions(pairs)) {
    Law_fit refused;
    refused.refusal = "the reference indices of the shared groups do not span three dimensions";
    return refused;
  }
  // Nine elements need no more than a few thousand groups: a large file is fitted on groups
  // spread evenly through it (every one when the sample does not span three dimensions), and
  // the law found is checked against all of them.
  std::vector<Index_pair> sample;
  if (pairs.size() > fit_sample_size) {
    const std::size_t step = (pairs.size() + fit_sample_size - 1) / fit_sample_size;
    for (std::size_t j = 0; j < pairs.size(); j += step) sample.push_back(pairs[j]);
    if (!spans_three_dimensions(sample)) sample.clear();
  }
  const std::span<const Index_pair> fitted_on =
      sample.empty() ? pairs : std::span<const Index_pair>(sample);
  const Group_keys keys(fitted_on, settings);
  std::vector<Real_matrix> candidates =
      refine(fitted_on, settings, keys, std::vector<uint8_t>(fitted_on.size(), 0));
  if (settings.size() > 1) {
    std::vector<uint8_t> setting(fitted_on.size());
    for (std::size_t j = 0; j < fitted_on.size(); ++j) {
      setting[j] = canonical_setting(settings, keys.reduction, fitted_on[j].indices);
    }
    for (const Real_matrix& other : refine(fitted_on, settings, keys, std::move(setting))) {
      candidates.push_back(other);
    }
  }
  // The candidate that reproduces the most of all groups, then the one closest to them.
  const Group_keys all_keys(pairs, settings);
  std::vector<uint8_t> hints(pairs.size(), 0);
  Real_matrix best = candidates.front();
  Evaluation best_evaluation = evaluate_law(best, pairs, settings, all_keys, &hints);
  for (std::size_t i = 1; i < candidates.size(); ++i) {
    if (candidates[i] == best) continue;
    const Evaluation e = evaluate_law(candidates[i], pairs, settings, all_keys, &hints);
    if (e.check.reproduced > best_evaluation.check.reproduced ||
        (e.check.reproduced == best_evaluation.check.reproduced &&
         e.sum_squared <
             best_evaluation.sum_squared - 1e-9 * static_cast<double>(e.check.reproduced))) {
      best = candidates[i];
      best_evaluation = e;
    }
  }
  Law_fit fit = finish(pairs, settings, all_keys, reference_singles, best);
  fit.groups_sampled = sample.size();
  return fit;
}
