// The thirteen summary lines above the main menu, computed by one walk over the list.
#include "console/summary.h"

#include "text/number_forms.h"
#include "list/shared_data.h"
#include "symmetry/point_group_table.h"

namespace {

int64_t magnitude(int32_t component) { return component < 0 ? -int64_t{component} : component; }

std::string range_line(int32_t low, const char* letter, int32_t high) {
  std::string text = "    ";
  append_int_field(text, low, 4);
  text += " <= ";
  text += letter;
  text += " <= ";
  append_int_field(text, high, 4);
  return text;
}

}  // namespace

Dataset_summary summarize_dataset(const Reflection_list* head) {
  Dataset_summary summary;
  int64_t running_component = head != nullptr ? magnitude(head->component) : 0;
  float sum_intensity = 0.0f;
  float sum_sigma = 0.0f;
  hmin = hmax = kmin = kmax = lmin = lmax = 0;
  const Reflection_list* node = head;
  while (node != nullptr) {
    prefetch_further_on(node);
    if (node->h > hmax) hmax = node->h;
    if (node->h < hmin) hmin = node->h;
    if (node->k > kmax) kmax = node->k;
    if (node->k < kmin) kmin = node->k;
    if (node->l > lmax) lmax = node->l;
    if (node->l < lmin) lmin = node->l;
    // Only spots count towards the averages: members and component 0 add nothing.
    if (node->component > 0) {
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

void show_summary(Console& console, const std::string& input_file_name,
                  const Dataset_summary& summary, int32_t point_group, int32_t reflection_count) {
  std::string name_field = input_file_name;
  if (name_field.size() < 64) name_field.resize(64, ' ');
  console.line(" Dataset: " + name_field);
  console.line(" Number of reflections: " + format_int(reflection_count));
  console.line(" Number of non-overlapping reflections: " + format_int(summary.non_overlapping));
  console.line(" Number of overlapping reflections: " +
               format_int(reflection_count - summary.non_overlapping) + " (in " +
               format_int(summary.groups) + " groups)");
  console.line(" Number of twin components: " + format_int(summary.twin_components));
  console.line(" Crystallographic point group: " + show_point_group(point_group));
  console.line(" I average: " + format_real(summary.average_intensity, 2));
  console.line(" I/sigma average: " + format_real(summary.signal_to_noise, 2));
  console.empty_line();
  console.line(" hkl range:");
  console.line(range_line(hmin, "h", hmax));
  console.line(range_line(kmin, "k", kmax));
  console.line(range_line(lmin, "l", lmax));
}

void show_statistics(Console& console, const std::string& input_file_name,
                     const Reflection_list* head, int32_t point_group, int32_t reflection_count) {
  show_summary(console, input_file_name, summarize_dataset(head), point_group, reflection_count);
}
