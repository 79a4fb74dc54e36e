// Per-component counts, means and Rmerge in the current point group and in point group 1,
// and the totals over non-overlapping, overlapping and all reflections.
#pragma once

#include <cstdint>
#include <vector>

#include "data_set/data_set.h"
#include "list/reflection_list.h"

// Sums over the runs of equivalent reflections and the Rmerge formed from them.
struct Rmerge_sums {
  float intensity_sum = 0.0f;
  float deviation_sum = 0.0f;
  float rmerge = 0.0f;
};

// One twin component, in the order of first appearance of its label in the standard walk.
struct Component_statistics {
  int32_t label = 0;  // absolute component number
  int32_t non_overlapping_count = 0;
  int32_t overlapping_count = 0;  // closing lines and members
  float intensity_sum = 0.0f;     // over the non-overlapping lines
  float sigma_sum = 0.0f;
  float mean_intensity = 0.0f;
  float mean_i_over_sigma = 0.0f;  // ratio of the means
  Rmerge_sums current_group;       // canonical triples, current point group
  Rmerge_sums point_group_1;       // indices as held
};

struct Non_overlapping_totals {
  int32_t count = 0;
  float intensity_sum = 0.0f;
  float sigma_sum = 0.0f;
  float mean_intensity = 0.0f;
  float mean_i_over_sigma = 0.0f;
  Rmerge_sums current_group;  // sums over the components with a block, label 0 left out
  Rmerge_sums point_group_1;
};

// An overlap group's spot is described by its closing line.
struct Overlapping_totals {
  int32_t count = 0;  // closing lines and members
  int32_t groups = 0;
  float intensity_sum = 0.0f;  // over the closing lines
  float sigma_sum = 0.0f;
  float mean_intensity = 0.0f;
  float mean_i_over_sigma = 0.0f;
  Rmerge_sums point_group_1;  // identical overlap groups
};

struct Overall_totals {
  int32_t lines = 0;
  int32_t spots = 0;           // non-overlapping lines plus groups
  float intensity_sum = 0.0f;  // over non-overlapping and closing lines
  float sigma_sum = 0.0f;
  float mean_intensity = 0.0f;
  float mean_i_over_sigma = 0.0f;
  float rmerge_mixed = 0.0f;  // non-overlapping in the current group, groups in group 1
  float rmerge_point_group_1 = 0.0f;
};

struct Detailed_statistics {
  std::vector<Component_statistics> components;  // index + 1 is the running number
  Non_overlapping_totals non_overlapping;
  Overlapping_totals overlapping;
  Overall_totals overall;
};

// Reads the list only. It must be in sort order so that equivalents are neighbours.
Detailed_statistics compute_detailed_statistics(const Reflection_list* head);
// The same on a data set (sorted, as the menu holds it).
Detailed_statistics compute_detailed_statistics(const Data_set& data);
