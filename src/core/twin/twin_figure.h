// The figures of the twinning tests that can be undefined, and why one is: the causes are the
// core's, their words the report layer's.
#pragma once

#include "stats/figure.h"

enum class Figure_gap {
  none,                // defined
  no_pairs,            // no L-test pairs in the class
  few_reflections,     // too few reflections of the class for the moments
  no_cell,             // no cell: the moments need intensities normalised by resolution
  few_law_pairs,       // too few pairs (h, Th) of a law both measured for its fraction
  centric_britton,     // the Britton plot holds for acentric reflections only
  centric_cumulative,  // N(|H|) = |H|/(1 - 2 alpha) holds for acentric reflections only
  no_tested_set,       // no data set could be tested
};

using Twin_figure = Basic_figure<Figure_gap>;
