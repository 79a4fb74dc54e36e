// Direct and reciprocal metric of a unit cell; the reciprocal one is the inverse of the direct
// one, formed from its cofactors.
#include "crystal/unit_cell.h"
#include "text/number_text.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

namespace {

double cosine_of_degrees(double angle) {
  // Exact zeros for right angles, so that orthogonal cells have no off-diagonal noise.
  if (angle == 90.0) return 0.0;
  return std::cos(angle * std::numbers::pi / 180.0);
}

// 1 - cos^2 alpha - cos^2 beta - cos^2 gamma + 2 cos alpha cos beta cos gamma: V^2/(abc)^2.
double volume_factor(double ca, double cb, double cg) {
  return 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg;
}

}  // namespace

double Reciprocal_metric::one_over_d_squared(Miller_indices hkl) const {
  const double x = hkl.h, y = hkl.k, z = hkl.l;
  return g11 * x * x + g22 * y * y + g33 * z * z + 2.0 * (g12 * x * y + g13 * x * z + g23 * y * z);
}

double cell_volume(const Unit_cell& cell) {
  const double factor = volume_factor(cosine_of_degrees(cell.alpha), cosine_of_degrees(cell.beta),
                                      cosine_of_degrees(cell.gamma));
  if (!(factor > 0.0)) return 0.0;
  return cell.a * cell.b * cell.c * std::sqrt(factor);
}

Metric_result reciprocal_metric(const Unit_cell& cell) {
  Metric_result result;
  const double lengths[] = {cell.a, cell.b, cell.c};
  const char* length_names[] = {"a", "b", "c"};
  for (int i = 0; i < 3; ++i) {
    if (!(lengths[i] > 0.0) || !std::isfinite(lengths[i])) {
      result.error = "cell length " + std::string(length_names[i]) + " = " +
                     general_text(lengths[i]) + " is not a positive number of angstrom";
      return result;
    }
  }
  const double angles[] = {cell.alpha, cell.beta, cell.gamma};
  const char* angle_names[] = {"alpha", "beta", "gamma"};
  for (int i = 0; i < 3; ++i) {
    if (!(angles[i] > 0.0 && angles[i] < 180.0)) {
      result.error = "cell angle " + std::string(angle_names[i]) + " = " + general_text(angles[i]) +
                     " is not between 0 and 180 degrees";
      return result;
    }
  }
  const double ca = cosine_of_degrees(cell.alpha);
  const double cb = cosine_of_degrees(cell.beta);
  const double cg = cosine_of_degrees(cell.gamma);
  // Each angle must be smaller than the sum of the other two and the three together smaller
  // than 360 degrees; then and only then is the volume factor positive and the metric
  // positive-definite. A factor near rounding noise is a flat cell too.
  const double factor = volume_factor(ca, cb, cg);
  if (!(factor > 1e-12)) {
    result.error = "the cell angles " + general_text(cell.alpha) + " " + general_text(cell.beta) +
                   " " + general_text(cell.gamma) +
                   " enclose no volume (the metric tensor is not positive-definite)";
    return result;
  }
  // Direct metric G and its inverse by cofactors: G* = adj(G) / det(G).
  const double a = cell.a, b = cell.b, c = cell.c;
  const double g11 = a * a, g22 = b * b, g33 = c * c;
  const double g12 = a * b * cg, g13 = a * c * cb, g23 = b * c * ca;
  const double determinant = g11 * g22 * g33 * factor;
  Reciprocal_metric& m = result.metric;
  m.g11 = (g22 * g33 - g23 * g23) / determinant;
  m.g22 = (g11 * g33 - g13 * g13) / determinant;
  m.g33 = (g11 * g22 - g12 * g12) / determinant;
  m.g12 = (g13 * g23 - g12 * g33) / determinant;
  m.g13 = (g12 * g23 - g13 * g22) / determinant;
  m.g23 = (g12 * g13 - g11 * g23) / determinant;
  // Lengths far from any crystal (1e-200, 1e70 angstrom) overflow or underflow the metric in
  // 64-bit arithmetic, and every d-spacing would be 0, infinite or not a number. The diagonal
  // must be a normal positive number, and small enough that 1/d^2 of any 32-bit indices,
  // at most 9 * 2^62 times the largest element, stays finite.
  const double elements[] = {m.g11, m.g22, m.g33, m.g12, m.g13, m.g23};
  bool finite = std::isfinite(determinant) && determinant > 0.0;
  for (const double element : elements) finite = finite && std::isfinite(element);
  constexpr double largest_element = std::numeric_limits<double>::max() / 4.2e19;
  for (const double diagonal : {m.g11, m.g22, m.g33}) {
    finite =
        finite && diagonal >= std::numeric_limits<double>::min() && diagonal <= largest_element;
  }
  if (!finite) {
    result.error = "the cell " + general_text(cell.a) + " " + general_text(cell.b) + " " +
                   general_text(cell.c) +
                   " gives d-spacings that are not finite numbers (lengths too small or too "
                   "large for the reciprocal metric)";
    result.metric = Reciprocal_metric{};
  }
  return result;
}
