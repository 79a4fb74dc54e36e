// Merging symmetry-equivalent reflections and identical overlap groups with error weights.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "list/reflection_list.h"

// The counts shown before and after merging.
struct Merge_counts {
  int32_t total = 0;  // reflection_count
  int32_t non_overlapping = 0;
  int32_t overlapping = 0;  // total minus non_overlapping
  int32_t groups = 0;
};

struct Merged_value {
  float intensity = 0.0f;
  float sigma = 0.0f;
};

// The error-weighted mean of n >= 2 values (w = 1/sigma^2) and the larger of two sigmas: the
// weighted scatter about the plain mean, sqrt(X/W), and sqrt(n/W). Nothing when a weight or
// a sum is not a finite number, or the mean or sigma would not be: a sigma of 0, or one so
// small that its square is 0 in 32 bits, or weights and sums beyond the 32-bit range.
std::optional<Merged_value> combine_equivalents(const std::vector<float>& intensities,
                                                const std::vector<float>& sigmas);

struct Merge_report {
  Merge_counts before;
  Merge_counts after;
};

// Pass 1: equivalent non-overlapping reflections of one component (canonical triple and
// component) go into the first of their run; a run opened by a closing line merges nothing.
// Pass 2: overlap groups with the same closing-line indices and component and the same member
// components go into the first group; the others are freed with their members, and the
// survivor's members take the merged values. Both passes go along the main chain in a single
// walk, pass 2 taking each node once pass 1 is done with it, with the result of pass 1 over
// the whole list and then pass 2. The counts before and after come from the main nodes and
// from what the passes remove.
Merge_report merge_equivalents(Reflection_list* head, int32_t& reflection_count);

// In both passes a run that combine_equivalents cannot combine (a sigma of 0, weights or sums
// beyond the 32-bit range) stays as it is. The list keeps its order and needs no new sort; head
// stays the first node.
