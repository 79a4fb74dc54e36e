// Shell edges from the sorted 1/d^2 values of the unique reflections: equal counts, or the
// user's limits.
#include "crystal/resolution_shells.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

namespace {

double d_of(double s) { return 1.0 / std::sqrt(s); }

std::vector<Resolution_shell> shells_between(const std::vector<double>& edges) {
  std::vector<Resolution_shell> shells;
  for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
    shells.push_back({d_of(edges[i]), d_of(edges[i + 1]), edges[i], edges[i + 1]});
  }
  return shells;
}

}  // namespace

bool same_resolution(double a, double b) {
  return std::fabs(a - b) <= same_resolution_tolerance * std::max(std::fabs(a), std::fabs(b));
}

std::size_t cut_between_distinct(const std::vector<double>& sorted, std::size_t j) {
  const std::size_t n = sorted.size();
  if (j == 0 || j >= n) return j;
  std::size_t up = j, down = j;
  while (up < n && same_resolution(sorted[up - 1], sorted[up])) ++up;
  while (down > 0 && same_resolution(sorted[down - 1], sorted[down])) --down;
  // The nearer of the two places; on a tie in distance the later one.
  if (down == 0) return up;
  if (up == n) return down;
  return up - j <= j - down ? up : down;
}

std::vector<Resolution_shell> make_shells(std::vector<double> values, int32_t shell_count,
                                          std::vector<double> d_limits) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  const double low = values.front();
  const double high = values.back();
  std::vector<double> edges{low};
  if (!d_limits.empty()) {
    // Larger d first is smaller 1/d^2 first.
    std::sort(d_limits.begin(), d_limits.end(), std::greater<>());
    for (const double d : d_limits) {
      const double s = 1.0 / (d * d);
      if (s > edges.back() && s < high) edges.push_back(s);
    }
  } else {
    const std::size_t n = values.size();
    const std::size_t count =
        std::min<std::size_t>(n, static_cast<std::size_t>(std::max<int32_t>(shell_count, 1)));
    for (std::size_t i = 1; i < count; ++i) {
      // Shell i - 1 ends with the value before position i * n / count, moved to the nearest
      // place where neighbouring values differ.
      const std::size_t j = cut_between_distinct(values, i * n / count);
      if (j == 0 || j == n) continue;
      const double s = 0.5 * (values[j - 1] + values[j]);
      if (s > edges.back() && s < high) edges.push_back(s);
    }
  }
  edges.push_back(high);
  if (edges.size() == 2 && low == high) return {{d_of(low), d_of(high), low, high}};
  return shells_between(edges);
}

std::size_t shell_of(const std::vector<Resolution_shell>& shells, double s) {
  for (std::size_t i = 0; i + 1 < shells.size(); ++i) {
    if (s <= shells[i].s_high) return i;
  }
  return shells.size() - 1;
}

double sin_theta_over_lambda(double s) { return 0.5 * std::sqrt(s); }

double theta_degrees(double s, double wavelength) {
  const double sine = wavelength * sin_theta_over_lambda(s);
  if (!(sine <= 1.0)) return std::numeric_limits<double>::quiet_NaN();
  return std::asin(sine) * 180.0 / std::numbers::pi;
}
