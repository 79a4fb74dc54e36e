// Ratios of single-reflection intensities per canonical reflection, the median over them.
#include "twin/twin_fractions.h"

#include <algorithm>
#include <map>

#include "symmetry/point_group_table.h"

namespace {

Index_triple canonical(const Hkl& x, std::span<const Index_operation> operations) {
  Index_triple smallest{x[0], x[1], x[2]};
  for (const Index_operation& op : operations) {
    smallest = std::min(smallest, apply_operation(op, {x[0], x[1], x[2]}));
  }
  return smallest;
}

struct Mean {
  double sum = 0.0;
  int64_t count = 0;
  double value() const { return sum / static_cast<double>(count); }
};

// The value at a fraction of the way through sorted values, interpolated between neighbours.
double quantile(const std::vector<double>& sorted, double q) {
  const double position = q * static_cast<double>(sorted.size() - 1);
  const std::size_t below = static_cast<std::size_t>(position);
  if (below + 1 >= sorted.size()) return sorted.back();
  const double part = position - static_cast<double>(below);
  return sorted[below] + part * (sorted[below + 1] - sorted[below]);
}

}  // namespace

std::vector<Fraction_estimate> estimate_twin_fractions(std::span<const Single_reflection> singles,
                                                       uint32_t reference,
                                                       std::span<const uint32_t> components,
                                                       int32_t point_group) {
  const std::span<const Index_operation> operations = point_group_operations(point_group);
  // The mean intensity of the strong singles of each component, per canonical reflection.
  std::map<uint32_t, std::map<Index_triple, Mean>> strong;
  for (const Single_reflection& s : singles) {
    const double i = static_cast<double>(s.intensity);
    const double sigma = static_cast<double>(s.sigma);
    if (!(sigma > 0.0) || !(i > fraction_min_i_over_sigma * sigma)) continue;
    Mean& mean = strong[s.component][canonical(s.indices, operations)];
    mean.sum += i;
    ++mean.count;
  }
  std::vector<Fraction_estimate> estimates;
  Fraction_estimate first;
  first.component = reference;
  first.estimated = true;
  first.ratio = first.lower_quartile = first.upper_quartile = 1.0;
  estimates.push_back(first);
  const std::map<Index_triple, Mean>& reference_means = strong[reference];
  for (uint32_t n : components) {
    if (n == reference) continue;
    Fraction_estimate e;
    e.component = n;
    std::vector<double> ratios;
    for (const auto& [triple, mean] : strong[n]) {
      const auto match = reference_means.find(triple);
      if (match != reference_means.end()) ratios.push_back(mean.value() / match->second.value());
    }
    e.pairs = ratios.size();
    if (!ratios.empty()) {
      std::sort(ratios.begin(), ratios.end());
      e.estimated = true;
      e.ratio = quantile(ratios, 0.5);
      e.lower_quartile = quantile(ratios, 0.25);
      e.upper_quartile = quantile(ratios, 0.75);
      e.wide_spread =
          e.upper_quartile - e.lower_quartile > fraction_max_relative_spread * e.ratio;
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
  if (estimated < 2) return estimates;
  for (Fraction_estimate& e : estimates) {
    e.has_fraction = e.estimated;
    if (e.estimated) e.fraction = e.ratio / sum;
  }
  return estimates;
}
