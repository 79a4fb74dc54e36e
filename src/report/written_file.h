// What writing a reflection file did that the user should know: the scaling of intensities and
// sigmas, lines whose indices or twin component number overflow their columns, lines with the
// indices 0 0 0 at which a reader of the file stops. Each as a sentence without its final point;
// the menu writes them as warnings under the file's name, the batch verbs after the name of the
// file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The lines the written file holds that its reader should know of (none: empty).
std::vector<std::string> written_line_warnings(int32_t lines_out_of_columns,
                                               int32_t lines_with_component_out_of_column,
                                               int32_t lines_with_zero_indices);

// "intensities and sigmas scaled by 0.50000 to fit their columns"; empty for a coefficient of 1.
std::string scaling_warning(float coefficient);

struct Save_outcome;
// Why a batch save wrote nothing (the outcome was refused): the lines out of their columns,
// or the values the coefficient writes as 0.00 and the line that forces it, as one sentence
// without its final point, e.g. "229 lines hold indices that do not fit their columns;
// nothing was saved".
std::string save_refusal(const Save_outcome& outcome);
