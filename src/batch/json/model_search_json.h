// The twin-law search against a model (`twin MODEL.fcf`, `twin DATA --model MODEL.cif`) as one
// JSON document.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "model/model_data.h"
#include "twin/model_search.h"

struct Model_search_json_input {
  std::string file_name;
  std::string model_file;  // empty for an FCF file
  std::string output;      // the HKLF 5 file written, or empty
  bool hklf4_data = true;
};

// The document: reflections, point group, the untwinned fit, `model_laws` (best first),
// `model_verdict` and `second_law`.
nlohmann::ordered_json model_search_json(const Model_search_result& result,
                                         const Model_data& data,
                                         const Model_search_json_input& input);
