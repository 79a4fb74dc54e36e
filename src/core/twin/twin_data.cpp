// Walks the list once, counting file lines as the reader laid them down.
#include "twin/twin_data.h"

#include <algorithm>
#include <set>

namespace {

struct Line_of_group {
  const Reflection_list* node;
  int64_t line;
};

}  // namespace

Twin_data gather_twin_data(const Reflection_list* head) {
  Twin_data data;
  std::set<uint32_t> labels;
  // The groups first, then the pairs against the reference once it is known.
  std::vector<std::vector<Line_of_group>> groups;
  int64_t line = 0;
  for (const Reflection_list* main = head; main != nullptr; main = main->next) {
    if (main->next_overlap == nullptr) {
      ++line;
      const uint32_t label = component_label(main->component);
      if (label == 0) continue;
      labels.insert(label);
      data.singles.push_back({label, {main->h, main->k, main->l}, main->intensity, main->sigma});
      continue;
    }
    std::vector<Line_of_group> group;
    for (const Reflection_list* m = main->next_overlap; m != nullptr; m = m->next_overlap) {
      group.push_back({m, ++line});
    }
    group.push_back({main, ++line});
    for (const Line_of_group& g : group) {
      const uint32_t label = component_label(g.node->component);
      if (label == 0) continue;
      labels.insert(label);
      if (data.reference == 0 || label < data.reference) data.reference = label;
    }
    groups.push_back(std::move(group));
  }
  data.group_count = groups.size();
  data.components.assign(labels.begin(), labels.end());
  if (data.reference == 0) return data;
  for (const auto& group : groups) {
    const auto is_reference = [&](const Line_of_group& g) {
      return component_label(g.node->component) == data.reference;
    };
    const auto reference = std::find_if(group.begin(), group.end(), is_reference);
    if (reference == group.end()) continue;
    std::set<uint32_t> seen;
    for (const Line_of_group& g : group) {
      const uint32_t label = component_label(g.node->component);
      if (label == 0 || label == data.reference || !seen.insert(label).second) continue;
      const Reflection_list* r = reference->node;
      data.shared[label].push_back({{r->h, r->k, r->l},
                                    {g.node->h, g.node->k, g.node->l},
                                    reference->line,
                                    g.line});
    }
  }
  return data;
}
