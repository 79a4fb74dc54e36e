// Merging symmetry-equivalent reflections and identical overlap groups with error weights.
#pragma once

#include <cstdint>
#include <vector>

#include "list/reflection_list.h"

// The counts shown before and after merging.
struct Merge_counts {
  int32_t total = 0;  // reflection_count
  int32_t non_overlapping = 0;
  int32_t overlapping = 0;  // total minus non_overlapping
  int32_t groups = 0;
};

// One walk over the list: main nodes without an overlap chain, and groups counted at their
// last member.
Merge_counts count_for_merge(const Reflection_list* head, int32_t reflection_count);

struct Merged_value {
  float intensity = 0.0f;
  float sigma = 0.0f;
};

// The error-weighted mean of n >= 2 values (w = 1/sigma^2) and the larger of two sigmas: the
// weighted scatter about the plain mean, sqrt(X/W), and sqrt(n/W). Every sigma must be
// non-zero.
Merged_value combine_equivalents(const std::vector<float>& intensities,
                                 const std::vector<float>& sigmas);

// Pass 1: equivalent non-overlapping reflections of one component (canonical triple and
// component) go into the first of their run. A run opened by a closing line merges nothing.
void merge_non_overlapping(Reflection_list* head, int32_t& reflection_count);

// Pass 2: overlap groups with the same closing-line indices and component and the same
// member components go into the first group; the others are freed with their members, and
// the survivor's members take the merged values.
void merge_overlap_groups(Reflection_list* head, int32_t& reflection_count);

struct Merge_report {
  Merge_counts before;
  Merge_counts after;
};

// Pass 1 and then pass 2, with the same result as the two functions above one after the
// other, in a single walk along the main chain: pass 2 takes each node once pass 1 is done
// with it. The counts before and after come from the main nodes and from what the passes
// remove (they equal count_for_merge before and after).
Merge_report merge_equivalents(Reflection_list* head, int32_t& reflection_count);

// In both passes a run whose values include a sigma of 0 stays as it is: the weights are
// undefined. The list keeps its order and needs no new sort; head stays the first node.
