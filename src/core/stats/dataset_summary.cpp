// The data-set summary, computed by one walk over the list.
#include "stats/dataset_summary.h"

namespace {

int64_t magnitude(int32_t component) { return component < 0 ? -int64_t{component} : component; }

void widen(Index_range& range, int32_t value) {
  if (value > range.high) range.high = value;
  if (value < range.low) range.low = value;
}

}  // namespace

Dataset_summary summarize_dataset(const Reflection_list* head) {
  Dataset_summary summary;
  int64_t running_component = head != nullptr ? magnitude(head->component) : 0;
  float sum_intensity = 0.0f;
  float sum_sigma = 0.0f;
  const Reflection_list* node = head;
  while (node != nullptr) {
    prefetch_further_on(node);
    widen(summary.h, node->h);
    widen(summary.k, node->k);
    widen(summary.l, node->l);
    // Every spot counts towards the averages, component 0 (a file without a component column)
    // included: the averages divide by all spots. Members add nothing.
    if (node->group_head == nullptr) {
      sum_sigma += node->sigma;
      sum_intensity += node->intensity;
    }
    // Not a count of distinct labels: the running value rises by one per larger label met.
    if (magnitude(node->component) > running_component) {
      ++summary.twin_components;
      ++running_component;
    }
    if (node->next_overlap != nullptr) {
      node = node->next_overlap;
    } else if (node->group_head != nullptr) {
      ++summary.groups;
      node = node->group_head->next;
    } else {
      ++summary.non_overlapping;
      node = node->next;
    }
  }
  const float spots = static_cast<float>(summary.groups + summary.non_overlapping);
  summary.average_intensity = sum_intensity / spots;
  const float average_sigma = sum_sigma / spots;
  summary.signal_to_noise = summary.average_intensity / average_sigma;
  return summary;
}
