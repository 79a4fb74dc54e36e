// What the twin analysis reads from a list: the components, the reference component, the
// index pairs of the overlap groups it shares with each other component (with file line
// numbers), and the single reflections.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "list/reflection_list.h"
#include "twin/law_fit.h"

struct Single_reflection {
  uint32_t component = 0;
  Miller_indices indices{};
  float intensity = 0.0f;
  float sigma = 0.0f;
};

struct Twin_data {
  // The smallest label of 1 or more that occurs in an overlap group; 0 when none does.
  uint32_t reference = 0;
  std::size_t group_count = 0;
  std::vector<uint32_t> components;  // every label of 1 or more, ascending
  // For each component other than the reference that shares groups with it: one pair per
  // shared group (the first line of each of the two components), in file order.
  std::map<uint32_t, std::vector<Index_pair>> shared;
  std::vector<Single_reflection> singles;  // lines outside overlap groups, label 1 or more
};

// Gathers the data of a list as the reader made it, in file order: a group's members come
// first in the file, its closing line last, and every line read is one node, so the line
// numbers follow from the position in the walk.
Twin_data gather_twin_data(const Reflection_list* head);
