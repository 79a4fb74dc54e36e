// Twin laws from overlap groups: the least-squares 3x3 matrix that maps the reference
// component's indices to another component's, each group free to take a symmetry-equivalent
// setting. The check of a given law is in law_check.h, the laws of simple fractions in
// simple_laws.h, the matrix geometry in law_geometry.h.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "symmetry/point_group_table.h"
#include "twin/law_check.h"
#include "twin/law_geometry.h"
#include "twin/simple_laws.h"

struct Law_fit {
  bool fitted = false;
  std::string refusal;  // why no law was fitted
  Real_matrix law{};    // the law shown: of simple fractions where one won, else as fitted
  double determinant = 0.0;
  double rms_residual = 0.0;  // root mean square of the index differences y - M x, groups used
  bool integral = false;      // every element within 0.01 of an integer
  Index_matrix integer_law{};
  std::size_t groups_used = 0;     // groups the final law reproduces, which it was fitted to
  std::size_t groups_sampled = 0;  // 0: fitted on every group; else on this many, evenly spread
  Law_check check;                 // of the integer form when integral, else of law
  // The law as fitted, and its check; law is the same unless simplified.
  Real_matrix fitted_law{};
  Law_check fitted_check;
  double group_distance = 0.0;  // largest index difference of a group fitted_law reproduces
  bool simplified = false;      // law is a law of simple fractions near the fitted one
  Singles_check singles;        // of the simple law shown, when simplified
  // The simplest law of simple fractions that reproduces nearly every group the fitted law
  // reproduces but that the single reflections contradict; it lost to the fitted law.
  bool simple_refused = false;
  Simple_law refused;
};

// Whether the reference triples span three dimensions (exact, in integer arithmetic).
bool spans_three_dimensions(std::span<const Index_pair> pairs);

// A law is fitted on at most this many groups, evenly spread through the file, and checked
// against all of them.
constexpr std::size_t fit_sample_size = 8192;

// Fits the law of the pairs; settings are the equivalence operations a group may apply to
// the component's indices (identity first; the point group's list). The single reflections of
// the reference component decide between the fitted law and a law of simple fractions.
Law_fit fit_twin_law(std::span<const Index_pair> pairs, std::span<const Index_matrix> settings,
                     std::span<const Miller_indices> reference_singles = {});
