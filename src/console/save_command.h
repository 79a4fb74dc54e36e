// Menu command S: save the data set as an HKLF 5 file.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "data_set/data_set.h"

void save_file(Console& console, const Data_set& data);

// The warnings under a written file (S and F alike): lines whose indices overflow their
// columns, and lines with the indices 0 0 0, at which a reader of the file would stop.
void warn_about_written_lines(Console& console, int32_t lines_out_of_columns,
                              int32_t lines_with_component_out_of_column,
                              int32_t lines_with_zero_indices);
