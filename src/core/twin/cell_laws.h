// Twin laws from the unit cell: the lattice's twofold axes within a maximum obliquity (Le Page
// 1982), the rotation group they generate, and the laws as double-coset representatives of the
// crystal's Laue class in it; for each law the twin fraction estimated from pairs of twin-
// related reflections both measured (the H-test of Yeates 1997 and the Britton plot).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "crystal/unit_cell.h"
#include "twin/intensity_statistics.h"

inline constexpr double default_max_obliquity = 3.0;  // degrees

struct Cell_law {
  // The index matrix M, row by row: (h k l) of the twin domain = M (h k l) of the reference,
  // as the A command and edit --add-twin take it. Whole numbers except for some laws of a
  // centred lattice, which give fractions on absent reflections.
  Real_matrix law{};
  bool integral = false;
  Index_matrix integer_law{};     // valid when integral
  std::array<int32_t, 3> axis{};  // the rotation axis [u v w] in the direct cell
  int32_t angle_degrees = 180;    // 180, 120, 90 or 60
  // The obliquity (degrees): for a twofold, the angle between its direct-lattice axis and the
  // normal of its reciprocal-lattice plane (Le Page); for another rotation the largest
  // obliquity among the twofolds needed to build it.
  double obliquity_degrees = 0.0;
  // Merohedral: the law preserves every metric the point group allows (it belongs to the
  // holohedry of the crystal system). Pseudo-merohedral: it fits this cell's metric only.
  bool merohedral = false;
};

struct Cell_laws {
  std::vector<Cell_law> laws;         // by obliquity, then twofolds first
  std::size_t lattice_rotations = 0;  // order of the lattice's rotation group found
  std::size_t twofolds = 0;           // lattice twofolds within the maximum obliquity
  std::string error;                  // why there are no laws (empty when the search ran)
  bool ok() const { return error.empty(); }
};

// A lattice direction with its common factor taken out and its first non-zero index made
// positive ([0 0 1] for the zero vector).
std::array<int32_t, 3> primitive_direction(std::array<int64_t, 3> u);

// The lattice's twofolds within max_obliquity degrees, in the cell as given (centring letter P,
// A, B, C, I, F or R): each as its index matrix (h' = M h, row by row; fractions for some
// twofolds of a centred lattice) with its obliquity, by obliquity.
struct Lattice_twofold {
  Real_matrix law{};
  double obliquity_degrees = 0.0;
};
std::vector<Lattice_twofold> lattice_twofolds(const Unit_cell& cell, char centring,
                                              double max_obliquity_degrees);

// The laws of a cell (centring letter P, A, B, C, I, F or R) for a crystal of the given
// symmetry, up to max_obliquity degrees. An operation of the point group is never a law.
Cell_laws find_cell_laws(const Unit_cell& cell, char centring, const Reflection_symmetry& symmetry,
                         double max_obliquity_degrees);

// The twin fraction estimated from the reflections h and Th both measured (and both above
// zero), acentric or centric pairs, whichever there are more of.
struct Law_fraction {
  bool centric = false;   // which form of the tests was used
  std::size_t pairs = 0;  // pairs (h, Th) of that class, both intensities above zero
  Twin_figure mean_h = Twin_figure::undefined(Figure_gap::few_law_pairs);
  Twin_figure h_alpha = Twin_figure::undefined(Figure_gap::few_law_pairs);        // H-test
  Twin_figure britton_alpha = Twin_figure::undefined(Figure_gap::few_law_pairs);  // Britton plot
  // The cumulative distribution of |H| fitted by N(|H|) = |H|/(1 - 2 alpha) (Yeates 1997),
  // acentric pairs only.
  Twin_figure cumulative_alpha = Twin_figure::undefined(Figure_gap::few_law_pairs);
};

// Estimates of one law further apart than this disagree: the pairs do not follow one twin of
// two domains (another law at work, or a symmetry that is not the crystal's).
inline constexpr double fraction_disagreement = 0.1;
// The largest difference between the estimates a law has (0 with fewer than two).
double estimate_spread(const Law_fraction& fraction);

// Fewer pairs than this give no estimate.
inline constexpr std::size_t min_fraction_pairs = 20;

// The estimates for one law on merged data, over reflections with d >= d_min (0: all).
Law_fraction estimate_law_fraction(const Merged_data& data, const Cell_law& law, double d_min);
