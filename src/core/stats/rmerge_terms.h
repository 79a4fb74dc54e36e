// The two terms one set of equivalent intensities adds to Rmerge = sum |I - <I>| / sum I.
// They are formed in 32-bit floats, the sum first and then the deviations from the mean, each
// in the order the set gives its values: the statistics and the merging figures print them,
// so both take them from here.
#pragma once

#include <cmath>
#include <iterator>

struct Rmerge_terms {
  float intensity_sum = 0.0f;  // sum I
  float deviation_sum = 0.0f;  // sum |I - <I>|
};

// The terms of a set of n >= 1 values; intensity_of gives the value of one element.
template <typename Range, typename Intensity>
Rmerge_terms rmerge_terms(const Range& set, Intensity intensity_of) {
  float sum = 0.0f;
  for (const auto& element : set) sum += intensity_of(element);
  const float mean = sum / static_cast<float>(std::size(set));
  float deviation = 0.0f;
  for (const auto& element : set) deviation += std::fabs(intensity_of(element) - mean);
  return {sum, deviation};
}
