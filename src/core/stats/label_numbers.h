// Running numbers of the component labels, in order of first appearance in a walk: the
// numbering the statistics and the merging figures share, so that their blocks come in the
// same order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "list/reflection_list.h"

// The label of a component number as the reports print it: its absolute value, kept as a
// 32-bit signed number.
inline int32_t signed_label(int32_t component) {
  return static_cast<int32_t>(component_label(component));
}

class Label_numbers {
 public:
  // The index of the label (its running number less one), appended as the next one when it is
  // new. Neighbours in a walk mostly share a label, so the last answer is kept at hand.
  std::size_t index_of(int32_t label) {
    if (last_index_ < labels_.size() && labels_[last_index_] == label) return last_index_;
    const auto [entry, added] = index_.try_emplace(label, labels_.size());
    if (added) labels_.push_back(label);
    last_index_ = entry->second;
    return last_index_;
  }
  // The labels in order of first appearance.
  const std::vector<int32_t>& labels() const { return labels_; }

 private:
  std::vector<int32_t> labels_;
  std::unordered_map<int32_t, std::size_t> index_;
  std::size_t last_index_ = 0;
};
