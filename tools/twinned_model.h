// Synthetic model data of twinned crystals with known laws and fractions: a random small
// structure (its Fc^2 by gemmi's structure factors through the program's model CIF reader)
// and observed Fo^2 of a crystal twinned by real, possibly non-integer laws,
//   Fo^2(h) = k [(1 - sum alpha) Fc^2(h) + sum alpha_i Fc^2(h'_i)] + noise,
// h'_i = round(M_i h), counted only where |B(M_i h - h'_i)| <= r (the twin's spot falls on
// the reference's); Fc^2 in the data is that of the untwinned model.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/model_data.h"
#include "twin/intensity_statistics.h"

struct Model_twin_element {
  Real_matrix law{};  // h' = M h, row by row
  double alpha = 0.0;
};

struct Twinned_model_recipe {
  Unit_cell cell;
  std::string space_group = "P -1";       // of the structure; its Laue class is the point group
  int32_t atoms = 16;                     // sites in the asymmetric unit (one S among C, N, O)
  std::vector<Model_twin_element> twins;  // none: an untwinned crystal
  double overlap_radius = 0.02;           // r in 1/angstrom
  double d_min = 0.8;                     // angstrom
  // sigma = noise (Fo^2 + <Fo^2> / 3), Fo^2 drawn about its value with that sigma; 0: exact
  double noise = 0.03;
  double mean_intensity = 500.0;  // the mean Fo^2 the scale k is chosen for
  uint64_t seed = 1;
};

struct Twinned_model {
  // One row per unique reflection (the Laue class's asymmetric unit out to d_min), Fo^2
  // twinned with noise, Fc^2 of the untwinned model on its absolute scale.
  Model_data data;
  double scale = 0.0;      // k
  std::string model_cif;   // the random structure as a model CIF
  int32_t overlapped = 0;  // rows with a twin contribution
  std::string error;       // empty on success
  bool ok() const { return error.empty(); }
};

// The same recipe gives the same data on the same machine (splitmix64 seeded by the recipe).
Twinned_model make_twinned_model(const Twinned_model_recipe& recipe);

// The observations of the data as HKLF 4 lines (with tools/twinned_data.h's hklf4_text).
std::vector<Measured_reflection> model_observations(const Model_data& data);

// The law of a rotation by angle_degrees about a lattice direction: the direct axis [uvw]
// (reciprocal false) or the reciprocal one (uvw)* (reciprocal true), as it acts on the
// indices, M = B^-1 R B with B the reciprocal basis in Cartesian coordinates. Integer only
// where the lattice has that symmetry.
Real_matrix rotation_law(const Unit_cell& cell, const std::array<double, 3>& direction,
                         bool reciprocal, double angle_degrees);

// The recipes of the tests by name (monoclinic, triclinic, pseudo-tetragonal twins, an
// untwinned crystal); false for an unknown name.
std::vector<std::string> model_recipe_names();
bool named_model_recipe(const std::string& name, Twinned_model_recipe& recipe);
