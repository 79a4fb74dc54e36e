// Merging runs of equal keys on the main chain into their first node: a weighted mean
// intensity and a sigma that covers both the scatter and the counting error.
#include "stats/merge.h"

#include <cmath>
#include <vector>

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
// own and goes once the run is known to be combinable. A pass may hand the nodes it is done
// with, the survivors of each run in chain order, on to a following pass, which then goes
// along the thinned chain in the same walk.
struct Merge_pass {
  using Following = Equal_key_runs<Reflection_list, Merge_pass>;

  Merge_pass(Key_test key_test, bool groups, int32_t& count, Following* next_pass = nullptr)
      : key(key_test), overlap_groups(groups), reflection_count(count), following(next_pass) {}

  Key_test key;
  bool overlap_groups;
  int32_t& reflection_count;
  Following* following;
  int32_t removed_main_nodes = 0;
  std::vector<float> intensities;
  std::vector<float> sigmas;
  std::vector<Reflection_list*> taken;
  std::vector<Reflection_list*> examined;  // only kept for a following pass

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
    examined.clear();
  }

  void examine(const Reflection_list& opener, Reflection_list& node) {
    if (following != nullptr) examined.push_back(&node);
    if (!takes(opener, node)) return;
    intensities.push_back(node.intensity);
    sigmas.push_back(node.sigma);
    taken.push_back(&node);
  }

  void close(Reflection_list& opener) {
    const bool merged = combine_run(opener);
    if (following == nullptr) return;
    // The taken nodes are gone when the run was merged; the others stay in chain order.
    following->add(opener);
    std::size_t next_taken = 0;
    for (Reflection_list* node : examined) {
      if (merged && next_taken < taken.size() && taken[next_taken] == node) {
        ++next_taken;
        continue;
      }
      following->add(*node);
    }
  }

  // True when the run was merged and its taken nodes freed.
  bool combine_run(Reflection_list& opener) {
    if (taken.empty()) return false;
    const std::optional<Merged_value> combined = combine_equivalents(intensities, sigmas);
    if (!combined) return false;
    const Merged_value merged = *combined;
    opener.intensity = merged.intensity;
    opener.sigma = merged.sigma;
    // Every line of the surviving group describes the merged spot.
    for (Reflection_list* member = opener.next_overlap; member != nullptr;
         member = member->next_overlap) {
      member->intensity = merged.intensity;
      member->sigma = merged.sigma;
    }
    for (Reflection_list* node : taken) remove_main_node(*node, reflection_count);
    removed_main_nodes += static_cast<int32_t>(taken.size());
    return true;
  }
};

}  // namespace

std::optional<Merged_value> combine_equivalents(const std::vector<float>& intensities,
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
  // An infinite weight (a sigma of 0, or one whose square is 0 in 32 bits) or a sum beyond the
  // 32-bit range leaves the mean undefined or wrong (a finite sum over an infinite one is 0).
  if (!std::isfinite(weighted_sum) || !std::isfinite(weight_sum) || !std::isfinite(plain_sum) ||
      !std::isfinite(scatter)) {
    return std::nullopt;
  }
  Merged_value merged;
  merged.intensity = weighted_sum / weight_sum;
  const float s1 = std::sqrt(scatter / weight_sum);
  const float s2 = std::sqrt(n / weight_sum);
  merged.sigma = (s2 > s1 || std::isnan(s1)) ? s2 : s1;
  if (!std::isfinite(merged.intensity) || !std::isfinite(merged.sigma)) return std::nullopt;
  return merged;
}

Merge_report merge_equivalents(Reflection_list* head, int32_t& reflection_count) {
  Merge_report report;
  report.before.total = reflection_count;
  Merge_pass groups{same_raw_key, true, reflection_count};
  Merge_pass::Following group_runs(groups);
  Merge_pass singles{same_canonical_key, false, reflection_count, &group_runs};
  Equal_key_runs<Reflection_list, Merge_pass> single_runs(singles);
  for (Reflection_list* node = head; node != nullptr; node = node->next) {
    prefetch_further_on(node);
    // A main node stands alone or heads a group (which has one last member).
    if (node->next_overlap == nullptr) {
      ++report.before.non_overlapping;
    } else {
      ++report.before.groups;
    }
    single_runs.add(*node);
  }
  single_runs.finish();
  group_runs.finish();
  report.before.overlapping = report.before.total - report.before.non_overlapping;
  report.after.total = reflection_count;
  report.after.non_overlapping = report.before.non_overlapping - singles.removed_main_nodes;
  report.after.groups = report.before.groups - groups.removed_main_nodes;
  report.after.overlapping = report.after.total - report.after.non_overlapping;
  return report;
}
