// The twin analysis of `twin` as one JSON document.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "hklf5/file_form.h"
#include "twin/twin_analysis.h"

nlohmann::ordered_json twin_analysis_json(const Twin_analysis& a, const std::string& file_name,
                                          const File_form& form);
