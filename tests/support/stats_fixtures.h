// Small helpers for the statistics and merge tests: HKLF 5 lines from numbers, and the
// canonical triples of a list under a point group.
#pragma once

#include <cstdint>
#include <string>

#include "hklf5/hklf5_format.h"
#include "list/reflection_list.h"
#include "symmetry/canonical.h"

inline std::string hkl(int32_t h, int32_t k, int32_t l, float intensity, float sigma,
                       int32_t component) {
  std::string text;
  append_hklf5_line(text, h, k, l, intensity, sigma, component);
  return text;
}

// The reduction the point group command makes before its sort: canonical triples under the
// group for the main nodes without an overlap chain. The list keeps its order.
inline void reduce_main_nodes(Reflection_list* head, int32_t point_group) {
  for (Reflection_list* node = head; node != nullptr; node = node->next) {
    if (node->next_overlap == nullptr) find_min_reflection(*node, point_group);
  }
}
