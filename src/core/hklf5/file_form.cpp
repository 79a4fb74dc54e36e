// The form of the data in a list: counted in one walk, decided by its overlap groups.
#include "hklf5/file_form.h"

#include <algorithm>

// Settles whether a list holds HKLF 4 or HKLF 5 data, and can set its labels to 1. The decision
// starts from the data, and a form asked for replaces it unless overlap groups rule that out.
std::vector<uint32_t> File_form::batch_labels() const {
  std::vector<uint32_t> batches;
  for (const uint32_t label : labels) {
    if (label != 0) batches.push_back(label);
  }
  return batches;
}

File_form decide_file_form(const Reflection_list* head, std::optional<Hklf_form> asked) {
  File_form result;
  for (const Reflection_list* node = head; node != nullptr; node = walk_next(node)) {
    if (node->next_overlap != nullptr) ++result.overlap_groups;
    if (node->component == 0) ++result.unlabelled;
    result.labels.push_back(component_label(node->component));
  }
  // Sorted first because unique drops only neighbouring repeats: 2, 0, 2, 1 becomes 0, 1, 2.
  std::sort(result.labels.begin(), result.labels.end());
  result.labels.erase(std::unique(result.labels.begin(), result.labels.end()), result.labels.end());
  result.form = result.overlap_groups > 0 ? Hklf_form::hklf5 : Hklf_form::hklf4;
  if (!asked) return result;
  // On refusal form stays hklf5 and asked stays false.
  if (*asked == Hklf_form::hklf4 && result.overlap_groups > 0) {
    const int32_t groups = result.overlap_groups;
    result.refusal = "the file holds " + std::to_string(groups) +
                     (groups == 1 ? " overlap group" : " overlap groups") +
                     " (negative labels), which HKLF 4 data cannot hold";
    return result;
  }
  result.form = *asked;
  result.asked = true;
  return result;
}

int32_t drop_batch_labels(Reflection_list* head) {
  int32_t changed = 0;
  // Following next alone passes over overlap members, so the list must have no groups.
  for (Reflection_list* node = head; node != nullptr; node = node->next) {
    if (node->component != 1) {
      node->component = 1;
      ++changed;
    }
  }
  return changed;
}
