// The report of command T, as the screen shows it and the stats verb prints it.
#pragma once

#include <cstdint>
#include <string>

#include "stats/statistics.h"

// What the labels of the list are: twin components, as on the T screen, or the batch numbers
// of HKLF 4 data (the stats verb), whose blocks are headed by the batch.
enum class Label_kind { components, batches };

// The report's lines, each with its line feed: the label blocks and the three totals.
// Lines for a second point group appear only for a point group of 2 to 37.
std::string detailed_statistics_text(const Detailed_statistics& statistics, int32_t point_group,
                                     Label_kind kind = Label_kind::components);

// HKLF 4 data: Rmerge with the equivalents merged across all batches (every label taken as
// one), beside T's figures per batch.
struct Merged_across_batches {
  int32_t count = 0;
  float rmerge = 0.0f;  // in the chosen point group
  float rmerge_point_group_1 = 0.0f;
  // The sums of the intensities under each Rmerge: 0 where no set of equivalents was merged
  // (Rmerge 0/0).
  float intensity_sum = 0.0f;
  float intensity_sum_point_group_1 = 0.0f;
};

// The section that follows the totals of the report on batches, headed ALL BATCHES MERGED.
std::string merged_across_batches_text(const Merged_across_batches& merged, int32_t point_group);
