// The merging figures that can be undefined, and why one is: the causes are the core's, their
// words the report layer's (quality_gap_text).
#pragma once

#include "stats/figure.h"

enum class Quality_gap {
  none,                       // defined
  no_unique,                  // no unique reflection to divide by
  no_observation,             // no observation to average
  zero_mean_sigma,            // the mean sigma is 0
  none_repeated,              // no unique reflection measured more than once: no residual
  repeated_sum_not_positive,  // the repeated reflections' intensities do not sum to > 0
  few_cc_half_pairs,          // fewer than cc_half_minimum_pairs pairs of half-set means
  few_half_set_pairs,         // fewer than 2 pairs of half-set means: no correlation
  constant_half_sets,         // the half-set means do not vary: no correlation
  no_merged_sigma,            // no merged reflection with a positive sigma
  no_possible,                // no possible reflection to divide by
  overlap_groups,             // overlap groups have no completeness
  no_cell,                    // no cell: no possible reflections
  no_reflection,              // no reflection (observed, or resolution shell)
  no_acentric,                // no acentric reflection possible: no Friedel pair
};

using Quality_figure = Basic_figure<Quality_gap>;
