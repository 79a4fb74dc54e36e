// A picture of the merging figures: mean I/sigma and CC1/2 of each twin component against
// resolution, written as an SVG document.
#pragma once

#include <string>

#include "quality/merging_quality.h"

// Two panels side by side, each with a 1/d^2 axis labelled in angstrom; one colour, marker
// and dash pattern per component (so that a black-and-white print still tells them apart),
// a legend, and the title on top. Shells where a figure is undefined break the line.
std::string quality_plot_svg(const Quality_report& report, const std::string& title);
