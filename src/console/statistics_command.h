// Menu command T: the detailed statistics report.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"
#include "data_set/data_set.h"
#include "stats/statistics.h"

// The report's lines, each with its line feed: the component blocks and the three totals.
std::string detailed_statistics_text(const Detailed_statistics& statistics, int32_t point_group);

// The report on a cleared screen, then a key to go back.
void show_detailed_statistics(Console& console, const Data_set& data);
