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

// The twinned crystal of tools/twinned_model.h's generator (a random structure in a space group
// of the Laue class, Fc^2 by gemmi's structure factors) for a cell, a Laue class (2, 5 or 8), a
// law with its fraction and further elements, with the twin's spot counted within 0.015
// 1/angstrom of the reference's.
Model_data make_model(const Synthetic& s);
