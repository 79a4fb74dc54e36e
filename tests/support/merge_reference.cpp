// The reference merge: each pass a loop of its own over the main chain, runs gathered in a
// vector, combined with the shipped combine_equivalents.
#include "merge_reference.h"

#include <vector>

#include "stats/equal_key_runs.h"

namespace {

using Key_test = bool (*)(const Reflection_list&, const Reflection_list&);
using Takes_test = bool (*)(const Reflection_list&, const Reflection_list&);

bool both_single(const Reflection_list& opener, const Reflection_list& node) {
  return opener.next_overlap == nullptr && node.next_overlap == nullptr;
}

bool identical_groups(const Reflection_list& opener, const Reflection_list& node) {
  return opener.next_overlap != nullptr && node.next_overlap != nullptr &&
         same_overlap_chain(&opener, &node);
}

void remove_main_node(Reflection_list* node, int32_t& reflection_count) {
  node->prev->next = node->next;
  if (node->next != nullptr) node->next->prev = node->prev;
  for (Reflection_list* member = node->next_overlap; member != nullptr;) {
    Reflection_list* next_member = member->next_overlap;
    free_node(member);
    --reflection_count;
    member = next_member;
  }
  free_node(node);
  --reflection_count;
}

// Runs of main nodes with the opener's key; the nodes the pass takes join the opener's values,
// and the run is merged unless its values cannot be combined (a sigma of 0, sums beyond the
// 32-bit range).
void merge_pass(Reflection_list* head, Key_test same_key, Takes_test takes,
                int32_t& reflection_count) {
  Reflection_list* opener = head;
  while (opener != nullptr) {
    std::vector<Reflection_list*> taken;
    std::vector<float> intensities{opener->intensity};
    std::vector<float> sigmas{opener->sigma};
    Reflection_list* node = opener->next;
    for (; node != nullptr && same_key(*opener, *node); node = node->next) {
      if (!takes(*opener, *node)) continue;
      taken.push_back(node);
      intensities.push_back(node->intensity);
      sigmas.push_back(node->sigma);
    }
    const std::optional<Merged_value> combined =
        taken.empty() ? std::nullopt : combine_equivalents(intensities, sigmas);
    if (combined) {
      const Merged_value merged = *combined;
      opener->intensity = merged.intensity;
      opener->sigma = merged.sigma;
      for (Reflection_list* member = opener->next_overlap; member != nullptr;
           member = member->next_overlap) {
        member->intensity = merged.intensity;
        member->sigma = merged.sigma;
      }
      for (Reflection_list* gone : taken) remove_main_node(gone, reflection_count);
    }
    opener = node;
  }
}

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

void merge_in_two_walks(Reflection_list* head, int32_t& reflection_count) {
  merge_pass(head, same_canonical_key, both_single, reflection_count);
  merge_pass(head, same_raw_key, identical_groups, reflection_count);
}
