// The twin-law search against a model. The rotation search on the worst-fitting reflections
// follows the idea of Cooper, Gould, Parsons & Watkin (2002), J. Appl. Cryst. 35, 168-174:
// a twin element that superposes a spot of the second domain on a reflection of the first
// raises its observed intensity above the model's, so the reflections with the largest
// (Fo^2 - k Fc^2)/sigma should lie, after the law, close to lattice points. The fraction is
// fitted by linear least squares as in the refinement of a twinned structure (Jameson 1982,
// Acta Cryst. A38, 817-820; Pratt, Coyle & Ibers 1971, J. Chem. Soc. A, 2146-2151), and its
// significance judged by Hamilton's R-ratio test (Hamilton 1965, Acta Cryst. 18, 502-510).
// The lattice twofolds and their obliquity are those of Le Page (1982), J. Appl. Cryst. 15,
// 255-259, from gemmi's table.
#include "twin/model_search.h"

#include <gemmi/math.hpp>
#include <gemmi/unitcell.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <numeric>
#include <unordered_map>

#include "symmetry/canonical.h"
#include "symmetry/index_key.h"
#include "symmetry/point_group_table.h"
#include "twin/cell_laws.h"

namespace {

using gemmi::Mat33;
using gemmi::Vec3;

constexpr double degrees = 180.0 / std::numbers::pi;

Mat33 mat_of(const Real_matrix& m) {
  return Mat33(m(0, 0), m(0, 1), m(0, 2), m(1, 0), m(1, 1), m(1, 2), m(2, 0), m(2, 1), m(2, 2));
}

Real_matrix real_of(const Mat33& m) {
  return {m.a[0][0], m.a[0][1], m.a[0][2], m.a[1][0], m.a[1][1],
          m.a[1][2], m.a[2][0], m.a[2][1], m.a[2][2]};
}

Real_matrix real_of(const Index_matrix& m) {
  Real_matrix r{};
  for (std::size_t i = 0; i < 9; ++i) r[i] = m[i];
  return r;
}

double max_difference(const Real_matrix& a, const Real_matrix& b) {
  double d = 0.0;
  for (std::size_t i = 0; i < 9; ++i) d = std::max(d, std::fabs(a[i] - b[i]));
  return d;
}

Real_matrix product(const Real_matrix& a, const Real_matrix& b) {
  Real_matrix r{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j)
      r(i, j) = a(i, 0) * b(0, j) + a(i, 1) * b(1, j) + a(i, 2) * b(2, j);
  return r;
}

// The Laue group's operations on indices: the point group's with the inversion added.
std::vector<Index_matrix> laue_operations(int32_t point_group) {
  std::vector<Index_matrix> ops;
  for (const Index_matrix& m : point_group_operations(point_group)) {
    for (const Index_matrix& x : {m, -m})
      if (std::find(ops.begin(), ops.end(), x) == ops.end()) ops.push_back(x);
  }
  if (ops.empty()) ops = {identity_matrix(), -identity_matrix()};
  return ops;
}

// The cell's bases: B maps indices to Cartesian reciprocal vectors (s = B h), O maps
// fractional coordinates to Cartesian ones; G and G* are the two metrics.
struct Bases {
  Mat33 b, b_inverse, o, f;
  Real_matrix g{}, g_star{};
  explicit Bases(const Unit_cell& cell) {
    const gemmi::UnitCell uc(cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma);
    o = uc.orth.mat;
    f = uc.frac.mat;
    b = f.transpose();
    b_inverse = o.transpose();
    g = real_of(o.transpose().multiply(o));
    g_star = real_of(b.transpose().multiply(b));
  }
  double length_squared(const double* v) const {  // v^T G* v
    double s = 0.0;
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) s += v[i] * g_star(i, j) * v[j];
    return s;
  }
};

Vec3 normalized(const Vec3& v) {
  const double n = v.length();
  return n > 0 ? v / n : v;
}

// Rodrigues' rotation about a unit axis by an angle in radians.
Mat33 rotation_matrix(const Vec3& axis, double angle) {
  const Vec3 n = normalized(axis);
  const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
  return Mat33(t * n.x * n.x + c, t * n.x * n.y - s * n.z, t * n.x * n.z + s * n.y,
               t * n.x * n.y + s * n.z, t * n.y * n.y + c, t * n.y * n.z - s * n.x,
               t * n.x * n.z - s * n.y, t * n.y * n.z + s * n.x, t * n.z * n.z + c);
}

// The law of a Cartesian rotation R of the twin domain against the reference: the twin's
// reciprocal lattice is R B, so a reference spot B h lies on the twin's B^-1 R^T B h.
Real_matrix law_of(const Mat33& rotation, const Bases& bases) {
  return real_of(bases.b_inverse.multiply(rotation.transpose()).multiply(bases.b));
}

// The nearest proper rotation to the Cartesian form of a law (Newton's iteration for the
// orthogonal polar factor); a law with a negative determinant is taken with the inversion,
// which every Laue group holds.
Mat33 rotation_of(const Real_matrix& law, const Bases& bases) {
  Mat33 c = bases.b.multiply(mat_of(law)).multiply(bases.b_inverse).transpose();
  if (c.determinant() < 0) c = c.multiply(Mat33(-1, 0, 0, 0, -1, 0, 0, 0, -1));
  for (int i = 0; i < 30; ++i) {
    const Mat33 inv_t = c.inverse().transpose();
    Mat33 next;
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) next.a[r][k] = 0.5 * (c.a[r][k] + inv_t.a[r][k]);
    c = next;
  }
  return c;
}

// Axis (unit, Cartesian) and angle (radians, 0 to pi) of a rotation.
std::pair<Vec3, double> axis_angle(const Mat33& r) {
  const double trace = r.a[0][0] + r.a[1][1] + r.a[2][2];
  const double angle = std::acos(std::clamp((trace - 1.0) / 2.0, -1.0, 1.0));
  Vec3 axis(r.a[2][1] - r.a[1][2], r.a[0][2] - r.a[2][0], r.a[1][0] - r.a[0][1]);
  if (angle > std::numbers::pi - 1e-3 || axis.length() < 1e-6) {
    // Near 180 degrees: the column of (R + I)/2 of the largest length.
    Vec3 best;
    for (int k = 0; k < 3; ++k) {
      const Vec3 column(r.a[0][k] + (k == 0), r.a[1][k] + (k == 1), r.a[2][k] + (k == 2));
      if (column.length() > best.length()) best = column;
    }
    axis = best;
  }
  return {normalized(axis), angle};
}

std::array<double, 3> largest_one(const Vec3& v) {
  std::array<double, 3> a{v.x, v.y, v.z};
  double big = 0.0;
  for (double e : a)
    if (std::fabs(e) > std::fabs(big)) big = e;
  if (big != 0.0)
    for (double& e : a) e /= big;
  for (double& e : a)
    if (e == 0.0) e = 0.0;  // no negative zero
  return a;
}

Twin_rotation describe(const Mat33& rotation, const Bases& bases) {
  const auto [axis, angle] = axis_angle(rotation);
  Twin_rotation t;
  t.axis_direct = largest_one(bases.f.multiply(axis));
  t.axis_reciprocal = largest_one(bases.b_inverse.multiply(axis));
  t.angle = angle * degrees;
  return t;
}

// Le Page's obliquity of an axis: the angle between the direct row and the reciprocal row
// (indices up to 2) nearest to it.
double obliquity_of(const Vec3& axis, const Bases& bases) {
  double best_direct = -1.0, best_reciprocal = -1.0;
  Vec3 direct, reciprocal;
  for (int u = -2; u <= 2; ++u)
    for (int v = -2; v <= 2; ++v)
      for (int w = -2; w <= 2; ++w) {
        if (u == 0 && v == 0 && w == 0) continue;
        const Vec3 x(u, v, w);
        const Vec3 d = normalized(bases.o.multiply(x));
        const Vec3 r = normalized(bases.b.multiply(x));
        const double cd = std::fabs(d.dot(axis)), cr = std::fabs(r.dot(axis));
        if (cd > best_direct) best_direct = cd, direct = d;
        if (cr > best_reciprocal) best_reciprocal = cr, reciprocal = r;
      }
  return std::acos(std::clamp(std::fabs(direct.dot(reciprocal)), 0.0, 1.0)) * degrees;
}

// --- Reflections by reduced indices ---

// Open addressing: the unique reflections' Fc^2 by the keys of the reduced indices.
class Reflection_table {
 public:
  void build(const std::vector<Miller_indices>& reduced, const std::vector<double>& fc2) {
    std::size_t size = 16;
    while (size < 2 * reduced.size() + 1) size *= 2;
    keys_.assign(size, empty);
    values_.assign(size, -1);
    mask_ = size - 1;
    for (std::size_t i = 0; i < reduced.size(); ++i) {
      if (!has_index_key(reduced[i])) continue;
      const uint64_t key = index_key(reduced[i]);
      std::size_t slot = hash(key);
      while (keys_[slot] != empty && keys_[slot] != key) slot = (slot + 1) & mask_;
      if (keys_[slot] == key) continue;  // an equivalent seen before
      keys_[slot] = key;
      values_[slot] = static_cast<int32_t>(fc2_.size());
      fc2_.push_back(fc2[i]);
    }
  }
  // The unique reflection of reduced indices, or -1.
  int32_t find(Miller_indices reduced) const {
    if (!has_index_key(reduced)) return -1;
    const uint64_t key = index_key(reduced);
    for (std::size_t slot = hash(key);; slot = (slot + 1) & mask_) {
      if (keys_[slot] == key) return values_[slot];
      if (keys_[slot] == empty) return -1;
    }
  }
  // The same, and where the data lack it but the model can compute it, its F^2 from the
  // model, kept apart from the data's reflections (unique() counts only those).
  int32_t find_or_compute(Miller_indices reduced,
                          const std::function<double(Miller_indices)>& compute) const {
    const int32_t found = find(reduced);
    if (found >= 0 || !compute || !has_index_key(reduced)) return found;
    const uint64_t key = index_key(reduced);
    const auto at = computed_.find(key);
    if (at != computed_.end()) return at->second;
    const int32_t added = static_cast<int32_t>(fc2_.size());
    fc2_.push_back(compute(reduced));
    computed_.emplace(key, added);
    return added;
  }
  double fc2(int32_t unique) const { return fc2_[static_cast<std::size_t>(unique)]; }
  std::size_t unique() const { return fc2_.size() - computed_.size(); }

 private:
  static constexpr uint64_t empty = ~uint64_t{0};
  std::size_t hash(uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & mask_;
  }
  std::vector<uint64_t> keys_;
  std::vector<int32_t> values_;
  mutable std::vector<double> fc2_;
  mutable std::unordered_map<uint64_t, int32_t> computed_;
  std::size_t mask_ = 0;
};

struct Context {
  const Model_data& data;
  Bases bases;
  std::vector<Index_matrix> laue;
  Canonical_reduction reduction;
  Reflection_table table;
  std::vector<int32_t> own;                     // each reflection's unique index
  double compute_within = overlap_scan.back();  // distance within which the model is asked
  Context(const Model_data& d, int32_t point_group)
      : data(d), bases(d.cell), laue(laue_operations(point_group)), reduction(laue) {}
  Context(const Context&) = delete;
};

Miller_indices rounded(const double* x) {
  return {static_cast<int32_t>(std::lround(x[0])), static_cast<int32_t>(std::lround(x[1])),
          static_cast<int32_t>(std::lround(x[2]))};
}

// Where a law puts a reflection: the distance (1/angstrom) of M h from the nearest lattice
// point, and that point's unique reflection in the model (-1 when the model lacks it).
struct Partner {
  double distance = 0.0;
  int32_t unique = -1;
};

constexpr double max_index_value = 1 << 19;

Partner partner_of(const Context& c, const Real_matrix& m, Miller_indices h) {
  double x[3];
  for (std::size_t r = 0; r < 3; ++r) x[r] = m(r, 0) * h.h + m(r, 1) * h.k + m(r, 2) * h.l;
  Partner p;
  if (!(std::fabs(x[0]) < max_index_value && std::fabs(x[1]) < max_index_value &&
        std::fabs(x[2]) < max_index_value)) {
    p.distance = std::numeric_limits<double>::infinity();
    return p;
  }
  const Miller_indices n = rounded(x);
  const double d[3] = {x[0] - n.h, x[1] - n.k, x[2] - n.l};
  p.distance = std::sqrt(c.bases.length_squared(d));
  // A partner beyond every overlap radius never enters a fit: the model is not asked for it.
  if (n != Miller_indices{})
    p.unique = p.distance <= c.compute_within
                   ? c.table.find_or_compute(c.reduction.smallest(n), c.data.f_squared_at)
                   : c.table.find(c.reduction.smallest(n));
  return p;
}

std::vector<Partner> partners_of(const Context& c, const Real_matrix& m) {
  std::vector<Partner> partners(c.data.reflections.size());
  for (std::size_t i = 0; i < partners.size(); ++i)
    partners[i] = partner_of(c, m, c.data.reflections[i].hkl);
  return partners;
}

// --- Least squares ---

// Solves the symmetric system a x = b (n up to 4) by Gaussian elimination with pivoting and
// gives the inverse of a; false when singular.
bool solve(std::vector<double> a, std::vector<double> b, std::size_t n, std::vector<double>& x,
           std::vector<double>& inverse) {
  std::vector<double> inv(n * n, 0.0);
  for (std::size_t i = 0; i < n; ++i) inv[i * n + i] = 1.0;
  for (std::size_t col = 0; col < n; ++col) {
    std::size_t pivot = col;
    for (std::size_t r = col + 1; r < n; ++r)
      if (std::fabs(a[r * n + col]) > std::fabs(a[pivot * n + col])) pivot = r;
    if (!(std::fabs(a[pivot * n + col]) > 0.0)) return false;
    if (pivot != col) {
      for (std::size_t k = 0; k < n; ++k) {
        std::swap(a[pivot * n + k], a[col * n + k]);
        std::swap(inv[pivot * n + k], inv[col * n + k]);
      }
      std::swap(b[pivot], b[col]);
    }
    const double d = a[col * n + col];
    for (std::size_t k = 0; k < n; ++k) a[col * n + k] /= d, inv[col * n + k] /= d;
    b[col] /= d;
    for (std::size_t r = 0; r < n; ++r) {
      if (r == col) continue;
      const double f = a[r * n + col];
      if (f == 0.0) continue;
      for (std::size_t k = 0; k < n; ++k)
        a[r * n + k] -= f * a[col * n + k], inv[r * n + k] -= f * inv[col * n + k];
      b[r] -= f * b[col];
    }
  }
  x = b;
  inverse = inv;
  return true;
}

// Fits Fo^2 = sum_c p_c x_c over the reflections that row() admits (it fills x, n values),
// then k = sum p and the fractions p_c / k of the components after the first.
template <class Row>
Fraction_fit fit_rows(const Model_data& data, std::size_t n, Row&& row) {
  Fraction_fit fit;
  fit.parameters = n;
  std::vector<double> a(n * n, 0.0), b(n, 0.0);
  double x[4];
  std::size_t used = 0;
  for (std::size_t i = 0; i < data.reflections.size(); ++i) {
    if (!row(i, x)) continue;
    const Model_reflection& r = data.reflections[i];
    const double w = 1.0 / (r.sigma * r.sigma);
    for (std::size_t p = 0; p < n; ++p) {
      b[p] += w * x[p] * r.fo2;
      for (std::size_t q = 0; q < n; ++q) a[p * n + q] += w * x[p] * x[q];
    }
    ++used;
  }
  fit.used = used;
  std::vector<double> p, inverse;
  if (used <= n || !solve(a, b, n, p, inverse)) return fit;
  double sum_abs = 0.0, sum_fo = 0.0, chi2 = 0.0, sum_wfo = 0.0;
  for (std::size_t i = 0; i < data.reflections.size(); ++i) {
    if (!row(i, x)) continue;
    const Model_reflection& r = data.reflections[i];
    const double w = 1.0 / (r.sigma * r.sigma);
    double calc = 0.0;
    for (std::size_t q = 0; q < n; ++q) calc += p[q] * x[q];
    sum_abs += std::fabs(r.fo2 - calc);
    sum_fo += std::fabs(r.fo2);
    chi2 += w * (r.fo2 - calc) * (r.fo2 - calc);
    sum_wfo += w * r.fo2 * r.fo2;
  }
  const double k = std::accumulate(p.begin(), p.end(), 0.0);
  if (!(k != 0.0) || !(sum_wfo > 0.0)) return fit;
  fit.ok = true;
  fit.scale = k;
  fit.chi2 = chi2;
  fit.r1 = sum_fo > 0 ? sum_abs / sum_fo : 0.0;
  fit.wr2 = std::sqrt(chi2 / sum_wfo);
  const double goodness = chi2 / static_cast<double>(used - n);
  for (std::size_t c = 1; c < n; ++c) {
    const double alpha = p[c] / k;
    fit.fractions.push_back(alpha);
    // d alpha_c / d p_d = (delta_cd - alpha_c) / k
    double variance = 0.0;
    for (std::size_t d = 0; d < n; ++d)
      for (std::size_t e = 0; e < n; ++e) {
        const double gd = ((d == c ? 1.0 : 0.0) - alpha) / k;
        const double ge = ((e == c ? 1.0 : 0.0) - alpha) / k;
        variance += gd * inverse[d * n + e] * ge;
      }
    fit.fraction_su.push_back(std::sqrt(std::max(variance * goodness, 0.0)));
  }
  return fit;
}

bool usable(const Model_reflection& r) {
  return std::isfinite(r.fo2) && std::isfinite(r.fc2) && std::isfinite(r.sigma) && r.sigma > 0.0;
}

// The two-component fit of a law at one radius: before (scale alone) and after, on the
// reflections whose partner, where they overlap, the model holds.
struct Law_evaluation {
  Fraction_fit before, after;
  std::size_t missing = 0, overlapped = 0;
  double ratio = 0.0;  // wR2 before / after
};

Law_evaluation evaluate(const Context& c, const std::vector<Partner>& partners, double radius,
                        const std::vector<const std::vector<Partner>*>& held = {},
                        const std::vector<double>* held_radius = nullptr) {
  Law_evaluation e;
  const std::vector<Model_reflection>& refl = c.data.reflections;
  // Which reflections enter: usable, and no overlapped partner missing (of this law or of a
  // law held).
  std::vector<uint8_t> in(refl.size(), 0);
  for (std::size_t i = 0; i < refl.size(); ++i) {
    if (!usable(refl[i])) continue;
    bool ok = true;
    for (std::size_t l = 0; l < held.size(); ++l) {
      const Partner& p = (*held[l])[i];
      if (p.distance <= (*held_radius)[l] && p.unique < 0) ok = false;
    }
    if (!ok) continue;
    const Partner& p = partners[i];
    if (p.distance <= radius) {
      if (p.unique < 0) {
        ++e.missing;
        continue;
      }
      ++e.overlapped;
    }
    in[i] = 1;
  }
  const auto column = [&](const std::vector<Partner>& ps, double r, std::size_t i) {
    const Partner& p = ps[i];
    return p.distance <= r && p.unique >= 0 ? c.table.fc2(p.unique) : 0.0;
  };
  const std::size_t m = held.size();
  e.before = fit_rows(c.data, 1 + m, [&](std::size_t i, double* x) {
    if (!in[i]) return false;
    x[0] = refl[i].fc2;
    for (std::size_t l = 0; l < m; ++l) x[1 + l] = column(*held[l], (*held_radius)[l], i);
    return true;
  });
  e.after = fit_rows(c.data, 2 + m, [&](std::size_t i, double* x) {
    if (!in[i]) return false;
    x[0] = refl[i].fc2;
    for (std::size_t l = 0; l < m; ++l) x[1 + l] = column(*held[l], (*held_radius)[l], i);
    x[1 + m] = column(partners, radius, i);
    return true;
  });
  if (e.before.ok && e.after.ok && e.after.wr2 > 0.0) e.ratio = e.before.wr2 / e.after.wr2;
  return e;
}

// --- Candidates ---

struct Candidate {
  Real_matrix law{};
  Law_origin origin = Law_origin::direct_axis;
  std::array<int32_t, 3> axis{};
  double obliquity = -1.0;  // known for the lattice twofolds
  double score = 0.0;
  uint32_t order = 0;  // place in the stream of candidates, which breaks ties of the score
};

bool near_integer(const Real_matrix& m, double tolerance) {
  for (double e : m)
    if (std::fabs(e - std::round(e)) > tolerance) return false;
  return true;
}

bool is_laue_operation(const Real_matrix& m, const std::vector<Index_matrix>& laue) {
  for (const Index_matrix& p : laue)
    if (max_difference(m, real_of(p)) < 0.01) return true;
  return false;
}

// Hands every candidate to visit(), one at a time and always in the same order, so that the
// search never holds the whole list (some 10^4 laws at the default largest index).
template <class Visit>
void for_each_candidate(const Context& c, const Model_search_options& options, Visit&& visit) {
  const Bases& bases = c.bases;
  const int32_t n = std::max(options.max_index, 1);
  for (int32_t u = 0; u <= n; ++u)
    for (int32_t v = -n; v <= n; ++v)
      for (int32_t w = -n; w <= n; ++w) {
        if (u == 0 && (v < 0 || (v == 0 && w <= 0))) continue;  // one of +-[uvw]
        if (std::gcd(std::gcd(u, std::abs(v)), std::abs(w)) != 1) continue;
        const double x[3] = {double(u), double(v), double(w)};
        for (const bool reciprocal : {false, true}) {
          // A twofold: M = 2 (G u) u^T / u^T G u - I about [uvw], M = 2 h (G* h)^T / h^T G* h - I
          // about (hkl)*.
          const Real_matrix& g = reciprocal ? bases.g_star : bases.g;
          double gx[3];
          double norm = 0.0;
          for (std::size_t i = 0; i < 3; ++i) {
            gx[i] = g(i, 0) * x[0] + g(i, 1) * x[1] + g(i, 2) * x[2];
            norm += x[i] * gx[i];
          }
          Candidate cand;
          cand.origin = reciprocal ? Law_origin::reciprocal_axis : Law_origin::direct_axis;
          cand.axis = {u, v, w};
          for (std::size_t i = 0; i < 3; ++i)
            for (std::size_t j = 0; j < 3; ++j)
              cand.law(i, j) = (reciprocal ? 2.0 * x[i] * gx[j] : 2.0 * gx[i] * x[j]) / norm -
                               (i == j ? 1.0 : 0.0);
          if (!is_laue_operation(cand.law, c.laue)) visit(cand);
          // Other angles only where the lattice allows them: the law is then nearly integral.
          const Vec3 axis = reciprocal ? bases.b.multiply(Vec3(x[0], x[1], x[2]))
                                       : bases.o.multiply(Vec3(x[0], x[1], x[2]));
          for (const double angle : {120.0, 90.0, 60.0, -120.0, -90.0, -60.0}) {
            const Real_matrix m = law_of(rotation_matrix(axis, angle / degrees), bases);
            if (!near_integer(m, 0.05) || is_laue_operation(m, c.laue)) continue;
            Candidate other = cand;
            other.law = m;
            visit(other);
          }
        }
      }
  // The lattice twofolds within the obliquity, as exact laws.
  char centring = 'P';
  if (c.data.space_group) centring = c.data.space_group->centring();
  for (const Lattice_twofold& twofold :
       lattice_twofolds(c.data.cell, centring, options.max_obliquity)) {
    Candidate cand;
    cand.origin = Law_origin::lattice_twofold;
    cand.law = twofold.law;
    cand.obliquity = twofold.obliquity_degrees;
    if (is_laue_operation(cand.law, c.laue)) continue;
    visit(cand);
  }
}

// The worst-fitting reflections: largest (Fo^2 - Fc^2)/sigma with Fo^2 above Fc^2.
std::vector<std::size_t> worst_reflections(const Context& c, std::size_t count,
                                           const std::vector<double>& calc,
                                           const std::vector<uint8_t>& excluded) {
  std::vector<std::pair<double, std::size_t>> misfit;
  const auto& refl = c.data.reflections;
  for (std::size_t i = 0; i < refl.size(); ++i) {
    if (!usable(refl[i]) || (!excluded.empty() && excluded[i])) continue;
    const double z = (refl[i].fo2 - calc[i]) / refl[i].sigma;
    if (z > 0.0) misfit.emplace_back(-z, i);
  }
  count = std::min(count, misfit.size());
  std::partial_sort(misfit.begin(), misfit.begin() + static_cast<std::ptrdiff_t>(count),
                    misfit.end());
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(misfit[i].second);
  return out;
}

// The geometric score: the mean distance from a lattice point over the best two thirds of the
// worst reflections (so that a third may be misfits of another cause). A partner equivalent
// to the reflection itself would leave Fc^2 as it is: it explains nothing and counts as far.
double geometric_score(const Context& c, const Real_matrix& m,
                       const std::vector<std::size_t>& worst, double far,
                       std::vector<double>& scratch) {
  scratch.clear();
  for (const std::size_t i : worst) {
    const Miller_indices h = c.data.reflections[i].hkl;
    double x[3];
    for (std::size_t r = 0; r < 3; ++r) x[r] = m(r, 0) * h.h + m(r, 1) * h.k + m(r, 2) * h.l;
    if (!(std::fabs(x[0]) < max_index_value && std::fabs(x[1]) < max_index_value &&
          std::fabs(x[2]) < max_index_value)) {
      scratch.push_back(far);
      continue;
    }
    const Miller_indices n = rounded(x);
    const double d[3] = {x[0] - n.h, x[1] - n.k, x[2] - n.l};
    double distance = std::min(std::sqrt(c.bases.length_squared(d)), far);
    if (distance < far && c.reduction.smallest(n) == c.reduction.smallest(h)) distance = far;
    scratch.push_back(distance);
  }
  if (scratch.empty()) return far;
  const std::size_t counted = std::max<std::size_t>((2 * scratch.size() + 2) / 3, 1);
  std::nth_element(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(counted - 1),
                   scratch.end());
  double sum = 0.0;
  for (std::size_t i = 0; i < counted; ++i) sum += std::min(scratch[i], far);
  // nth_element leaves the smallest `counted` in front, in no order.
  return sum / static_cast<double>(counted);
}

std::size_t explained(const Context& c, const std::vector<Partner>& partners, double radius,
                      const std::vector<std::size_t>& worst) {
  std::size_t n = 0;
  for (const std::size_t i : worst) {
    const Partner& p = partners[i];
    if (p.distance <= radius && p.unique >= 0 && p.unique != c.own[i]) ++n;
  }
  return n;
}

// Equality modulo the Laue group, P M Q = A for some P, Q: compares the sets {P M} and {A Q}.
class Coset_test {
 public:
  Coset_test(const std::vector<Index_matrix>& laue) {
    for (const Index_matrix& p : laue) ops_.push_back(real_of(p));
  }
  std::vector<Real_matrix> left(const Real_matrix& m) const {
    std::vector<Real_matrix> out;
    for (const Real_matrix& p : ops_) out.push_back(product(p, m));
    return out;
  }
  std::vector<Real_matrix> right(const Real_matrix& m) const {
    std::vector<Real_matrix> out;
    for (const Real_matrix& q : ops_) out.push_back(product(m, q));
    return out;
  }
  static double distance(const std::vector<Real_matrix>& left,
                         const std::vector<Real_matrix>& right) {
    double best = std::numeric_limits<double>::infinity();
    for (const Real_matrix& a : left)
      for (const Real_matrix& b : right) best = std::min(best, max_difference(a, b));
    return best;
  }

 private:
  std::vector<Real_matrix> ops_;
};

constexpr double same_law = 0.01;
// A second law this near the first is the same twin element approximated otherwise.
constexpr double same_element = 0.1;

bool better_candidate(const Candidate& a, const Candidate& b) {
  return a.score != b.score ? a.score < b.score : a.order < b.order;
}

bool near_any(const std::vector<Real_matrix>& left,
              const std::vector<std::vector<Real_matrix>>& taken, double within) {
  for (const std::vector<Real_matrix>& t : taken)
    if (Coset_test::distance(left, t) < within) return true;
  return false;
}

// The distinct best candidates by score, none equal to another (or to an excluded law) modulo
// the Laue group.
std::vector<Candidate> best_distinct(const std::vector<Candidate>& candidates, std::size_t keep,
                                     const Coset_test& cosets,
                                     const std::vector<Real_matrix>& excluded,
                                     double excluded_within = same_law) {
  // By score, ties in the order of the stream.
  std::vector<uint32_t> order(candidates.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return better_candidate(candidates[a], candidates[b]); });
  std::vector<Candidate> out;
  std::vector<std::vector<Real_matrix>> taken;
  for (const Real_matrix& e : excluded) taken.push_back(cosets.right(e));
  // An integral law puts every reflection on a lattice point, so that the geometry cannot
  // rank it: each distinct one is fitted beside the best non-integral candidates.
  std::size_t non_integral = 0;
  for (const uint32_t position : order) {
    const Candidate& cand = candidates[position];
    const bool integral = near_integer(cand.law, 1e-6);
    if (!integral && non_integral >= keep) continue;
    const std::vector<Real_matrix> left = cosets.left(cand.law);
    bool seen = false;
    for (std::size_t t = 0; t < taken.size(); ++t)
      if (Coset_test::distance(left, taken[t]) <
          (t < excluded.size() ? excluded_within : same_law)) {
        seen = true;
        break;
      }
    if (seen) continue;
    taken.push_back(cosets.right(cand.law));
    out.push_back(cand);
    non_integral += !integral;
  }
  return out;
}

// The best candidates of a stream, scored as they come: every integral law (the geometry
// cannot rank them, and they are few), and of the others only the best ones, as many as can
// hold `keep` distinct laws when each is met once in every setting of the Laue group (four
// times its order per law kept, with the direct and the reciprocal axis of one element and its
// rotations of other angles). The memory is then that of a few hundred laws, not of the
// stream. Laws near an excluded one are dropped on entry.
class Best_candidates {
 public:
  Best_candidates(std::size_t keep, const Coset_test& cosets, std::size_t laue_order,
                  std::vector<Real_matrix> excluded = {}, double excluded_within = same_law)
      : keep_(std::max<std::size_t>(keep, 1)),
        capacity_(std::max<std::size_t>(keep_ * 4 * std::max<std::size_t>(laue_order, 1), 64)),
        cosets_(cosets),
        excluded_(std::move(excluded)),
        within_(excluded_within) {
    for (const Real_matrix& e : excluded_) excluded_right_.push_back(cosets_.right(e));
  }
  void offer(Candidate cand) {
    cand.order = static_cast<uint32_t>(seen_++);
    const bool integral = near_integer(cand.law, 1e-6);
    if (!integral && heap_.size() >= capacity_ && !better_candidate(cand, heap_.front())) return;
    if (!excluded_right_.empty() && near_any(cosets_.left(cand.law), excluded_right_, within_))
      return;
    if (integral) {
      integral_.push_back(cand);
      return;
    }
    heap_.push_back(cand);
    std::push_heap(heap_.begin(), heap_.end(), better_candidate);
    if (heap_.size() > capacity_) {
      std::pop_heap(heap_.begin(), heap_.end(), better_candidate);
      heap_.pop_back();
    }
  }
  std::size_t seen() const { return seen_; }
  std::vector<Candidate> distinct() const {
    std::vector<Candidate> all = integral_;
    all.insert(all.end(), heap_.begin(), heap_.end());
    return best_distinct(all, keep_, cosets_, excluded_, within_);
  }

 private:
  std::size_t keep_, capacity_;
  const Coset_test& cosets_;
  std::vector<Real_matrix> excluded_;
  std::vector<std::vector<Real_matrix>> excluded_right_;
  double within_;
  std::vector<Candidate> heap_;  // a max-heap: the worst kept candidate in front
  std::vector<Candidate> integral_;
  std::size_t seen_ = 0;
};

// A reciprocal metric that the Laue group preserves and nothing more than its holohedry.
Real_matrix generic_reciprocal_metric(const std::vector<Index_matrix>& laue) {
  const Real_matrix start{1.0, 0.137, -0.219, 0.137, 1.371, 0.083, -0.219, 0.083, 1.913};
  Real_matrix sum{};
  for (const Index_matrix& p : laue) {
    const Real_matrix pr = real_of(p);
    Real_matrix pt{};
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) pt(i, j) = pr(j, i);
    const Real_matrix t = product(product(pt, start), pr);
    for (std::size_t i = 0; i < 9; ++i) sum[i] += t[i];
  }
  return sum;
}

Law_kind kind_of(const Real_matrix& law, bool integral, const std::vector<Index_matrix>& laue) {
  if (!integral) return Law_kind::non_merohedral;
  const Real_matrix g = generic_reciprocal_metric(laue);
  Real_matrix lt{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) lt(i, j) = law(j, i);
  const Real_matrix t = product(product(lt, g), law);
  double scale = 0.0;
  for (double e : g) scale = std::max(scale, std::fabs(e));
  return max_difference(t, g) <= 1e-9 * scale ? Law_kind::merohedral : Law_kind::pseudo_merohedral;
}

// Fills a law's fit: the radius given, or the best of the scan by the fall of wR2.
void fit_law(const Context& c, Model_law& law, const std::vector<Partner>& partners,
             const Model_search_options& options) {
  std::vector<double> radii(overlap_scan.begin(), overlap_scan.end());
  if (options.overlap > 0.0) radii = {options.overlap};
  bool first = true;
  for (const double r : radii) {
    const Law_evaluation e = evaluate(c, partners, r);
    if (!e.after.ok) continue;
    if (first || e.ratio > law.ratio) {
      first = false;
      law.overlap_radius = r;
      law.before = e.before;
      law.after = e.after;
      law.ratio = e.ratio;
      law.partners_missing = e.missing;
      law.overlapped = e.overlapped;
    }
  }
  if (first) law.overlap_radius = radii.front();
  law.basf = law.after.ok ? law.after.fractions[0] : 0.0;
  law.basf_su = law.after.ok ? law.after.fraction_su[0] : 0.0;
}

// The F statistic of the one parameter added, (chi2 before - chi2 after) / (chi2 after / dof),
// from the ratio of the wR2 on the same reflections.
double f_statistic(double ratio, std::size_t used, std::size_t parameters) {
  if (used <= parameters || !(ratio > 0.0)) return 0.0;
  return (ratio * ratio - 1.0) * static_cast<double>(used - parameters);
}

// How much more the wrong laws improve the fit than chance alone would: the median F of the
// other candidates over the median of chi-squared with one degree of freedom (0.4549), at least
// 1. Systematic errors of a model let any added fraction lower chi^2 a little; the test of the
// best law is made against that level instead of the one for pure noise (as the inflation
// factor of genomic control, Devlin & Roeder 1999, Biometrics 55, 997-1004).
double chance_inflation(std::vector<double> others) {
  if (others.size() < 3) return 1.0;
  const auto middle = others.begin() + static_cast<std::ptrdiff_t>(others.size() / 2);
  std::nth_element(others.begin(), middle, others.end());
  return std::max(1.0, *middle / 0.45494);
}

// A law is significant when its fraction exceeds three standard uncertainties and the fall
// of wR2 passes Hamilton's test for one added parameter at 1 %, with the chance inflation.
void judge(Model_law& law, std::size_t parameters, std::size_t fraction, double inflation) {
  const double plain = hamilton_ratio_needed(law.after.used, parameters);
  law.ratio_needed =
      std::isfinite(plain) ? std::sqrt(1.0 + inflation * (plain * plain - 1.0)) : plain;
  law.significant = law.after.ok &&
                    law.after.fractions[fraction] > 3.0 * law.after.fraction_su[fraction] &&
                    law.ratio > law.ratio_needed;
}

Model_law describe_candidate(const Context& c, const Candidate& cand) {
  Model_law law;
  law.law = cand.law;
  law.origin = cand.origin;
  law.lattice_axis = cand.axis;
  law.score = cand.score;
  law.integral = near_integer(cand.law, 1e-6);
  if (law.integral)
    for (double& e : law.law) e = std::round(e) + 0.0;
  law.kind = kind_of(law.law, law.integral, c.laue);
  const Mat33 rotation = rotation_of(law.law, c.bases);
  law.rotation = describe(rotation, c.bases);
  law.obliquity =
      cand.obliquity >= 0.0 ? cand.obliquity : obliquity_of(axis_angle(rotation).first, c.bases);
  return law;
}

// Refines the rotation (axis and angle) against the fit at the law's radius: a pattern search
// on a small rotation applied to the law's rotation, which keeps the step while it lowers the
// ratio wR2 after / before.
void refine_law(const Context& c, Model_law& law) {
  const Mat33 start = rotation_of(law.law, c.bases);
  const double radius = law.overlap_radius;
  const auto rotation_at = [&](const Vec3& w) {
    const double angle = w.length();
    return angle > 0 ? rotation_matrix(w, angle).multiply(start) : start;
  };
  const auto evaluate_at = [&](const Vec3& w, Law_evaluation& e) {
    const Real_matrix m = law_of(rotation_at(w), c.bases);
    e = evaluate(c, partners_of(c, m), radius);
    return e.after.ok ? e.before.wr2 > 0 ? e.after.wr2 / e.before.wr2 : 1.0 : 2.0;
  };
  Vec3 w;
  Law_evaluation best_e;
  double best = evaluate_at(w, best_e);
  int evaluations = 0;
  for (double step = 0.4 / degrees; step >= 0.01 / degrees && evaluations < 150; step /= 2.0) {
    bool moved = true;
    while (moved && evaluations < 150) {
      moved = false;
      for (int axis = 0; axis < 3; ++axis)
        for (const double sign : {1.0, -1.0}) {
          Vec3 trial = w;
          (axis == 0 ? trial.x : axis == 1 ? trial.y : trial.z) += sign * step;
          Law_evaluation e;
          const double value = evaluate_at(trial, e);
          ++evaluations;
          if (value < best - 1e-12) {
            best = value;
            best_e = e;
            w = trial;
            moved = true;
          }
        }
    }
  }
  Model_law::Refined refined;
  const Mat33 r = rotation_at(w);
  refined.law = law_of(r, c.bases);
  refined.rotation = describe(r, c.bases);
  refined.after = best_e.after;
  refined.partners_missing = best_e.missing;
  refined.better = best_e.after.ok && best_e.after.wr2 < law.after.wr2;
  law.refined = refined;
}

}  // namespace

const char* law_kind_name(Law_kind kind) {
  switch (kind) {
    case Law_kind::merohedral:
      return "merohedral";
    case Law_kind::pseudo_merohedral:
      return "pseudo-merohedral";
    case Law_kind::non_merohedral:
      return "non-merohedral";
  }
  return "non-merohedral";
}

double Fraction_fit::chi2_per_dof() const {
  return used > parameters ? chi2 / static_cast<double>(used - parameters) : 0.0;
}

double hamilton_ratio_needed(std::size_t reflections, std::size_t parameters_after) {
  if (reflections <= parameters_after + 1) return std::numeric_limits<double>::infinity();
  const double nu = static_cast<double>(reflections - parameters_after);
  // F(1, nu) at 1 % is t(nu)^2 at 0.5 % one-sided; t from the normal quantile by the
  // Cornish-Fisher expansion (Abramowitz & Stegun 26.7.5).
  const double z = 2.5758293035489;
  const double z3 = z * z * z, z5 = z3 * z * z, z7 = z5 * z * z;
  const double t = z + (z3 + z) / (4 * nu) + (5 * z5 + 16 * z3 + 3 * z) / (96 * nu * nu) +
                   (3 * z7 + 19 * z5 + 17 * z3 - 15 * z) / (384 * nu * nu * nu);
  return std::sqrt(1.0 + t * t / nu);
}

Real_matrix law_of_rotation(const std::array<double, 3>& axis, double angle,
                            const Unit_cell& cell) {
  return law_of(rotation_matrix(Vec3(axis[0], axis[1], axis[2]), angle / degrees), Bases(cell));
}

Twin_rotation rotation_of_law(const Real_matrix& law, const Unit_cell& cell) {
  const Bases bases(cell);
  return describe(rotation_of(law, bases), bases);
}

std::array<double, 3> direct_direction(const std::array<double, 3>& uvw, const Unit_cell& cell) {
  const Vec3 v = normalized(Bases(cell).o.multiply(Vec3(uvw[0], uvw[1], uvw[2])));
  return {v.x, v.y, v.z};
}

std::array<double, 3> reciprocal_direction(const std::array<double, 3>& hkl,
                                           const Unit_cell& cell) {
  const Vec3 v = normalized(Bases(cell).b.multiply(Vec3(hkl[0], hkl[1], hkl[2])));
  return {v.x, v.y, v.z};
}

double law_difference(const Real_matrix& a, const Real_matrix& b, int32_t laue_point_group) {
  const Coset_test cosets(laue_operations(laue_point_group));
  return Coset_test::distance(cosets.left(a), cosets.right(b));
}

namespace {

// The model's reflections reduced to their smallest equivalents in the table of unique ones
// (each reflection's own entry in c.own); the count of those usable for the fit.
std::size_t index_model_reflections(Context& c, const Model_data& data) {
  std::vector<Miller_indices> reduced;
  std::vector<double> fc2;
  reduced.reserve(data.reflections.size());
  fc2.reserve(data.reflections.size());
  std::size_t good = 0;
  for (const Model_reflection& r : data.reflections) {
    reduced.push_back(c.reduction.smallest(r.hkl));
    fc2.push_back(r.fc2);
    good += usable(r);
  }
  c.table.build(reduced, fc2);
  c.own.resize(reduced.size());
  for (std::size_t i = 0; i < reduced.size(); ++i) c.own[i] = c.table.find(reduced[i]);
  std::vector<Miller_indices>().swap(reduced);
  std::vector<double>().swap(fc2);
  return good;
}

// The candidates fitted: the law given alone, else the best of the search by their geometric
// score against the worst-fitting reflections.
std::vector<Candidate> first_candidates(Context& c, const Model_search_options& options,
                                        const std::vector<std::size_t>& worst, double far,
                                        std::vector<double>& scratch, const Coset_test& cosets,
                                        std::size_t keep, Model_search_result& result) {
  std::vector<Candidate> kept;
  if (options.law) {
    Candidate given;
    given.law = *options.law;
    given.origin = Law_origin::given;
    given.score = geometric_score(c, given.law, worst, far, scratch);
    kept.push_back(given);
    result.candidates = 1;
  } else {
    Best_candidates best(keep, cosets, c.laue.size());
    for_each_candidate(c, options, [&](Candidate cand) {
      cand.score = geometric_score(c, cand.law, worst, far, scratch);
      best.offer(cand);
    });
    kept = best.distinct();
    result.candidates = best.seen();
  }
  return kept;
}

// The F statistics of the other candidates, for the chance level; a law given alone is judged
// against the search's best candidates.
std::vector<double> other_statistics(Context& c, const Model_search_options& options,
                                     const Model_search_result& result,
                                     const std::vector<std::size_t>& worst, double far,
                                     std::vector<double>& scratch, const Coset_test& cosets,
                                     std::size_t keep) {
  std::vector<double> others;
  if (options.law) {
    Best_candidates pool(keep, cosets, c.laue.size(), {*options.law});
    for_each_candidate(c, options, [&](Candidate cand) {
      cand.score = geometric_score(c, cand.law, worst, far, scratch);
      pool.offer(cand);
    });
    for (const Candidate& cand : pool.distinct()) {
      Model_law law = describe_candidate(c, cand);
      fit_law(c, law, partners_of(c, law.law), options);
      if (law.after.ok) others.push_back(f_statistic(law.ratio, law.after.used, 2));
    }
  } else {
    for (std::size_t i = 1; i < result.laws.size(); ++i)
      if (result.laws[i].after.ok)
        others.push_back(f_statistic(result.laws[i].ratio, result.laws[i].after.used, 2));
  }
  return others;
}

// A second law with the best one held: calc, the untwinned model's intensities, becomes the
// first law's twinned ones.
void search_second_law(Context& c, const Model_data& data, const Model_search_options& options,
                       std::vector<double>& calc, double far, std::vector<double>& scratch,
                       const Coset_test& cosets, std::size_t keep, Model_search_result& result) {
  const Model_law& first = result.laws.front();
  const std::vector<Partner> first_partners = partners_of(c, first.law);
  const double r1 = first.overlap_radius;
  std::vector<uint8_t> excluded(data.reflections.size(), 0);
  for (std::size_t i = 0; i < calc.size(); ++i) {
    const Partner& p = first_partners[i];
    const bool overlapped = p.distance <= r1;
    if (overlapped && p.unique < 0) excluded[i] = 1;
    const double alpha = first.basf;
    calc[i] =
        first.after.scale * ((1.0 - alpha) * data.reflections[i].fc2 +
                             (overlapped && p.unique >= 0 ? alpha * c.table.fc2(p.unique) : 0.0));
  }
  const std::vector<std::size_t> worst2 = worst_reflections(c, options.worst, calc, excluded);
  Best_candidates best2(keep, cosets, c.laue.size(), {first.law}, same_element);
  for_each_candidate(c, options, [&](Candidate cand) {
    cand.score = geometric_score(c, cand.law, worst2, far, scratch);
    best2.offer(cand);
  });
  const std::vector<Candidate> kept2 = best2.distinct();
  std::vector<Second_law> seconds;
  const std::vector<const std::vector<Partner>*> held{&first_partners};
  const std::vector<double> held_radius{r1};
  for (const Candidate& cand : kept2) {
    Second_law s;
    s.law = describe_candidate(c, cand);
    const std::vector<Partner> partners = partners_of(c, s.law.law);
    const Law_evaluation e = evaluate(c, partners, r1, held, &held_radius);
    if (!e.after.ok) continue;
    s.two = e.before;
    s.three = e.after;
    s.ratio = e.ratio;
    s.ratio_needed = hamilton_ratio_needed(e.after.used, 3);
    s.law.overlap_radius = r1;
    s.law.partners_missing = e.missing;
    s.law.overlapped = e.overlapped;
    s.law.before = e.before;
    s.law.after = e.after;
    s.law.ratio = e.ratio;
    s.law.ratio_needed = s.ratio_needed;
    s.law.basf = e.after.fractions[1];
    s.law.basf_su = e.after.fraction_su[1];
    s.law.worst_explained = explained(c, partners, r1, worst2);
    seconds.push_back(std::move(s));
  }
  if (seconds.empty()) return;
  std::stable_sort(seconds.begin(), seconds.end(),
                   [](const Second_law& a, const Second_law& b) { return a.ratio > b.ratio; });
  std::vector<double> other_seconds;
  for (std::size_t i = 1; i < seconds.size(); ++i)
    other_seconds.push_back(f_statistic(seconds[i].ratio, seconds[i].three.used, 3));
  Second_law& chosen = seconds.front();
  judge(chosen.law, 3, 1, chance_inflation(other_seconds));
  chosen.ratio_needed = chosen.law.ratio_needed;
  chosen.significant = chosen.law.significant;
  result.second = std::move(chosen);
}

}  // namespace

Model_search_result search_model_laws(const Model_data& data, const Model_search_options& options) {
  Model_search_result result;
  result.reflections = data.reflections.size();
  if (!reciprocal_metric(data.cell).ok()) {
    result.error = "the cell is no cell: " + reciprocal_metric(data.cell).error;
    return result;
  }
  Context c(data, data.point_group);
  c.compute_within = std::max(overlap_scan.back(), options.overlap);
  const std::size_t good = index_model_reflections(c, data);
  result.unique_reflections = c.table.unique();
  if (good < 10) {
    result.error = "fewer than 10 reflections with Fo^2, Fc^2 and a positive sigma";
    return result;
  }
  result.untwinned = fit_rows(data, 1, [&](std::size_t i, double* x) {
    if (!usable(data.reflections[i])) return false;
    x[0] = data.reflections[i].fc2;
    return true;
  });
  if (!result.untwinned.ok) {
    result.error = "the model's Fc^2 cannot be scaled to the data (all zero?)";
    return result;
  }
  std::vector<double> calc(data.reflections.size());
  for (std::size_t i = 0; i < calc.size(); ++i)
    calc[i] = result.untwinned.scale * data.reflections[i].fc2;
  const std::vector<std::size_t> worst = worst_reflections(c, options.worst, calc, {});

  // A distance beyond any from the nearest lattice point: half the sum of the reciprocal axes.
  const double far = 0.5 * (std::sqrt(c.bases.g_star(0, 0)) + std::sqrt(c.bases.g_star(1, 1)) +
                            std::sqrt(c.bases.g_star(2, 2)));
  std::vector<double> scratch;
  const Coset_test cosets(c.laue);
  const std::size_t keep = std::max<std::size_t>(options.keep, 1);
  const std::vector<Candidate> kept =
      first_candidates(c, options, worst, far, scratch, cosets, keep, result);

  for (const Candidate& cand : kept) {
    Model_law law = describe_candidate(c, cand);
    const std::vector<Partner> partners = partners_of(c, law.law);
    fit_law(c, law, partners, options);
    law.worst_explained = explained(c, partners, law.overlap_radius, worst);
    result.laws.push_back(std::move(law));
  }
  std::stable_sort(result.laws.begin(), result.laws.end(),
                   [](const Model_law& a, const Model_law& b) {
                     if (a.ratio != b.ratio) return a.ratio > b.ratio;
                     return a.after.chi2_per_dof() < b.after.chi2_per_dof();
                   });
  if (result.laws.empty()) return result;
  // The chance level from the other candidates.
  const std::vector<double> others =
      other_statistics(c, options, result, worst, far, scratch, cosets, keep);
  result.chance_inflation = chance_inflation(others);
  for (Model_law& law : result.laws) judge(law, 2, 0, result.chance_inflation);
  for (std::size_t i = 0; i < result.laws.size() && i < options.refine; ++i)
    if (result.laws[i].after.ok) refine_law(c, result.laws[i]);
  result.significant = result.laws.front().significant;

  // A second law with the best one held, when the best is significant.
  if (!options.second_law || !result.significant || options.law) return result;
  search_second_law(c, data, options, calc, far, scratch, cosets, keep, result);
  return result;
}

std::vector<Fit_point> model_fit_points(const Model_data& data, const Model_search_result& result,
                                        std::size_t worst) {
  std::vector<Fit_point> points;
  if (!result.ok() || result.laws.empty() || !reciprocal_metric(data.cell).ok()) return points;
  Context c(data, data.point_group);
  std::vector<Miller_indices> reduced;
  std::vector<double> fc2;
  for (const Model_reflection& r : data.reflections) {
    reduced.push_back(c.reduction.smallest(r.hkl));
    fc2.push_back(r.fc2);
  }
  c.table.build(reduced, fc2);
  const Model_law& law = result.laws.front();
  const std::vector<Partner> partners = partners_of(c, law.law);
  std::vector<double> calc(data.reflections.size());
  for (std::size_t i = 0; i < calc.size(); ++i)
    calc[i] = result.untwinned.scale * data.reflections[i].fc2;
  std::vector<uint8_t> marked(data.reflections.size(), 0);
  for (const std::size_t i : worst_reflections(c, worst, calc, {})) marked[i] = 1;
  const double alpha = law.basf, k = law.after.scale, k0 = law.before.scale;
  for (std::size_t i = 0; i < data.reflections.size(); ++i) {
    const Model_reflection& r = data.reflections[i];
    const Partner& p = partners[i];
    if (!usable(r) || (p.distance <= law.overlap_radius && p.unique < 0)) continue;
    const double partner = p.distance <= law.overlap_radius ? c.table.fc2(p.unique) : 0.0;
    points.push_back(
        {r.fo2, k0 * r.fc2, k * ((1.0 - alpha) * r.fc2 + alpha * partner), marked[i] != 0});
  }
  return points;
}
