// Starting values of the twin fractions from reflections measured alone in two components:
// the same reflection (equal canonical indices) alone in the reference component and alone in
// component n has intensities in the ratio k_n/k_1 of the two domains' volume fractions.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "twin/twin_data.h"

// Single reflections count when I/sigma is above this in both components.
constexpr double fraction_min_i_over_sigma = 3.0;
// An estimate whose interquartile range exceeds this share of its median is uncertain: the
// singles disagree more than counting noise would make them.
constexpr double fraction_max_relative_spread = 0.5;

struct Fraction_estimate {
  uint32_t component = 0;
  bool estimated = false;  // false: no pair (the reference itself is estimated, ratio 1)
  double ratio = 0.0;      // median of k_n/k_1 over the pairs
  double lower_quartile = 0.0;
  double upper_quartile = 0.0;
  std::size_t pairs = 0;     // reflections with a strong single in both components
  bool wide_spread = false;  // interquartile range above fraction_max_relative_spread * ratio
  // The ratio over the sum of the estimated ratios; only when some component besides the
  // reference has an estimate.
  bool has_fraction = false;
  double fraction = 0.0;
};

// One estimate per component (the reference first with ratio 1), for the canonical indices
// of the point group (1 to 37). A reflection measured alone more than once in a component
// takes the mean of its strong measurements.
std::vector<Fraction_estimate> estimate_twin_fractions(std::span<const Single_reflection> singles,
                                                       uint32_t reference,
                                                       std::span<const uint32_t> components,
                                                       int32_t point_group);
