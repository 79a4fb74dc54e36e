// The texts of the twin-law search against a model: the laws ranked, the verdict, and what to
// paste into the refinement's instructions.
#pragma once

#include <string>
#include <vector>

#include "twin/model_search.h"

struct Model_search_context {
  std::string source;      // the file(s) the model data came from
  std::string data_file;   // the reflection file for the edit command shown ("DATA.hkl" if none)
  bool hklf4_data = true;  // the data are HKLF 4 (one index triple per line)
  std::string written;     // the HKLF 5 file written, when one was
};

// "a twin law improves the fit" or "no law improves the fit".
std::string model_verdict(const Model_search_result& result);

// A law's matrix element as the instructions take it: up to 4 decimals, no trailing zeros.
std::string law_element(double value);

// The lines to paste into the refinement's instructions for a law with its fraction: TWIN with
// the law's integers and BASF for an integral law on HKLF 4 data; HKLF 5 and BASF otherwise.
std::vector<std::string> shelx_lines(const Model_law& law, bool hklf4_data);

// The command that writes the HKLF 5 file for a non-integral law.
std::string edit_command(const Model_law& law, const Model_search_context& context,
                         const Unit_cell& cell);

std::string model_search_text(const Model_search_result& result,
                              const Model_search_context& context, const Unit_cell& cell);
