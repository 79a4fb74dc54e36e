// The twin analysis of `twin` as text: the law of each component against the reference, the
// laws checked, the starting fractions and the lines to copy into a refinement.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "twin/twin_analysis.h"

// Each law on one line and the starting fractions of components 2..n on one line, to be
// copied into a refinement.
struct Refinement_lines {
  std::vector<std::pair<uint32_t, std::string>> laws;  // component, law with 4 decimals
  std::vector<std::pair<uint32_t, std::string>> integer_laws;
  std::string fractions;     // "BASF ..." or empty
  std::string no_fractions;  // why there is no such line
};

Refinement_lines refinement_lines(const Twin_analysis& a);

// A law row by row with 4 decimals; an integer law row by row.
std::string law_text(const Real_matrix& law);
std::string integer_law_text(const Index_matrix& law);
// Miller indices as "h k l".
std::string indices_text(const Miller_indices& x);

std::string twin_analysis_text(const Twin_analysis& a, const std::string& file_name);
// The head of the twin text for HKLF 4 data, which hold no overlap groups and so no law.
std::string hklf4_twin_heading(const std::string& file_name, int32_t point_group);
