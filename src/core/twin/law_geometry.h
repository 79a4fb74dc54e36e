// The geometry of a twin law as a 3x3 matrix.
#pragma once

#include <span>

#include "symmetry/point_group_table.h"

// The determinant of a law.
double law_determinant(const Real_matrix& law);

// Whether a law is an operation of the point group (settings: its list): such a law maps every
// reflection onto an equivalent and merges; it is no twin law there.
bool is_point_group_operation(const Real_matrix& law, std::span<const Index_matrix> settings);

// How far a law is from a twofold: the largest element of |M M - I|.
double twofold_distance(const Real_matrix& law);
// The largest element difference between a law and the nearest of other's settings (other
// followed by an equivalence operation).
double law_distance(const Real_matrix& law, const Real_matrix& other,
                    std::span<const Index_matrix> settings);
