// Small helpers for the statistics and merge tests: HKLF 5 lines from numbers, and the
// canonical triples of a list under a point group (reduce_list).
#pragma once

#include <cstdint>
#include <string>

#include "hklf5/hklf5_format.h"
#include "list/reflection_list.h"
#include "symmetry/canonical.h"

inline std::string hkl(int32_t h, int32_t k, int32_t l, float intensity, float sigma,
                       int32_t component) {
  std::string text;
  append_hklf5_line(text, {h, k, l}, intensity, sigma, component);
  return text;
}
