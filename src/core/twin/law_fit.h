// Twin laws from overlap groups: the least-squares 3x3 matrix that maps the reference
// component's indices to another component's, each group free to take a symmetry-equivalent
// setting, and the check of a given law against the groups.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "symmetry/point_group_table.h"

using Real_law = std::array<double, 9>;  // row by row, as typed at A
using Integer_law = std::array<int32_t, 9>;
using Hkl = std::array<int32_t, 3>;

// One overlap group that holds a line of the reference component and a line of another:
// both index triples and the file line numbers (1-based) of the two lines.
struct Index_pair {
  Hkl reference;
  Hkl indices;
  int64_t reference_line = 0;
  int64_t line = 0;
};

// A group that a law does not reproduce, with what the law gives for it (rounded per index).
struct Unreproduced_group {
  std::size_t pair = 0;  // position in the pairs
  Hkl law_gives;
};

struct Law_check {
  std::size_t groups = 0;
  std::size_t reproduced = 0;
  std::size_t other_setting = 0;  // reproduced only by an equivalent other than the written one
  std::vector<Unreproduced_group> unreproduced;  // all of them, in file order
};

// How the single reflections of the reference component bear on a law of simple fractions.
// A single that the simple law maps exactly onto integer indices would overlap a spot of the
// other component; where the fitted law maps it farther from those indices than any group it
// reproduces lies from its image, the fitted law explains why it stands alone and the simple
// law predicts an overlap that the file does not have.
struct Singles_check {
  std::size_t singles = 0;       // single reflections of the reference component
  std::size_t on_integers = 0;   // those the simple law maps exactly onto integer indices
  std::size_t contradicting = 0;  // of those, the ones the fitted law maps farther away
  double group_distance = 0.0;   // largest index difference of a group the fitted law reproduces
  bool contradicts = false;      // contradicting singles are more than 1 % of the singles
};

struct Simple_law {
  Real_law law{};
  Law_check check;
  Singles_check singles;
};

struct Law_fit {
  bool fitted = false;
  std::string refusal;  // why no law was fitted
  Real_law law{};       // the law shown: of simple fractions where one won, else as fitted
  double determinant = 0.0;
  double rms_residual = 0.0;  // root mean square of the index differences y - M x, groups used
  bool integral = false;      // every element within 0.01 of an integer
  Integer_law integer_law{};
  std::size_t groups_used = 0;  // groups the final law reproduces, which it was fitted to
  Law_check check;              // of the integer form when integral, else of law
  // The law as fitted, and its check; law is the same unless simplified.
  Real_law fitted_law{};
  Law_check fitted_check;
  bool simplified = false;  // law is a law of simple fractions near the fitted one
  Singles_check singles;    // of the simple law shown, when simplified
  // The simplest law of simple fractions that reproduces nearly every group the fitted law
  // reproduces but that the single reflections contradict; it lost to the fitted law.
  bool simple_refused = false;
  Simple_law refused;
};

// Whether the triples span three dimensions (exact, in integer arithmetic).
bool spans_three_dimensions(std::span<const Index_pair> pairs, bool use_indices = false);

// Fits the law of the pairs; settings are the equivalence operations a group may apply to
// the component's indices (identity first; the point group's list). The single reflections of
// the reference component decide between the fitted law and a law of simple fractions.
Law_fit fit_twin_law(std::span<const Index_pair> pairs, std::span<const Index_operation> settings,
                     std::span<const Hkl> reference_singles = {});

// How many pairs the law reproduces: some equivalent of the component's indices equals the
// law applied to the reference indices, rounded per index. Where the product lies within the
// uncertainty of a law written to 4 decimals of a half, either neighbour counts.
Law_check check_twin_law(const Real_law& law, std::span<const Index_pair> pairs,
                         std::span<const Index_operation> settings);

// The determinant of a law.
double law_determinant(const Real_law& law);
