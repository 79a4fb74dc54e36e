// The unit cell of a crystal and the reciprocal metric that gives the d-spacing of a
// reflection from its Miller indices.
#pragma once

#include <cstdint>
#include <string>

#include "symmetry/miller_indices.h"

// Lengths in angstrom, angles in degrees.
struct Unit_cell {
  double a = 0.0;
  double b = 0.0;
  double c = 0.0;
  double alpha = 0.0;
  double beta = 0.0;
  double gamma = 0.0;
};

// The reciprocal metric tensor G* = G^-1 (symmetric, in 1/angstrom^2), so that
// 1/d^2 = h^T G* h.
struct Reciprocal_metric {
  double g11 = 0.0, g22 = 0.0, g33 = 0.0;
  double g12 = 0.0, g13 = 0.0, g23 = 0.0;

  double one_over_d_squared(Miller_indices hkl) const;
};

// The reciprocal metric of a cell, or the reason the cell is no cell: a length that is not
// positive, an angle outside 0 to 180 degrees, or angles that close no parallelepiped (the
// direct metric is not positive-definite).
struct Metric_result {
  Reciprocal_metric metric;
  std::string error;  // empty when the cell is sound
  bool ok() const { return error.empty(); }
};
Metric_result reciprocal_metric(const Unit_cell& cell);

// The cell volume in angstrom^3 (0 for a cell that is not positive-definite).
double cell_volume(const Unit_cell& cell);
