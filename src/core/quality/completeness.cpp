// The possible reflections inside a sphere of reciprocal space: every lattice point in the
// box that holds the sphere, kept where it is the representative of its equivalents and not
// systematically absent.
#include "quality/completeness.h"

#include <algorithm>
#include <cmath>

#include "crystal/resolution_shells.h"
#include "symmetry/canonical.h"

namespace {

// The largest index along one axis that a reflection with 1/d^2 <= s_max can have: h is the
// scalar product of the reciprocal vector with the cell edge, so |h| <= a sqrt(s_max).
int32_t index_bound(double edge, double s_max) {
  return static_cast<int32_t>(std::floor(edge * std::sqrt(s_max) * (1.0 + 1e-9))) + 1;
}

}  // namespace

Possible_reflections::Possible_reflections(const Unit_cell& cell, int32_t point_group,
                                           const Space_group* space_group, double s_max) {
  if (!(s_max > 0.0)) return;
  const Reciprocal_metric metric = reciprocal_metric(cell).metric;
  const double limit = s_max * (1.0 + same_resolution_tolerance);
  const int32_t h_max = index_bound(cell.a, s_max);
  const int32_t k_max = index_bound(cell.b, s_max);
  const int32_t l_max = index_bound(cell.c, s_max);
  const bool centrosymmetric = is_centrosymmetric(point_group);
  for (int32_t h = -h_max; h <= h_max; ++h) {
    for (int32_t k = -k_max; k <= k_max; ++k) {
      for (int32_t l = -l_max; l <= l_max; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        const double s = metric.one_over_d_squared({h, k, l});
        if (s > limit) continue;
        const Miller_indices hkl{h, k, l};
        if (smallest_equivalent(hkl, point_group) != hkl) continue;
        if (space_group != nullptr && space_group->is_absent({h, k, l})) continue;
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
