// The twinning tests of `twin` as JSON: figures that cannot be formed are null with the reason
// under "undefined".
#pragma once

#include <nlohmann/json.hpp>

#include "report/twin_answers.h"
#include "report/twinning_tests_report.h"
#include "twin/twinning_tests.h"

// Adds "intensity_tests" and "cell_laws" to the document.
void add_twinning_tests_json(nlohmann::ordered_json& document, const Twinning_tests& tests,
                             const Twinning_report_context& c);

// Adds "twin_reading" (what the tests say of the crystal, null where they say nothing), "shelx"
// (the lines for the .ins file) and "shelx_alternative" to the document.
void add_twin_answers_json(nlohmann::ordered_json& document, const Twin_reading& reading,
                           const Ins_block& block);
