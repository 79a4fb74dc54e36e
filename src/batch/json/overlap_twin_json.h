// What adding a twin component by a non-integer law did, as JSON.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "components/overlap_twin.h"

// The outcome as a JSON object (component, law, thresholds, counts, quantiles, the reflections
// left out).
nlohmann::ordered_json overlap_twin_json(const Overlap_twin_outcome& outcome,
                                         const Overlap_twin_request& request,
                                         const std::string& cell_source);
