// Fo^2 against the model's Fc^2 (scaled) before and after the best twin law, as SVG: two panels
// on logarithmic axes, the worst-fitting reflections of the untwinned model marked in red.
#pragma once

#include <string>

#include "model/model_data.h"
#include "twin/model_search.h"

std::string model_fit_plot_svg(const Model_data& data, const Model_search_result& result,
                               const std::string& title);
