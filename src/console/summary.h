// The data set summary shown above the main menu.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"
#include "data_set/data_set.h"
#include "stats/dataset_summary.h"

// The thirteen lines of the summary given (made by summarize_dataset).
void show_summary(Console& console, const std::string& input_file_name,
                  const Dataset_summary& summary, int32_t point_group, int32_t reflection_count);

// Both: the data set's summary (a walk once per change of the list), then the lines.
void show_statistics(Console& console, const std::string& input_file_name, const Data_set& data);
