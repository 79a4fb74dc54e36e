// The report of the merge verb: the error model with the variance of the normalised deviations
// per intensity bin, and the counts, Rint and Rsigma of the singles of each component and of
// the overlap groups.
#pragma once

#include <string>

#include "merge/hklf5_merge.h"

struct Hklf5_merge_heading {
  std::string file;
  std::string point_group;  // its symbol
  std::string space_group;  // empty when no absences were set aside
};

// The report's lines, each with its line feed.
std::string hklf5_merge_text(const Hklf5_merge_result& result, const Hklf5_merge_heading& heading);
