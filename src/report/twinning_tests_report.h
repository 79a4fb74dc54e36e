// The twinning tests of `twin` (intensity statistics and the laws from the cell) as text.
#pragma once

#include <string>

#include "crystal/unit_cell.h"
#include "symmetry/space_group.h"
#include "twin/twinning_tests.h"

// What the report says besides the figures: where the symmetry came from, the cell.
struct Twinning_report_context {
  std::string centric_source;  // "the space group P 32", "the point group 4/m (-p), ..."
  std::string merge_symbol;    // the Laue class the equivalents were merged under
  std::string cell_text;       // "a b c alpha beta gamma" and where it was read, or empty
  double max_obliquity = 0.0;
};

std::string twinning_tests_text(const Twinning_tests& tests, const Twinning_report_context& c);

// The words for the crystal the tests ran on: where centric reflections came from (the space
// group, else the point group, given with -p or not), the Laue class merged under, and the cell
// (null where none was given) with its lattice and the file it was read from (source, or empty).
Twinning_report_context twinning_report_context(const Space_group* space_group, int32_t point_group,
                                                bool point_group_given, const Unit_cell* cell,
                                                const std::string& source, double max_obliquity);

// The words the text and the JSON share: a cell law row by row (integers where it is
// integral), its element ("2 [1 0 0]"), the set tested.
std::string cell_law_text(const Cell_law& law);
std::string cell_law_element_text(const Cell_law& law);
std::string tested_set_name(const Data_set_tests& set);
