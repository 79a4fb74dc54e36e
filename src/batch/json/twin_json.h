// The twin analysis of `twin` as one JSON document.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "hklf5/file_form.h"
#include "twin/twin_analysis.h"

nlohmann::ordered_json twin_analysis_json(const Twin_analysis& a, const std::string& file_name,
                                          const File_form& form);
// The head of the document for HKLF 4 data, which hold no overlap groups: file, point group
// and form.
nlohmann::ordered_json hklf4_twin_json(const std::string& file_name, int32_t point_group,
                                       const File_form& form);
