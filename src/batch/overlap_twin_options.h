// The command-line side of adding a twin component by a non-integer law (edit --add-twin with
// --overlap): reading the law, the thresholds and the cell.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "components/overlap_twin.h"

// Nine real numbers separated by blanks or commas, row by row; a usage error naming `what`
// otherwise. check_element, where given, sees each element read (its value and its text) and
// may refuse it with a usage error of its own.
Real_matrix parse_real_matrix(
    std::string_view text, std::string_view what,
    const std::function<void(double, std::string_view)>& check_element = nullptr);

// "R1" or "R1:R2" as the thresholds of a criterion of the given measure (R1 = R2 for one
// number); a usage error when they are no numbers or cannot be thresholds.
Overlap_criterion parse_overlap(std::string_view text, Overlap_measure measure);

// The reciprocal metric of the cell given as six numbers (--cell) or read from a file (--ins):
// a cell that is no cell is a usage error for --cell and a file error for --ins, as quality
// reports them. source names where the cell came from.
Reciprocal_metric overlap_cell_metric(const std::vector<double>& cell, const std::string& ins_file,
                                      std::string& source);
