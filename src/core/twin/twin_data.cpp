// Walks the list once, counting file lines as the reader laid them down.
#include "twin/twin_data.h"

#include <algorithm>
#include <set>

namespace {

// Collects the labels, single reflections and index pairs that the twin analysis reads from the
// list. The first walk numbers the file lines, stores the singles at once and lays the groups end
// to end in one array, because the smallest label in any group is settled only after the last
// group. A second pass over that array then pairs each group's reference line with its other
// labels.
struct Line_of_group {
  const Reflection_list* node;
  int64_t line;
};

}  // namespace

Twin_data gather_twin_data(const Reflection_list* head) {
  Twin_data data;
  // Which labels occur: a flag per small label, a set for the rare large ones.
  std::vector<uint8_t> small_labels(256, 0);
  std::set<uint32_t> large_labels;
  const auto note_label = [&](uint32_t label) {
    if (label < small_labels.size()) {
      small_labels[label] = 1;
    } else {
      large_labels.insert(label);
    }
  };
  // The groups first, one after the other in one array, then the pairs against the reference
  // once it is known.
  std::vector<Line_of_group> lines;
  std::vector<std::size_t> group_starts;
  int64_t line = 0;
  for (const Reflection_list* main = head; main != nullptr; main = main->next) {
    if (main->next_overlap == nullptr) {
      // Counted before the label check, so a line with label 0 still advances the numbering.
      ++line;
      const uint32_t label = component_label(main->component);
      if (label == 0) continue;
      note_label(label);
      data.singles.push_back({label, {main->h, main->k, main->l}, main->intensity, main->sigma});
      continue;
    }
    group_starts.push_back(lines.size());
    for (const Reflection_list* m = main->next_overlap; m != nullptr; m = m->next_overlap) {
      lines.push_back({m, ++line});
    }
    lines.push_back({main, ++line});
    for (std::size_t g = group_starts.back(); g < lines.size(); ++g) {
      const uint32_t label = component_label(lines[g].node->component);
      if (label == 0) continue;
      note_label(label);
      if (data.reference == 0 || label < data.reference) data.reference = label;
    }
  }
  // Taken before the end marker is added below, which would make the count one too high.
  data.group_count = group_starts.size();
  for (uint32_t label = 0; label < small_labels.size(); ++label) {
    if (small_labels[label]) data.components.push_back(label);
  }
  data.components.insert(data.components.end(), large_labels.begin(), large_labels.end());
  if (data.reference == 0) return data;
  // End marker, so that the last group also ends where a next one would start: groups of 3 and 2
  // lines give 0, 3, 5.
  group_starts.push_back(lines.size());
  std::vector<uint32_t> seen;
  for (std::size_t group = 0; group + 1 < group_starts.size(); ++group) {
    const auto first = lines.begin() + static_cast<std::ptrdiff_t>(group_starts[group]);
    const auto last = lines.begin() + static_cast<std::ptrdiff_t>(group_starts[group + 1]);
    const auto reference = std::find_if(first, last, [&](const Line_of_group& g) {
      return component_label(g.node->component) == data.reference;
    });
    if (reference == last) continue;
    seen.clear();
    for (auto g = first; g != last; ++g) {
      const uint32_t label = component_label(g->node->component);
      // Labels 2, 1, 2, 3 with reference 1 give one pair for 2 and one for 3; the second line of 2
      // is passed over.
      if (label == 0 || label == data.reference ||
          std::find(seen.begin(), seen.end(), label) != seen.end()) {
        continue;
      }
      seen.push_back(label);
      const Reflection_list* r = reference->node;
      data.shared[label].push_back(
          {{r->h, r->k, r->l}, {g->node->h, g->node->k, g->node->l}, reference->line, g->line});
    }
  }
  return data;
}
