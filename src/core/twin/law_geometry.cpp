// The geometry of a twin law as a matrix: its determinant, how far it is from a twofold, from
// another law in any setting, and from the operations of the point group.
#include "twin/law_geometry.h"

#include <algorithm>
#include <cmath>

double law_determinant(const Real_matrix& m) {
  return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) -
         m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
         m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}

bool is_point_group_operation(const Real_matrix& law, std::span<const Index_matrix> settings) {
  for (const Index_matrix& s : settings) {
    bool same = true;
    for (std::size_t e = 0; e < 9 && same; ++e) {
      same = std::fabs(law[e] - static_cast<double>(s[e])) <= 0.01;
    }
    if (same) return true;
  }
  return false;
}

double twofold_distance(const Real_matrix& m) {
  double largest = 0.0;
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t c = 0; c < 3; ++c) {
      const double e =
          m(r, 0) * m(0, c) + m(r, 1) * m(1, c) + m(r, 2) * m(2, c) - (r == c ? 1.0 : 0.0);
      largest = std::max(largest, std::fabs(e));
    }
  }
  return largest;
}

double law_distance(const Real_matrix& law, const Real_matrix& other,
                    std::span<const Index_matrix> settings) {
  double nearest = 0.0;
  bool first = true;
  for (const Index_matrix& s : settings) {
    double largest = 0.0;
    for (std::size_t r = 0; r < 3; ++r) {
      for (std::size_t c = 0; c < 3; ++c) {
        const double e = s(r, 0) * other(0, c) + s(r, 1) * other(1, c) + s(r, 2) * other(2, c);
        largest = std::max(largest, std::fabs(law(r, c) - e));
      }
    }
    if (first || largest < nearest) nearest = largest;
    first = false;
  }
  return nearest;
}
