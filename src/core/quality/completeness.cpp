// The possible reflections inside a sphere of reciprocal space: every lattice point in the
// box that holds the sphere, kept where it is the representative of its equivalents and not
// systematically absent.
#include "quality/completeness.h"

#include <algorithm>
#include <cmath>

#include "crystal/resolution_shells.h"
#include "symmetry/canonical.h"

Possible_reflections::Possible_reflections(const Unit_cell& cell, int32_t point_group,
                                           const Space_group* space_group, double s_max) {
  if (!(s_max > 0.0)) return;
  const Reciprocal_metric metric = reciprocal_metric(cell).metric;
  const double limit = s_max * (1.0 + same_resolution_tolerance);
  const bool centrosymmetric = is_centrosymmetric(point_group);
  // The lattice points inside the ellipsoid s(h, k, l) <= limit, row by row: for each h the
  // range of k whose row meets the ellipsoid, for each k the range of l, each from the
  // quadratic form minimised over the indices further in. The work follows the points inside,
  // not the box around them, which for a nearly flat cell is far larger.
  // s = g11 h^2 + g22 k^2 + g33 l^2 + 2 (g12 h k + g13 h l + g23 k l).
  const double g11 = metric.g11, g22 = metric.g22, g33 = metric.g33;
  const double g12 = metric.g12, g13 = metric.g13, g23 = metric.g23;
  // s minimised over l for given h, k: q(h, k) = a h^2 + 2 b h k + c k^2.
  const double a2 = g11 - g13 * g13 / g33, b2 = g12 - g13 * g23 / g33, c2 = g22 - g23 * g23 / g33;
  // q minimised over k: a1 h^2.
  const double a1 = a2 - b2 * b2 / c2;
  const double slack = 1e-9;
  const auto range = [slack](double centre, double half) {
    return std::pair<int64_t, int64_t>{static_cast<int64_t>(std::ceil(centre - half - slack)),
                                       static_cast<int64_t>(std::floor(centre + half + slack))};
  };
  const double h_half = std::sqrt(std::max(0.0, limit / a1));
  const int64_t h_max = static_cast<int64_t>(std::floor(h_half * (1.0 + 1e-9) + slack));
  for (int64_t h = -h_max; h <= h_max; ++h) {
    const double hd = static_cast<double>(h);
    const double k_left = (limit - a1 * hd * hd) / c2;
    const auto [k_low, k_high] = range(-b2 * hd / c2, std::sqrt(std::max(0.0, k_left)));
    for (int64_t k = k_low; k <= k_high; ++k) {
      const double kd = static_cast<double>(k);
      const double q = a2 * hd * hd + 2.0 * b2 * hd * kd + c2 * kd * kd;
      const double l_centre = -(g13 * hd + g23 * kd) / g33;
      const auto [l_low, l_high] = range(l_centre, std::sqrt(std::max(0.0, (limit - q) / g33)));
      for (int64_t l = l_low; l <= l_high; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        const Miller_indices hkl{static_cast<int32_t>(h), static_cast<int32_t>(k),
                                 static_cast<int32_t>(l)};
        const double s = metric.one_over_d_squared(hkl);
        if (s > limit) continue;
        if (smallest_equivalent(hkl, point_group) != hkl) continue;
        if (space_group != nullptr && space_group->is_absent(hkl)) continue;
        point_group_.push_back(s);
        // The Laue representative is the smaller of the representatives of h and -h; for a
        // centrosymmetric group the two lists are one.
        if (centrosymmetric || smallest_equivalent(hkl, point_group, Friedel::equivalent) == hkl) {
          laue_.push_back(s);
        }
      }
    }
  }
  std::sort(point_group_.begin(), point_group_.end());
  std::sort(laue_.begin(), laue_.end());
}

double budget_limit(const Unit_cell& cell, double lattice_points) {
  const double volume = cell_volume(cell);
  if (!(volume > 0.0)) return 0.0;
  return std::pow(lattice_points / (volume * 4.0 * std::acos(-1.0) / 3.0), 2.0 / 3.0);
}

Counting_bound counting_bound(const Reflection_list* head, const Unit_cell& cell,
                              int32_t point_group) {
  Counting_bound bound;
  const Reciprocal_metric metric = reciprocal_metric(cell).metric;
  std::vector<double> values;
  for (const Reflection_list* node = head; node != nullptr; node = walk_next(node)) {
    values.push_back(metric.one_over_d_squared({node->h, node->k, node->l}));
  }
  bound.lines = static_cast<int64_t>(values.size());
  const double order = static_cast<double>(point_group_operations(point_group).size());
  const double budget = std::max(2e6, 16.0 * order * static_cast<double>(values.size()));
  const double limit = budget_limit(cell, budget);
  double farthest = 0.0;
  const Reflection_list* farthest_node = nullptr;
  for (const Reflection_list* node = head; node != nullptr; node = walk_next(node)) {
    const double s = metric.one_over_d_squared({node->h, node->k, node->l});
    if (s > limit) {
      ++bound.lines_beyond;
      if (s > farthest) farthest = s, farthest_node = node;
    } else {
      bound.bulk_s = std::max(bound.bulk_s, s);
    }
  }
  if (farthest_node == nullptr) return bound;
  bound.s_limit = limit;
  bound.farthest = {farthest_node->h, farthest_node->k, farthest_node->l};
  bound.farthest_component = farthest_node->component;
  bound.farthest_s = farthest;
  bound.lattice_points = cell_volume(cell) * 4.0 * std::acos(-1.0) / 3.0 * std::pow(farthest, 1.5);
  bound.refused = bound.lines_beyond > std::max<int64_t>(1, bound.lines / 100);
  return bound;
}

int64_t count_between(const std::vector<double>& sorted, double s_low, double s_high) {
  const double low = s_low * (1.0 - same_resolution_tolerance);
  const double high = s_high * (1.0 + same_resolution_tolerance);
  if (high < low) return 0;
  const auto first = std::lower_bound(sorted.begin(), sorted.end(), low);
  const auto last = std::upper_bound(first, sorted.end(), high);
  return static_cast<int64_t>(last - first);
}

int64_t Possible_reflections::count(double s_low, double s_high, bool laue) const {
  return count_between(values(laue), s_low, s_high);
}

std::vector<int64_t> counts_per_shell(const std::vector<double>& sorted,
                                      const std::vector<Resolution_shell>& shells) {
  std::vector<int64_t> counts(shells.size(), 0);
  if (shells.empty()) return counts;
  auto from = std::lower_bound(sorted.begin(), sorted.end(),
                               shells.front().s_low * (1.0 - same_resolution_tolerance));
  for (std::size_t i = 0; i < shells.size(); ++i) {
    // shell_of gives a value to the first shell whose high edge is not below it.
    const double high = i + 1 == shells.size()
                            ? shells[i].s_high * (1.0 + same_resolution_tolerance)
                            : shells[i].s_high;
    const auto to = std::upper_bound(from, sorted.end(), high);
    counts[i] = static_cast<int64_t>(to - from);
    from = to;
  }
  return counts;
}
