// Small helpers for the statistics and merge tests: HKLF 5 lines from numbers, and canonical
// triples set by hand for the centrosymmetric group -1 (a reflection and its Friedel mate).
#pragma once

#include <cstdint>
#include <string>

#include "reflections/hklf5_format.h"
#include "reflections/reflection_list.h"

inline std::string hkl(int32_t h, int32_t k, int32_t l, float intensity, float sigma,
                       int32_t component) {
  std::string text;
  append_hklf5_line(text, h, k, l, intensity, sigma, component);
  return text;
}

// Under -1 the canonical triple of a non-overlapping reflection is the smaller of (h,k,l)
// and (-h,-k,-l); nodes of overlap groups keep their own indices.
inline void reduce_friedel_pairs(Reflection_list* head) {
  for (Reflection_list* node = head; node != nullptr; node = node->next) {
    if (node->next_overlap != nullptr) continue;
    const bool keep = node->h != 0 ? node->h < 0 : node->k != 0 ? node->k < 0 : node->l <= 0;
    node->min_h = keep ? node->h : -node->h;
    node->min_k = keep ? node->k : -node->k;
    node->min_l = keep ? node->l : -node->l;
  }
}
