// The cumulative distribution of |L| as an SVG picture: the observed curves of acentric and
// centric pairs beside the untwinned and perfect-twin curves of each class.
#pragma once

#include <string>

#include "twin/intensity_statistics.h"

std::string l_test_plot_svg(const Intensity_tests& tests, const std::string& title);
