// What the intensity statistics allow one to say about twinning, and what they do not: the
// verdict, the class of reflections it rests on, and, where the statistics cannot tell, the
// cause (too few pairs, data too weak, a figure beyond the untwinned value and what usually
// puts it there).
#pragma once

#include <cstddef>

#include "twin/twin_figure.h"

enum class Twin_verdict { untwinned, twinned, undecided };

// Why the statistics cannot tell; none where they do.
enum class Undecided_cause {
  none,
  few_pairs,          // fewer L-test pairs than min_verdict_pairs
  weak_data,          // the reflections used have a mean I/sigma below weak_data_i_over_sigma
  beyond_untwinned,   // <|L|> or <I^2>/<I>^2 lies beyond the untwinned value
  small_twin_hidden,  // untwinned figures, but too noisy to exclude a small twin fraction
  tests_disagree,     // the L-test and the second moment point different ways
  between,            // <|L|> lies between the untwinned and the twinned cut
};

// The cut-offs of the verdict. Positions run from the untwinned value (0) to the perfect-twin
// value (1) of each figure (Padilla & Yeates 2003 for <|L|>; Stanley 1972 and Yeates 1997 for
// the second moment).
inline constexpr double twinned_l_position = 0.4;         // <|L|> this far towards the twin
inline constexpr double twinned_moment_position = 0.2;    // and the moment at least this far
inline constexpr double untwinned_l_position = 0.25;      // <|L|> below this
inline constexpr double untwinned_moment_position = 0.5;  // and the moment below this
// Below this mean I/sigma of the merged reflections, measurement errors dominate the
// intensity ratios: noise spreads L and E^2 as an untwinned crystal does, so that neither
// "untwinned" nor the size of a twin fraction can be read (the distributions of L and E^2 the
// tests compare with are those of error-free intensities).
inline constexpr double weak_data_i_over_sigma = 3.0;
// "Untwinned" needs at least this mean I/sigma of the reflections used: below it noise raises <|L|>
// by 0.01 to 0.03 towards the untwinned value, as much as a twin fraction of 0.1 to 0.2 lowers it
// (measured on simulated twins, tests/core/twin/twin_call_test.cpp).
inline constexpr double untwinned_min_i_over_sigma = 10.0;
// <|L|> beyond the untwinned value by more than this (or by four standard errors of the mean
// of that many pairs, whichever is larger) is not an untwinned crystal: noise or anisotropy.
inline constexpr double l_beyond_margin = 0.02;
// <I^2>/<I>^2 above this multiple of the untwinned value: pseudo-translation, anisotropy or
// noise, not an untwinned crystal.
inline constexpr double moment_beyond_factor = 1.25;

struct Twin_call {
  Twin_verdict verdict = Twin_verdict::undecided;
  Undecided_cause cause = Undecided_cause::none;
  bool centric = false;   // the class the call rests on (the one with more pairs)
  std::size_t pairs = 0;  // its L-test pairs
  Twin_figure mean_abs_l = Twin_figure::undefined(Figure_gap::no_pairs);
  Twin_figure second_moment = Twin_figure::undefined(Figure_gap::few_reflections);
  double l_position = 0.0;  // where <|L|> lies: 0 untwinned, 1 perfect twin
  // Where the moment lies, as l_position; undefined with the moment.
  Twin_figure moment_position = Twin_figure::undefined(Figure_gap::few_reflections);
  double mean_i_over_sigma = 0.0;       // of all merged reflections
  double used_mean_i_over_sigma = 0.0;  // of those the tests used
  // Beyond the untwinned value (below position 0 by more than the margins above).
  bool l_beyond = false, moment_beyond = false;
  // Where the data are weak: <|L|> of the strong pairs reaches the twinned cut all the same.
  bool twinning_suggested = false;
  // The likely causes of a figure beyond the untwinned value: noise (weak data), anisotropy
  // (spreads both <|L|> and the moment), pseudo-translation (raises the moment, which compares
  // reflections of all parity classes, but not <|L|>, whose pairs differ by even indices).
  bool noise = false, anisotropy = false, pseudo_translation = false;
};

struct Intensity_tests;
// The call on the figures of the tests.
Twin_call call_twinning(const Intensity_tests& tests);
