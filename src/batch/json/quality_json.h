// The merging figures of `quality` as one JSON document: figures that are not defined are null
// with the reason under "undefined".
#pragma once

#include <nlohmann/json.hpp>

#include "report/quality_report.h"

nlohmann::ordered_json quality_json(const Quality_report& report,
                                    const Quality_report& batch_report,
                                    const Quality_text_context& c);
