// A picture of the merging figures: Rmerge, Rmeas, completeness, the mean I/sigma of the
// merged reflections and CC1/2 of each series (a twin component, the overlap groups, the data
// merged, a batch) against resolution, written as an SVG document.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "quality/merging_quality.h"

// One line of the plot: its name in the legend and its figures.
struct Plot_series {
  std::string name;
  const Quality_line* line = nullptr;
};

// More series than this are not drawn apart well; the plot names the ones it leaves out.
constexpr std::size_t plot_series_limit = 12;

// Each component of the report (by its name, else "component LABEL"), then the overlap groups.
std::vector<Plot_series> plot_series_of(const Quality_report& report);

// Five panels in two rows, each with a 1/d^2 axis labelled in angstrom (the CC1/2 axis
// scaled to the values drawn); one colour, marker and dash pattern per series (so that a
// black-and-white print still tells them apart), a legend that holds every series drawn, and the
// title on top. Series without an observation are not drawn, nor those after the first
// plot_series_limit drawn; a note under the legend names both. Shells where a figure is undefined
// break the line. The series' lines lie on the report's shells (the completeness is counted against
// the report's possible reflections).
std::string quality_plot_svg(const Quality_report& report, const std::vector<Plot_series>& series,
                             const std::string& title);
std::string quality_plot_svg(const Quality_report& report, const std::string& title);

// The title of a file's plot: its base name, without the folders ("run/a.hkl" -> "a.hkl").
std::string plot_title(const std::string& file_name);
