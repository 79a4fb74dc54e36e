// Component numbers that are not 1..N without gaps: a refinement of an HKLF 5 file with
// SHELXL takes one BASF value for every component number from 2 up to the largest, used or not.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

// The numbers from 1 up to the largest label (in any order; 0 is no component) that no line
// carries; empty when the labels are 1..N.
inline std::vector<uint32_t> missing_component_numbers(std::span<const uint32_t> labels) {
  std::vector<uint32_t> sorted(labels.begin(), labels.end());
  std::sort(sorted.begin(), sorted.end());
  std::vector<uint32_t> missing;
  uint32_t expected = 1;
  for (uint32_t label : sorted) {
    if (label == 0) continue;
    // At most a few thousand: labels are at most 9999 in the component column.
    for (; expected < label; ++expected) missing.push_back(expected);
    expected = label + 1;
  }
  return missing;
}
