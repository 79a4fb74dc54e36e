// The data set summary shown above the main menu.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"
#include "list/reflection_list.h"

// What one walk over the list finds for the summary (it also sets the six range globals).
struct Dataset_summary {
  int32_t non_overlapping = 0;
  int32_t groups = 0;
  int32_t twin_components = 1;
  float average_intensity = 0.0f;
  float signal_to_noise = 0.0f;  // average I over average sigma
};

Dataset_summary summarize_dataset(const Reflection_list* head);

// The thirteen lines, from a summary of the list as it stands.
void show_summary(Console& console, const std::string& input_file_name,
                  const Dataset_summary& summary, int32_t point_group, int32_t reflection_count);

// Both: the walk, then the lines.
void show_statistics(Console& console, const std::string& input_file_name,
                     const Reflection_list* head, int32_t point_group, int32_t reflection_count);
