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
