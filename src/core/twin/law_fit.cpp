// The twin-law fit: a robust start (least trimmed squares on the written settings, or on the
// canonical settings), alternating assignment of each group's setting and refit, a fit within
// the rounding of indices written per line, and the preference for laws of simple fractions.
#include "twin/law_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

using Vector = std::array<double, 3>;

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

// Half the last written digit of a law's elements (4 decimals), times the indices they
// multiply: a product within this of a half may round either way.
double rounding_band(const Hkl& x) {
  const double size = std::fabs(static_cast<double>(x[0])) + std::fabs(static_cast<double>(x[1])) +
                      std::fabs(static_cast<double>(x[2]));
  return std::min(0.25, 0.00005 * size + 1e-9);
}

Vector real(const Hkl& x) {
  return {static_cast<double>(x[0]), static_cast<double>(x[1]), static_cast<double>(x[2])};
}

Vector apply_law(const Real_law& m, const Hkl& x) {
  const Vector v = real(x);
  return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
          m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

Hkl equivalent(const Index_operation& operation, const Hkl& y) {
  const Index_triple t = apply_operation(operation, {y[0], y[1], y[2]});
  return {t.h, t.k, t.l};
}

struct Residual {
  double squared = 0.0;  // sum of the three squared differences
  double largest = 0.0;  // largest absolute difference
};

Residual residual(const Vector& law_gives, const Hkl& y) {
  Residual r;
  for (std::size_t i = 0; i < 3; ++i) {
    const double d = static_cast<double>(y[i]) - law_gives[i];
    r.squared += d * d;
    // A difference that is not a number is no match: no law reproduces a group by NaN.
    r.largest = std::isnan(d) ? std::numeric_limits<double>::infinity()
                              : std::max(r.largest, std::fabs(d));
  }
  return r;
}

// The solution of a x = b for a symmetric positive definite 3x3 a, by its adjugate.
Vector solve(const std::array<double, 9>& a, const Vector& b) {
  const double det = law_determinant(a);
  const std::array<double, 9> inverse = {
      (a[4] * a[8] - a[5] * a[7]) / det, (a[2] * a[7] - a[1] * a[8]) / det,
      (a[1] * a[5] - a[2] * a[4]) / det, (a[5] * a[6] - a[3] * a[8]) / det,
      (a[0] * a[8] - a[2] * a[6]) / det, (a[2] * a[3] - a[0] * a[5]) / det,
      (a[3] * a[7] - a[4] * a[6]) / det, (a[1] * a[6] - a[0] * a[7]) / det,
      (a[0] * a[4] - a[1] * a[3]) / det};
  return {inverse[0] * b[0] + inverse[1] * b[1] + inverse[2] * b[2],
          inverse[3] * b[0] + inverse[4] * b[1] + inverse[5] * b[2],
          inverse[6] * b[0] + inverse[7] * b[1] + inverse[8] * b[2]};
}

// The used pairs as reals: reference indices and the component's indices in their settings.
struct Fit_data {
  std::vector<Vector> x;
  std::vector<Vector> y;
};

Fit_data fit_data(std::span<const Index_pair> pairs, std::span<const Index_operation> settings,
                  const std::vector<uint8_t>& setting, const std::vector<uint8_t>& used) {
  Fit_data d;
  for (std::size_t j = 0; j < pairs.size(); ++j) {
    if (!used[j]) continue;
    d.x.push_back(real(pairs[j].reference));
    d.y.push_back(real(equivalent(settings[setting[j]], pairs[j].indices)));
  }
  return d;
}

// The least-squares law: each row m minimises sum (y - m.x)^2. The caller makes sure the used
// reference indices span three dimensions.
Real_law least_squares(const Fit_data& d) {
  std::array<double, 9> a{};
  std::array<Vector, 3> b{};
  for (std::size_t j = 0; j < d.x.size(); ++j) {
    for (std::size_t r = 0; r < 3; ++r) {
      for (std::size_t c = 0; c < 3; ++c) a[r * 3 + c] += d.x[j][r] * d.x[j][c];
      for (std::size_t c = 0; c < 3; ++c) b[r][c] += d.y[j][r] * d.x[j][c];
    }
  }
  Real_law m{};
  for (std::size_t r = 0; r < 3; ++r) {
    const Vector row = solve(a, b[r]);
    for (std::size_t c = 0; c < 3; ++c) m[r * 3 + c] = row[c];
  }
  return m;
}

// Indices written by rounding the law's product carry no more than 0.5 of error, not a spread
// around the law: least squares pulls small elements towards zero. Each row is fitted instead
// to minimise sum max(0, |y - m.x| - 0.5)^2 (zero for every row that rounds to the written
// index) plus a very small least-squares term that picks the least-squares law when it already
// rounds right. The function is convex; Newton steps on the set of groups beyond rounding.
Real_law rounding_fit(const Fit_data& d, const Real_law& start) {
  std::array<double, 9> plain{};
  for (const Vector& x : d.x) {
    for (std::size_t r = 0; r < 3; ++r) {
      for (std::size_t c = 0; c < 3; ++c) {
        plain[r * 3 + c] += least_squares_weight * x[r] * x[c];
      }
    }
  }
  Real_law m = start;
  for (std::size_t r = 0; r < 3; ++r) {
    Vector row = {start[r * 3], start[r * 3 + 1], start[r * 3 + 2]};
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
      std::array<double, 9> a = plain;
      Vector b{};
      for (std::size_t j = 0; j < d.x.size(); ++j) {
        const Vector& x = d.x[j];
        const double t = d.y[j][r];
        const double e = t - (row[0] * x[0] + row[1] * x[1] + row[2] * x[2]);
        for (std::size_t c = 0; c < 3; ++c) b[c] += least_squares_weight * t * x[c];
        if (std::fabs(e) <= rounding_limit) continue;
        const double target = e > 0.0 ? t - rounding_limit : t + rounding_limit;
        for (std::size_t p = 0; p < 3; ++p) {
          for (std::size_t c = 0; c < 3; ++c) a[p * 3 + c] += x[p] * x[c];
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
    for (std::size_t c = 0; c < 3; ++c) m[r * 3 + c] = row[c];
  }
  return m;
}

bool marked_span(std::span<const Index_pair> pairs, const std::vector<uint8_t>& used) {
  std::vector<Index_pair> marked;
  for (std::size_t j = 0; j < pairs.size(); ++j) {
    if (used[j]) marked.push_back(pairs[j]);
  }
  return spans_three_dimensions(marked);
}

// The pairs with the smallest residuals, at least half of them.
std::vector<uint8_t> best_half(const std::vector<double>& squared) {
  std::vector<std::size_t> order(squared.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t p, std::size_t q) { return squared[p] < squared[q]; });
  std::vector<uint8_t> used(squared.size(), 0);
  for (std::size_t i = 0; i < squared.size() / 2 + 1 && i < squared.size(); ++i) {
    used[order[i]] = 1;
  }
  return used;
}

struct Candidate {
  Real_law law{};
  std::vector<uint8_t> used;
  std::vector<uint8_t> setting;
};

// Lets every group take the setting closest to the law and refits on the groups that lie
// within the distance, until nothing moves.
void assign_and_fit(std::span<const Index_pair> pairs, std::span<const Index_operation> settings,
                    double distance, bool respect_rounding, Candidate& c) {
  const std::size_t n = pairs.size();
  std::vector<double> squared(n);
  for (int step = 0; step < max_assignment_steps; ++step) {
    std::vector<uint8_t> setting(n, 0);
    std::vector<uint8_t> used(n, 0);
    for (std::size_t j = 0; j < n; ++j) {
      const Vector gives = apply_law(c.law, pairs[j].reference);
      Residual best = residual(gives, pairs[j].indices);
      for (std::size_t s = 1; s < settings.size(); ++s) {
        const Residual r = residual(gives, equivalent(settings[s], pairs[j].indices));
        if (r.squared < best.squared) {
          best = r;
          setting[j] = static_cast<uint8_t>(s);
        }
      }
      squared[j] = best.squared;
      // The last stage takes exactly the groups the law reproduces.
      const double band = distance <= 0.5 ? rounding_band(pairs[j].reference) : 0.0;
      used[j] = best.largest <= distance + band;
    }
    if (!marked_span(pairs, used)) used = best_half(squared);
    if (!marked_span(pairs, used)) return;
    const bool same = used == c.used && setting == c.setting;
    c.used = std::move(used);
    c.setting = std::move(setting);
    const Fit_data d = fit_data(pairs, settings, c.setting, c.used);
    c.law = respect_rounding ? rounding_fit(d, c.law) : least_squares(d);
    if (same) return;
  }
}

// From the given settings: trims to the better-fitting half until the half stays the same
// (a few misindexed groups or groups in another setting cannot pull the law away), then
// assigns settings and refits, first by least squares, then respecting the rounding.
Candidate refine(std::span<const Index_pair> pairs, std::span<const Index_operation> settings,
                 std::vector<uint8_t> setting) {
  const std::size_t n = pairs.size();
  Candidate c{{}, std::vector<uint8_t>(n, 1), std::move(setting)};
  c.law = least_squares(fit_data(pairs, settings, c.setting, c.used));
  std::vector<double> squared(n);
  for (int step = 0; step < max_trimming_steps; ++step) {
    for (std::size_t j = 0; j < n; ++j) {
      squared[j] = residual(apply_law(c.law, pairs[j].reference),
                            equivalent(settings[c.setting[j]], pairs[j].indices)).squared;
    }
    std::vector<uint8_t> used = best_half(squared);
    if (used == c.used || !marked_span(pairs, used)) break;
    c.used = std::move(used);
    c.law = least_squares(fit_data(pairs, settings, c.setting, c.used));
  }
  assign_and_fit(pairs, settings, 0.75, false, c);
  // An integer law that maps every group it was fitted to exactly: the indices were not
  // rounded (a merohedral or pseudo-merohedral twin), and a fit within the rounding could only
  // tilt the law to take in misindexed lines.
  Real_law integer = c.law;
  for (double& e : integer) e = std::round(e) + 0.0;  // + 0.0: no negative zero
  bool exact = true;
  for (std::size_t j = 0; j < n && exact; ++j) {
    exact = !c.used[j] || residual(apply_law(integer, pairs[j].reference),
                                   equivalent(settings[c.setting[j]], pairs[j].indices))
                                  .largest == 0.0;
  }
  if (exact) {
    c.law = integer;
    return c;
  }
  // Misindexed lines lie a whole index from the law: the widest stage takes them in and can
  // tilt the law away from groups it then loses. The stages are run with and without it, and
  // the law that reproduces more groups is kept.
  Candidate narrow = c;
  for (double distance : inlier_distances) assign_and_fit(pairs, settings, distance, true, c);
  for (double distance : inlier_distances) {
    if (distance > 1.0) continue;
    assign_and_fit(pairs, settings, distance, true, narrow);
  }
  const std::size_t wide_count = check_twin_law(c.law, pairs, settings).reproduced;
  const std::size_t narrow_count = check_twin_law(narrow.law, pairs, settings).reproduced;
  return narrow_count > wide_count ? narrow : c;
}

// Rounded indices leave a law free within a small range; where the range holds a law of
// simple fractions (integers, halves, thirds, quarters, sixths: twinning by a sublattice gives
// such elements) that reproduces nearly every group the fitted law reproduces, and that the
// single reflections do not contradict, that law is the one meant. "Nearly": a fitted law can
// tilt within the rounding to take in a misindexed line or two, which the simple law rightly
// leaves out.
constexpr double simple_denominators[] = {1.0, 2.0, 3.0, 4.0, 6.0};
constexpr double simple_law_share = 0.99;
// A simple law is contradicted when more than this share of the singles speak against it.
constexpr double contradicting_share = 0.01;
// A product of indices and simple fractions that lies this close to an integer is one.
constexpr double exact_tolerance = 1e-6;

// The largest index difference between a group the check counts as reproduced and the law's
// image, each group in its closest setting.
double largest_group_distance(const Real_law& law, std::span<const Index_pair> pairs,
                              std::span<const Index_operation> settings, const Law_check& check) {
  std::vector<uint8_t> reproduced(pairs.size(), 1);
  for (const Unreproduced_group& u : check.unreproduced) reproduced[u.pair] = 0;
  double largest = 0.0;
  for (std::size_t j = 0; j < pairs.size(); ++j) {
    if (!reproduced[j]) continue;
    const Vector gives = apply_law(law, pairs[j].reference);
    double closest = residual(gives, pairs[j].indices).largest;
    for (const Index_operation& s : settings) {
      closest = std::min(closest, residual(gives, equivalent(s, pairs[j].indices)).largest);
    }
    largest = std::max(largest, closest);
  }
  return largest;
}

Singles_check singles_against(const Real_law& simple, const Real_law& fitted,
                              std::span<const Hkl> singles, double group_distance,
                              std::span<const Index_operation> settings) {
  Singles_check check;
  check.singles = singles.size();
  check.group_distance = group_distance;
  for (const Hkl& x : singles) {
    const Vector v = apply_law(simple, x);
    Vector nearest{};
    bool exact = true;
    for (std::size_t i = 0; i < 3 && exact; ++i) {
      nearest[i] = std::round(v[i]);
      exact = std::fabs(v[i] - nearest[i]) <= exact_tolerance;
    }
    if (!exact) continue;
    ++check.on_integers;
    // The fitted law's image in the setting closest to those indices: a law may differ from
    // the fitted one by an equivalence operation.
    const Vector f = apply_law(fitted, x);
    double closest = 0.0;
    for (std::size_t s = 0; s < settings.size(); ++s) {
      const Index_row rows[] = {settings[s].h, settings[s].k, settings[s].l};
      double distance = 0.0;
      for (std::size_t i = 0; i < 3; ++i) {
        const double e = rows[i].h * f[0] + rows[i].k * f[1] + rows[i].l * f[2];
        distance = std::max(distance, std::fabs(e - nearest[i]));
      }
      if (s == 0 || distance < closest) closest = distance;
    }
    if (closest > group_distance + exact_tolerance) ++check.contradicting;
  }
  check.contradicts = static_cast<double>(check.contradicting) >
                      contradicting_share * static_cast<double>(check.singles);
  return check;
}

Law_fit finish(std::span<const Index_pair> pairs, std::span<const Index_operation> settings,
               std::span<const Hkl> singles, const Candidate& c) {
  Law_fit fit;
  fit.fitted = true;
  fit.law = fit.fitted_law = c.law;
  fit.check = fit.fitted_check = check_twin_law(c.law, pairs, settings);
  fit.group_distance = largest_group_distance(c.law, pairs, settings, fit.fitted_check);
  for (double d : simple_denominators) {
    Real_law simple;
    for (std::size_t i = 0; i < 9; ++i) simple[i] = std::round(c.law[i] * d) / d + 0.0;
    if (simple == c.law) break;  // the fitted law is of simple fractions itself
    Law_check check = check_twin_law(simple, pairs, settings);
    if (static_cast<double>(check.reproduced) <
        simple_law_share * static_cast<double>(fit.fitted_check.reproduced)) {
      continue;
    }
    Singles_check singles_check = singles_against(simple, c.law, singles, fit.group_distance, settings);
    if (singles_check.contradicts) {
      if (!fit.simple_refused) {
        fit.simple_refused = true;
        fit.refused = {simple, std::move(check), singles_check};
      }
      continue;
    }
    fit.law = simple;
    fit.check = std::move(check);
    fit.simplified = true;
    fit.singles = singles_check;
    break;
  }
  fit.determinant = law_determinant(fit.law);
  fit.integral = std::all_of(fit.law.begin(), fit.law.end(),
                             [](double e) { return std::fabs(e - std::round(e)) <= 0.01; });
  if (fit.integral) {
    Real_law integer{};
    for (std::size_t i = 0; i < 9; ++i) {
      fit.integer_law[i] = static_cast<int32_t>(std::lround(fit.law[i]));
      integer[i] = static_cast<double>(fit.integer_law[i]);
    }
    fit.check = check_twin_law(integer, pairs, settings);
  }
  // The residuals of the groups the law reproduces, each in its closest setting.
  std::vector<uint8_t> reproduced(pairs.size(), 1);
  for (const Unreproduced_group& u : fit.check.unreproduced) reproduced[u.pair] = 0;
  double sum = 0.0;
  for (std::size_t j = 0; j < pairs.size(); ++j) {
    if (!reproduced[j]) continue;
    const Vector gives = apply_law(fit.law, pairs[j].reference);
    double best = residual(gives, pairs[j].indices).squared;
    for (const Index_operation& s : settings) {
      best = std::min(best, residual(gives, equivalent(s, pairs[j].indices)).squared);
    }
    sum += best;
  }
  fit.groups_used = fit.check.reproduced;
  fit.rms_residual =
      fit.groups_used == 0 ? 0.0 : std::sqrt(sum / (3.0 * static_cast<double>(fit.groups_used)));
  return fit;
}

// The lexicographically smallest equivalent: the setting a program writes when it reduces
// every reflection to one asymmetric unit.
uint8_t canonical_setting(std::span<const Index_operation> settings, const Hkl& y) {
  uint8_t best = 0;
  Hkl smallest = y;
  for (std::size_t s = 1; s < settings.size(); ++s) {
    const Hkl e = equivalent(settings[s], y);
    if (e < smallest) {
      smallest = e;
      best = static_cast<uint8_t>(s);
    }
  }
  return best;
}

}  // namespace

bool spans_three_dimensions(std::span<const Index_pair> pairs, bool use_indices) {
  using Wide = __int128;
  const auto triple = [&](std::size_t j) {
    const Hkl& x = use_indices ? pairs[j].indices : pairs[j].reference;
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

double law_determinant(const Real_law& m) {
  return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
         m[2] * (m[3] * m[7] - m[4] * m[6]);
}

Law_fit fit_twin_law(std::span<const Index_pair> pairs, std::span<const Index_operation> settings,
                     std::span<const Hkl> reference_singles) {
  if (!spans_three_dimensions(pairs)) {
    Law_fit refused;
    refused.refusal = "the reference indices of the shared groups do not span three dimensions";
    return refused;
  }
  Law_fit best = finish(pairs, settings, reference_singles,
                        refine(pairs, settings, std::vector<uint8_t>(pairs.size(), 0)));
  if (settings.size() > 1) {
    std::vector<uint8_t> setting(pairs.size());
    for (std::size_t j = 0; j < pairs.size(); ++j) {
      setting[j] = canonical_setting(settings, pairs[j].indices);
    }
    Law_fit other =
        finish(pairs, settings, reference_singles, refine(pairs, settings, std::move(setting)));
    if (other.check.reproduced > best.check.reproduced ||
        (other.check.reproduced == best.check.reproduced &&
         other.rms_residual < best.rms_residual - 1e-9)) {
      best = std::move(other);
    }
  }
  return best;
}

Law_check check_twin_law(const Real_law& law, std::span<const Index_pair> pairs,
                         std::span<const Index_operation> settings) {
  Law_check check;
  check.groups = pairs.size();
  for (std::size_t j = 0; j < pairs.size(); ++j) {
    const Hkl& x = pairs[j].reference;
    const Vector gives = apply_law(law, x);
    const double band = rounding_band(x);
    bool found = false;
    for (std::size_t s = 0; s < settings.size() && !found; ++s) {
      const Hkl e = equivalent(settings[s], pairs[j].indices);
      if (residual(gives, e).largest <= 0.5 + band) {
        found = true;
        ++check.reproduced;
        if (s != 0) ++check.other_setting;
      }
    }
    if (!found) {
      Unreproduced_group u;
      u.pair = j;
      for (std::size_t i = 0; i < 3; ++i) {
        u.law_gives[i] = static_cast<int32_t>(std::lround(std::clamp(gives[i], -2.0e9, 2.0e9)));
      }
      check.unreproduced.push_back(u);
    }
  }
  return check;
}

bool is_point_group_operation(const Real_law& law, std::span<const Index_operation> settings) {
  for (const Index_operation& s : settings) {
    const Index_row rows[] = {s.h, s.k, s.l};
    bool same = true;
    for (std::size_t r = 0; r < 3 && same; ++r) {
      const double row[] = {static_cast<double>(rows[r].h), static_cast<double>(rows[r].k),
                            static_cast<double>(rows[r].l)};
      for (std::size_t c = 0; c < 3 && same; ++c) {
        same = std::fabs(law[r * 3 + c] - row[c]) <= 0.01;
      }
    }
    if (same) return true;
  }
  return false;
}

Law_verdict judge_twin_law(const Real_law& law, std::span<const Index_pair> pairs,
                           std::span<const Index_operation> settings, const Real_law* best) {
  Law_verdict v;
  v.groups = pairs.size();
  const Real_law identity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const Law_check invariant = check_twin_law(identity, pairs, settings);
  std::vector<Index_pair> informative;
  informative.reserve(invariant.unreproduced.size());
  for (const Unreproduced_group& u : invariant.unreproduced) informative.push_back(pairs[u.pair]);
  v.invariant = invariant.reproduced;
  v.informative = informative.size();
  if (informative.empty()) {
    v.reason = pairs.empty() ? "no groups" : "every group is twin-invariant";
    return v;
  }
  v.reproduced = check_twin_law(law, informative, settings).reproduced;
  v.share = static_cast<double>(v.reproduced) / static_cast<double>(v.informative);
  std::vector<Index_pair> sample;
  const std::size_t step = (informative.size() + chance_sample - 1) / chance_sample;
  for (std::size_t j = 0; j < informative.size(); j += step) sample.push_back(informative[j]);
  v.chance_from_fitted = best != nullptr;
  for (std::size_t i = 0; i < 9; ++i) {
    for (double off : {-0.25, 0.25}) {
      Real_law neighbour = best != nullptr ? *best : law;
      neighbour[i] += off;
      const double share = static_cast<double>(check_twin_law(neighbour, sample, settings).reproduced) /
                           static_cast<double>(sample.size());
      v.chance = std::max(v.chance, share);
    }
  }
  v.needed = 0.5 * (1.0 + v.chance);
  if (v.chance > max_chance_level) {
    v.reason = "a law one element off by 1/4 reproduces nearly as many groups";
    return v;
  }
  v.verdict = v.share >= v.needed ? Law_fits::fits : Law_fits::does_not_fit;
  return v;
}

double twofold_distance(const Real_law& m) {
  double largest = 0.0;
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t c = 0; c < 3; ++c) {
      const double e = m[r * 3] * m[c] + m[r * 3 + 1] * m[3 + c] + m[r * 3 + 2] * m[6 + c] -
                       (r == c ? 1.0 : 0.0);
      largest = std::max(largest, std::fabs(e));
    }
  }
  return largest;
}

double law_distance(const Real_law& law, const Real_law& other,
                    std::span<const Index_operation> settings) {
  double nearest = 0.0;
  bool first = true;
  for (const Index_operation& s : settings) {
    const Index_row rows[] = {s.h, s.k, s.l};
    double largest = 0.0;
    for (std::size_t r = 0; r < 3; ++r) {
      for (std::size_t c = 0; c < 3; ++c) {
        const double e = rows[r].h * other[c] + rows[r].k * other[3 + c] + rows[r].l * other[6 + c];
        largest = std::max(largest, std::fabs(law[r * 3 + c] - e));
      }
    }
    if (first || largest < nearest) nearest = largest;
    first = false;
  }
  return nearest;
}

Singles_check check_singles(const Real_law& law, const Real_law& fitted,
                            std::span<const Hkl> reference_singles, double group_distance,
                            std::span<const Index_operation> settings) {
  return singles_against(law, fitted, reference_singles, group_distance, settings);
}
