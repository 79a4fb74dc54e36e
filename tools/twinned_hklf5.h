// Synthetic HKLF 5 data of a twinned crystal with known laws and volume fractions: the spots
// of every domain within a resolution sphere, overlap groups where a spot of the reference
// domain and one of another domain lie within a given reciprocal distance, and single
// reflections everywhere else. Used by tools/make_twinned_hklf5.cpp, by the tests and by the
// benchmark.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "crystal/unit_cell.h"
#include "symmetry/miller_indices.h"

using Synthetic_law = Real_matrix;  // row by row: reference indices to component n

struct Synthetic_twin {
  Unit_cell cell{10.0, 10.0, 10.0, 90.0, 90.0, 90.0};
  // The point group (1 to 37) whose equivalent reflections have equal intensities.
  int32_t point_group = 2;
  std::vector<Synthetic_law> laws;  // components 2, 3, ...
  std::vector<double> fractions;    // k1, k2, ...: the volume fractions, summing to 1
  double d_min = 1.0;               // resolution limit in angstrom
  // A spot of component n overlaps the reference spot h when the law's image of h lies within
  // this reciprocal distance (1/angstrom) of the spot's indices. 0 takes exact coincidences
  // only (a merohedral twin).
  double overlap = 0.0;
  // The share of overlap groups whose component-n line is written with one index off by 1
  // (a misindexed line).
  double misindexed = 0.0;
  // Relative noise of the intensities (a normal deviate times this times the intensity, plus
  // counting noise); the sigmas are written to match.
  double noise = 0.02;
  // Sigmas written too small: the intensities scatter by error_k sqrt(sigma^2 + (error_g I)^2),
  // sigma the value written (1 and 0: as written).
  double error_k = 1.0;
  double error_g = 0.0;
  // The share of observations (a single or a whole group) shifted by 10 of those standard
  // deviations, up or down at random.
  double shifted = 0.0;
  int64_t max_lines = 0;  // 0: every spot; else the file stops before this many lines
  uint64_t seed = 1;
};

struct Synthetic_data {
  std::string text;  // the HKLF 5 file, closed by a line of zeros
  int64_t lines = 0;
  int64_t groups = 0;
  int64_t misindexed_groups = 0;
  std::vector<int64_t> singles;        // per component, 1 first
  std::vector<int64_t> shifted_lines;  // the first line (1 = the file's first) of each shifted
};

Synthetic_data make_twinned_hklf5(const Synthetic_twin& twin);

// The index form (reference indices to twin indices) of the exact twofold rotation about the
// direct-lattice row [u v w] of the cell: 2 (G u) u^T / (u^T G u) - I, G the direct metric.
Synthetic_law twofold_about_direct_row(const Unit_cell& cell, const std::array<double, 3>& uvw);

// The cell of the real triclinic twin in the shared data, and the non-merohedral law of its
// twin: the twofold about the direct c axis, whose k row holds -0.2181 l.
Unit_cell triclinic_test_cell();
