// Merging runs of equal keys on the main chain into their first node: a weighted mean
// intensity and a sigma that covers both the scatter and the counting error.
#include "stats/merge.h"

#include <cmath>

#include "stats/equal_key_runs.h"

namespace {

using Key_test = bool (*)(const Reflection_list&, const Reflection_list&);

// Unlinks a main node that is not the first of the chain and frees it with its members.
void remove_main_node(Reflection_list& node, int32_t& reflection_count) {
  node.prev->next = node.next;
  if (node.next != nullptr) node.next->prev = node.prev;
  Reflection_list* member = node.next_overlap;
  while (member != nullptr) {
    Reflection_list* next_member = member->next_overlap;
    free_node(member);
    --reflection_count;
    member = next_member;
  }
  free_node(&node);
  --reflection_count;
}

// One merge pass. The run's values start with the opener's; a node the pass takes adds its
// own and goes once the run is known to be combinable.
struct Merge_pass {
  Key_test key;
  bool overlap_groups;
  int32_t& reflection_count;
  std::vector<float> intensities;
  std::vector<float> sigmas;
  std::vector<Reflection_list*> taken;

  bool same_key(const Reflection_list& a, const Reflection_list& b) const { return key(a, b); }

  bool takes(const Reflection_list& opener, const Reflection_list& node) const {
    if (!overlap_groups) return opener.next_overlap == nullptr && node.next_overlap == nullptr;
    return opener.next_overlap != nullptr && node.next_overlap != nullptr &&
           same_overlap_chain(&opener, &node);
  }

  void open(const Reflection_list& opener) {
    intensities.assign(1, opener.intensity);
    sigmas.assign(1, opener.sigma);
    taken.clear();
  }

  void examine(const Reflection_list& opener, Reflection_list& node) {
    if (!takes(opener, node)) return;
    intensities.push_back(node.intensity);
    sigmas.push_back(node.sigma);
    taken.push_back(&node);
  }

  void close(Reflection_list& opener) {
    if (taken.empty()) return;
    for (const float sigma : sigmas) {
      if (sigma == 0.0f) return;
    }
    const Merged_value merged = combine_equivalents(intensities, sigmas);
    opener.intensity = merged.intensity;
    opener.sigma = merged.sigma;
    // Every line of the surviving group describes the merged spot.
    for (Reflection_list* member = opener.next_overlap; member != nullptr;
         member = member->next_overlap) {
      member->intensity = merged.intensity;
      member->sigma = merged.sigma;
    }
    for (Reflection_list* node : taken) remove_main_node(*node, reflection_count);
  }
};

}  // namespace

Merge_counts count_for_merge(const Reflection_list* head, int32_t reflection_count) {
  Merge_counts counts;
  counts.total = reflection_count;
  for (const Reflection_list* node = head; node != nullptr; node = walk_next(node)) {
    if (is_non_overlapping(node)) ++counts.non_overlapping;
    if (node->next_overlap == nullptr && node->group_head != nullptr) ++counts.groups;
  }
  counts.overlapping = reflection_count - counts.non_overlapping;
  return counts;
}

Merged_value combine_equivalents(const std::vector<float>& intensities,
                                 const std::vector<float>& sigmas) {
  float weighted_sum = 0.0f;  // A
  float weight_sum = 0.0f;    // W
  float plain_sum = 0.0f;     // T
  for (std::size_t i = 0; i < intensities.size(); ++i) {
    const float weight = 1.0f / (sigmas[i] * sigmas[i]);
    weighted_sum += weight * intensities[i];
    weight_sum += weight;
    plain_sum += intensities[i];
  }
  const float n = static_cast<float>(intensities.size());
  const float mean = plain_sum / n;
  float scatter = 0.0f;  // X
  for (std::size_t i = 0; i < intensities.size(); ++i) {
    const float weight = 1.0f / (sigmas[i] * sigmas[i]);
    scatter += (intensities[i] - mean) * (intensities[i] - mean) * weight;
  }
  Merged_value merged;
  merged.intensity = weighted_sum / weight_sum;
  const float s1 = std::sqrt(scatter / weight_sum);
  const float s2 = std::sqrt(n / weight_sum);
  merged.sigma = (s2 > s1 || std::isnan(s1)) ? s2 : s1;
  return merged;
}

void merge_non_overlapping(Reflection_list* head, int32_t& reflection_count) {
  Merge_pass pass{same_canonical_key, false, reflection_count, {}, {}, {}};
  for_each_equal_key_run(head, pass);
}

void merge_overlap_groups(Reflection_list* head, int32_t& reflection_count) {
  Merge_pass pass{same_raw_key, true, reflection_count, {}, {}, {}};
  for_each_equal_key_run(head, pass);
}
