// Laws of simple fractions beside the fitted twin law: what the single reflections of the
// reference component say of them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "symmetry/point_group_table.h"

#include "twin/law_check.h"

// How the single reflections of the reference component bear on a law of simple fractions.
// A single that the simple law maps exactly onto integer indices would overlap a spot of the
// other component; where the fitted law maps it farther from those indices than any group it
// reproduces lies from its image, the fitted law explains why it stands alone and the simple
// law predicts an overlap that the file does not have.
struct Singles_check {
  std::size_t singles = 0;        // single reflections of the reference component
  std::size_t on_integers = 0;    // those the simple law maps exactly onto integer indices
  std::size_t contradicting = 0;  // of those, the ones the fitted law maps farther away
  double group_distance = 0.0;    // largest index difference of a group the fitted law reproduces
  bool contradicts = false;       // contradicting singles are more than 1 % of the singles
};

struct Simple_law {
  Real_matrix law{};
  Law_check check;
  Singles_check singles;
};

// What the single reflections of the reference component say of a law beside the fitted one
// (group_distance: the fitted law's, see Law_fit); the fitted law's image may take any setting.
Singles_check check_singles(const Real_matrix& law, const Real_matrix& fitted,
                            std::span<const Miller_indices> reference_singles,
                            double group_distance, std::span<const Index_matrix> settings);
