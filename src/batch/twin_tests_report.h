// The twinning tests of `twin` (intensity statistics and the laws from the cell) as text and
// JSON.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "twin/twinning_tests.h"

// What the report says besides the figures: where the symmetry came from, the cell.
struct Twinning_report_context {
  std::string centric_source;  // "the space group P 32", "the point group 4/m (-p), ..."
  std::string merge_symbol;    // the Laue class the equivalents were merged under
  std::string cell_text;       // "a b c alpha beta gamma" and where it was read, or empty
  double max_obliquity = 0.0;
};

std::string twinning_tests_text(const Twinning_tests& tests, const Twinning_report_context& c);
// Adds "intensity_tests" and "cell_laws" to the document.
void add_twinning_tests_json(nlohmann::ordered_json& document, const Twinning_tests& tests,
                             const Twinning_report_context& c);
