// Synthetic twinned data with known laws and fractions: Wilson intensities (acentric or
// centric as the point group makes each reflection) of an imagined structure, summed over
// twin domains related by index laws, with counting noise, as merged-free HKLF 4 lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "crystal/unit_cell.h"
#include "twin/intensity_statistics.h"

struct Twin_domain {
  Index_matrix law;  // (h k l) of this domain = law (h k l) of the first domain
  double fraction;
};

struct Twinned_data_recipe {
  Unit_cell cell;
  int32_t point_group = 1;           // the crystal's point group (1 to 37)
  std::vector<Twin_domain> domains;  // the domains besides the first; it has the rest
  double d_min = 0.8;                // angstrom
  double mean_intensity = 1000.0;    // <I> at 1/d^2 = 0
  double b_factor = 2.0;             // fall-off exp(-B s / 2), s = 1/d^2
  // The standard uncertainties are sqrt(I/2 + 4) times this, and the noise drawn to match:
  // above 1 for weak, noise-dominated data.
  double sigma_scale = 1.0;
  uint64_t seed = 1;
};

// Every reflection within d_min (the whole sphere, so that equivalents are measured more than
// once), in the order of the indices; the same recipe gives the same lines.
std::vector<Measured_reflection> make_twinned_data(const Twinned_data_recipe& recipe);

// The lines as an HKLF 4 file (3I4, 2F8.2, I4 with batch number 1, as scaling programs write)
// with its closing line.
std::string hklf4_text(const std::vector<Measured_reflection>& observations);

// The recipes of the tests and the benchmark by name; false for an unknown name.
std::vector<std::string> recipe_names();
bool named_recipe(const std::string& name, Twinned_data_recipe& recipe);
