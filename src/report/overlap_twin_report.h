// What adding a twin component by a non-integer law did, as the lines `edit` writes on standard
// error: the criterion, the counts, the quantiles of the measure and the lines just outside.
#pragma once

#include <string>
#include <vector>

#include "components/overlap_twin.h"

std::vector<std::string> overlap_twin_summary(const Overlap_twin_outcome& outcome,
                                              const Overlap_twin_request& request);
