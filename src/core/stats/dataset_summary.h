// The data-set summary: what one walk over the list finds for the screen above the menu and
// for the info command: counts, the twin component count, averages and index ranges.
#pragma once

#include <cstdint>

#include "list/reflection_list.h"

// From low to high; 0 always lies within.
struct Index_range {
  int32_t low = 0;
  int32_t high = 0;
};

struct Dataset_summary {
  int32_t non_overlapping = 0;
  int32_t groups = 0;
  int32_t twin_components = 1;
  float average_intensity = 0.0f;
  float signal_to_noise = 0.0f;  // average I over average sigma
  Index_range h;
  Index_range k;
  Index_range l;
};

Dataset_summary summarize_dataset(const Reflection_list* head);
