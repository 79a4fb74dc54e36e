// What to make of intensity statistics that say twinned where the cell gives no merohedral law:
// a non-merohedral twin, or a symmetry element that the crystal lacks (a centrosymmetric group
// whose reflections are acentric after all); and the lattice twofolds beyond the point group
// that a twin by reticular pseudo-merohedry could use.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "crystal/reflection_symmetry.h"
#include "crystal/unit_cell.h"
#include "symmetry/space_group.h"
#include "twin/twinning_tests.h"

// Lattice twofolds beyond --max-obliquity are searched up to this (the largest --max-obliquity
// takes) as candidates.
inline constexpr double candidate_max_obliquity = 10.0;

struct Candidate_twofold {
  std::array<int32_t, 3> axis{};  // [u v w] in the direct cell as given
  double obliquity_degrees = 0.0;
  Real_matrix law{};  // index matrix, row by row (h' = M h)
  bool integral = false;
};

// The lattice twofolds up to max_obliquity that are no operation of the point group, by
// obliquity.
std::vector<Candidate_twofold> lattice_twofolds_beyond(const Unit_cell& cell, char centring,
                                                       const Reflection_symmetry& symmetry,
                                                       double max_obliquity);

struct Twin_reading {
  // The statistics say twinned and the cell gives no law (none, or the twofolds within the
  // maximum obliquity form no group).
  bool applies = false;
  bool no_group = false;  // the twofolds within --max-obliquity form no group
  bool centric = false;   // the verdict rests on centric reflections
  double mean_abs_l = 0.0;
  // Centrosymmetric symmetry: the point groups (1 to 37) of the same Laue class without the
  // inversion, and with a space group the space groups they leave (Hermann-Mauguin).
  std::vector<int32_t> point_groups_without_inversion;
  std::vector<std::string> space_groups_without_inversion;
  // Candidates: within --max-obliquity where they form no group, else beyond it up to
  // candidate_max_obliquity.
  std::vector<Candidate_twofold> twofolds;
  double twofold_limit = 0.0;
};

Twin_reading read_twin(const Twinning_tests& tests, const Reflection_symmetry& symmetry,
                       const std::optional<Space_group>& space_group,
                       const std::optional<Unit_cell>& cell, char centring, double max_obliquity);
