// Ratios of single-reflection intensities per canonical reflection, the median over them.
#include "twin/twin_fractions.h"

#include <algorithm>

#include "symmetry/canonical.h"

namespace {

// The value at a fraction of the way through sorted values, interpolated between neighbours.
double quantile(const std::vector<double>& sorted, double q) {
  // The values must not be empty, or size() - 1 would wrap round. Four values at q = 0.25 give
  // position 0.75, three quarters of the way from the first to the second.
  const double position = q * static_cast<double>(sorted.size() - 1);
  const std::size_t below = static_cast<std::size_t>(position);
  // With a single value, or at q = 1, there is no upper neighbour to interpolate towards.
  if (below + 1 >= sorted.size()) return sorted.back();
  const double part = position - static_cast<double>(below);
  return sorted[below] + part * (sorted[below + 1] - sorted[below]);
}

}  // namespace

// Works in three stages: strong singles become one mean per component and reflection, each
// component's means are matched with the reference's to give ratios, and the fractions follow last
// because they need the sum of all the ratios.
std::vector<Fraction_estimate> estimate_twin_fractions(std::span<const Single_reflection> singles,
                                                       uint32_t reference,
                                                       std::span<const uint32_t> components,
                                                       int32_t point_group) {
  // The strong singles by component and canonical reflection, sorted so that the
  // measurements of one reflection in one component lie together.
  struct Strong {
    uint32_t component;
    Miller_indices reflection;
    double intensity;
  };
  std::vector<Strong> strong;
  for (const Single_reflection& s : singles) {
    const double i = static_cast<double>(s.intensity);
    const double sigma = static_cast<double>(s.sigma);
    // The negated comparisons also drop a NaN intensity or sigma. The limit itself is excluded:
    // intensity 30 with sigma 10 does not count.
    if (!(sigma > 0.0) || !(i > fraction_min_i_over_sigma * sigma)) continue;
    strong.push_back({s.component, smallest_equivalent(s.indices, point_group), i});
  }
  std::sort(strong.begin(), strong.end(), [](const Strong& a, const Strong& b) {
    return a.component != b.component ? a.component < b.component : a.reflection < b.reflection;
  });
  // The mean of each run: one entry per component and reflection, still in that order.
  struct Reflection_mean {
    uint32_t component;
    Miller_indices reflection;
    double mean;
  };
  std::vector<Reflection_mean> means;
  // Each pass consumes one run of equal component and reflection, and j jumps to its end.
  // Intensities 90 and 110 leave one mean of 100.
  for (std::size_t j = 0; j < strong.size();) {
    std::size_t end = j;
    double sum = 0.0;
    while (end < strong.size() && strong[end].component == strong[j].component &&
           strong[end].reflection == strong[j].reflection) {
      sum += strong[end].intensity;
      ++end;
    }
    means.push_back(
        {strong[j].component, strong[j].reflection, sum / static_cast<double>(end - j)});
    j = end;
  }
  // The binary searches rely on means being ordered by component first. A component without strong
  // singles gets an empty range, so its estimate stays unset.
  const auto component_range = [&](uint32_t n) {
    const auto first =
        std::lower_bound(means.begin(), means.end(), n,
                         [](const Reflection_mean& m, uint32_t c) { return m.component < c; });
    const auto last =
        std::upper_bound(first, means.end(), n,
                         [](uint32_t c, const Reflection_mean& m) { return c < m.component; });
    return std::make_pair(first, last);
  };
  std::vector<Fraction_estimate> estimates;
  Fraction_estimate first;
  first.component = reference;
  first.estimated = true;
  // The reference counts as estimated so that its 1 enters the sum of ratios below; its pairs stay
  // 0.
  first.ratio = first.lower_quartile = first.upper_quartile = 1.0;
  estimates.push_back(first);
  const auto [reference_first, reference_last] = component_range(reference);
  for (uint32_t n : components) {
    if (n == reference) continue;
    Fraction_estimate e;
    e.component = n;
    std::vector<double> ratios;
    // Both runs are sorted by reflection: one walk through them finds the common ones.
    auto [own, own_last] = component_range(n);
    auto other = reference_first;
    while (own != own_last && other != reference_last) {
      if (own->reflection < other->reflection) {
        ++own;
      } else if (other->reflection < own->reflection) {
        ++other;
      } else {
        // The divisor is above zero, since each intensity in a mean exceeded a positive multiple
        // of a positive sigma.
        ratios.push_back(own->mean / other->mean);
        ++own;
        ++other;
      }
    }
    e.pairs = ratios.size();
    if (!ratios.empty()) {
      std::sort(ratios.begin(), ratios.end());
      e.estimated = true;
      e.ratio = quantile(ratios, 0.5);
      e.lower_quartile = quantile(ratios, 0.25);
      e.upper_quartile = quantile(ratios, 0.75);
      // The limit scales with the median: quartiles 0.6 and 1.1 around a ratio of 0.8 spread by
      // 0.5, above 0.4, and are marked.
      e.wide_spread = e.upper_quartile - e.lower_quartile > fraction_max_relative_spread * e.ratio;
    }
    estimates.push_back(e);
  }
  double sum = 0.0;
  int32_t estimated = 0;
  for (const Fraction_estimate& e : estimates) {
    if (!e.estimated) continue;
    sum += e.ratio;
    ++estimated;
  }
  // The reference is one of those counted, so fewer than two means that no other component has an
  // estimate. Returning here keeps the reference from being given a fraction of 1.
  if (estimated < 2) return estimates;
  for (Fraction_estimate& e : estimates) {
    e.has_fraction = e.estimated;
    // Ratios 1 and 0.25 sum to 1.25 and give fractions 0.8 and 0.2. Components without an estimate
    // have no part in the sum.
    if (e.estimated) e.fraction = e.ratio / sum;
  }
  return estimates;
}
