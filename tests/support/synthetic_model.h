// A twinned crystal made from a random model, for the tests of the twin-law search.
#pragma once

#include <cstdint>
#include <vector>

#include "model/model_data.h"

struct Twin_element {
  Real_matrix law{};
  double alpha = 0.0;
};

struct Synthetic {
  Unit_cell cell;
  int32_t point_group = 1;
  Real_matrix law{};  // the first twin element
  double alpha = 0.0;
  uint32_t seed = 1;
  std::vector<Twin_element> more = {};  // further elements
};

// A twinned crystal made from a model: Fc^2 of every unique reflection to 0.8 angstrom drawn
// from Wilson's acentric distribution, Fo^2 = k [(1 - alpha) Fc^2(h) + alpha Fc^2(M h)] where
// M h lies within 0.015 1/angstrom of a lattice point (the twin's spot then lies on the
// reference's), else k (1 - alpha) Fc^2(h), with 3 % noise.
Model_data make_model(const Synthetic& s);
