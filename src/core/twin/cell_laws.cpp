// Twin laws from the lattice metric. The lattice twofolds come from gemmi's table of the 81
// twofolds a reduced cell can have, with the obliquity of Le Page (1982), J. Appl. Cryst. 15,
// 255-259; the group, the cosets and the estimates are this program's. The H-test follows
// Yeates (1997), Methods Enzymol. 276, 344-358; the Britton plot Britton (1972), Acta Cryst.
// A28, 296-297.
#include "twin/cell_laws.h"

#include <gemmi/cellred.hpp>
#include <gemmi/twin.hpp>
#include <gemmi/unitcell.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <numeric>
#include <tuple>

std::array<int32_t, 3> primitive_direction(std::array<int64_t, 3> u) {
  const int64_t g = std::gcd(std::gcd(u[0], u[1]), u[2]);
  if (g == 0) return {0, 0, 1};
  for (int64_t& e : u) e /= g;
  const int64_t first = u[0] != 0 ? u[0] : (u[1] != 0 ? u[1] : u[2]);
  if (first < 0)
    for (int64_t& e : u) e = -e;
  return {static_cast<int32_t>(u[0]), static_cast<int32_t>(u[1]), static_cast<int32_t>(u[2])};
}

namespace {

// Rotations on fractional coordinates, in units of 1/24 as gemmi holds them: x' = R x.
using Rotation = gemmi::Op::Rot;
constexpr int den = gemmi::Op::DEN;

Rotation multiply(const Rotation& a, const Rotation& b) {
  Rotation r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r[i][j] = (a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j]) / den;
  return r;
}

Rotation identity() { return gemmi::Op::identity().rot; }

// The direct-space rotation of an index operation M (h' = M h): R = M^T.
Rotation direct_of(const Index_matrix& m) {
  Rotation r{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) r[i][j] = m(j, i) * den;
  return r;
}

int rotation_order(const Rotation& r) {
  const int trace = (r[0][0] + r[1][1] + r[2][2]) / den;
  switch (trace) {
    case 3:
      return 1;
    case -1:
      return 2;
    case 0:
      return 3;
    case 1:
      return 4;
    case 2:
      return 6;
    default:
      return 0;
  }
}

int non_zero_count(const Rotation& r) {
  int n = 0;
  for (const auto& row : r)
    for (int e : row) n += e != 0;
  return n;
}

int absolute_sum(const Rotation& r) {
  int n = 0;
  for (const auto& row : r)
    for (int e : row) n += std::abs(e);
  return n;
}

// The axis u of a proper rotation, R u = u, as coprime integers with the first non-zero
// element positive.
std::array<int32_t, 3> rotation_axis(const Rotation& r) {
  std::array<std::array<int64_t, 3>, 3> a{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[i][j] = r[i][j] - (i == j ? den : 0);
  std::array<int64_t, 3> u{};
  for (int p = 0; p < 3 && u == std::array<int64_t, 3>{}; ++p) {
    const auto& x = a[p];
    const auto& y = a[(p + 1) % 3];
    u = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
  }
  return primitive_direction(u);
}

using Metric = std::array<std::array<double, 3>, 3>;

// R^T G R with R in units of 1/24.
Metric transformed(const Metric& g, const Rotation& r) {
  Metric out{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double sum = 0.0;
      for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q) sum += r[p][i] * g[p][q] * r[q][j];
      out[i][j] = sum / (den * den);
    }
  return out;
}

// A direct metric that the point group's rotations preserve and nothing more than the
// holohedry of its crystal system does: a metric of no special form, averaged over the group.
Metric generic_metric(const std::vector<Rotation>& group) {
  const Metric start{{{1.0, 0.137, -0.219}, {0.137, 1.371, 0.083}, {-0.219, 0.083, 1.913}}};
  Metric sum{};
  for (const Rotation& r : group) {
    const Metric t = transformed(start, r);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) sum[i][j] += t[i][j];
  }
  return sum;
}

bool preserves(const Metric& g, const Rotation& r) {
  const Metric t = transformed(g, r);
  double scale = 0.0, difference = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      scale = std::max(scale, std::fabs(g[i][j]));
      difference = std::max(difference, std::fabs(t[i][j] - g[i][j]));
    }
  return difference <= 1e-9 * scale;
}

// At most the 24 rotations of the cubic holohedry; past that, approximate twofolds of a large
// obliquity no longer close a group.
constexpr std::size_t max_group_order = 24;

}  // namespace

std::vector<Lattice_twofold> lattice_twofolds(const Unit_cell& cell, char centring,
                                              double max_obliquity) {
  const gemmi::UnitCell unit_cell(cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma);
  gemmi::GruberVector gruber(unit_cell, centring, true);
  gruber.niggli_reduce();
  const gemmi::Op& basis = *gruber.change_of_basis;
  const gemmi::Op inverse = basis.inverse();
  std::vector<Lattice_twofold> out;
  for (const gemmi::OpObliquity& twofold :
       gemmi::find_lattice_2fold_ops(gruber.get_cell(), max_obliquity)) {
    const Rotation r = basis.combine(twofold.first).combine(inverse).rot;
    Lattice_twofold t;
    // The index matrix is the transpose of the rotation of coordinates.
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) t.law(i, j) = static_cast<double>(r[j][i]) / den;
    t.obliquity_degrees = twofold.second;
    out.push_back(t);
  }
  return out;
}

namespace {

// The group of the lattice's rotations, built by adding the twofolds (in the cell as given:
// basis R basis^-1) in order of obliquity: each rotation gets the obliquity of the twofold whose
// addition brought it in, a twofold its own. Empty, with error set, where they close no group.
std::map<Rotation, double> lattice_rotation_group(const std::vector<gemmi::OpObliquity>& found,
                                                  const gemmi::Op& basis, const gemmi::Op& inverse,
                                                  double max_obliquity, std::string& error) {
  std::map<Rotation, double> group{{identity(), 0.0}};
  for (const gemmi::OpObliquity& twofold : found) {
    const Rotation r = basis.combine(twofold.first).combine(inverse).rot;
    if (group.count(r) != 0) continue;
    std::vector<Rotation> generators;
    for (const auto& [g, obliquity] : group) generators.push_back(g);
    generators.push_back(r);
    std::vector<Rotation> frontier{r};
    group.emplace(r, twofold.second);
    while (!frontier.empty()) {
      std::vector<Rotation> next;
      for (const Rotation& a : frontier)
        for (const Rotation& b : generators)
          for (const Rotation& c : {multiply(a, b), multiply(b, a)}) {
            if (group.count(c) != 0) continue;
            group.emplace(c, twofold.second);
            next.push_back(c);
          }
      if (group.size() > max_group_order) {
        error = "the lattice twofolds within " + std::to_string(max_obliquity) +
                " degrees do not form a group: choose a smaller maximum obliquity";
        return {};
      }
      frontier = std::move(next);
    }
  }
  // A twofold keeps its own obliquity, even where lower ones built it first.
  for (const gemmi::OpObliquity& twofold : found)
    group[basis.combine(twofold.first).combine(inverse).rot] = twofold.second;
  return group;
}

// The law of a double coset, from its representative: the index matrix, axis, angle,
// obliquity and whether it keeps the point group's generic metric (merohedral).
Cell_law cell_law_of(const Rotation& best, const std::map<Rotation, double>& group,
                     const Metric& metric) {
  Cell_law law;
  law.integral = true;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // The index matrix is the transpose of the rotation of coordinates.
      const int e = best[j][i];
      const auto row = static_cast<std::size_t>(i);
      const auto column = static_cast<std::size_t>(j);
      law.law(row, column) = static_cast<double>(e) / den;
      if (e % den != 0) law.integral = false;
      law.integer_law(row, column) = e / den;
    }
  law.axis = rotation_axis(best);
  law.angle_degrees = 360 / std::max(rotation_order(best), 1);
  law.obliquity_degrees = group.at(best);
  law.merohedral = preserves(metric, best);
  return law;
}

// Double cosets P g P of the lattice's rotations: every rotation of one gives the same twin, up
// to the symmetry of the two domains. The point group's own coset holds no law.
std::vector<Cell_law> coset_laws(const std::map<Rotation, double>& group,
                                 const std::vector<Rotation>& point_group, const Metric& metric) {
  std::vector<Cell_law> laws;
  std::map<Rotation, bool> assigned;
  for (const Rotation& p : point_group)
    for (const Rotation& q : point_group) assigned[multiply(p, q)] = true;
  for (const auto& [g, obliquity] : group) {
    if (assigned.count(g) != 0) continue;
    std::vector<Rotation> members;
    for (const Rotation& p : point_group)
      for (const Rotation& q : point_group) {
        const Rotation m = multiply(multiply(p, g), q);
        if (assigned.count(m) != 0) continue;
        assigned[m] = true;
        members.push_back(m);
      }
    // The representative: least obliquity, the lowest order of rotation (a twofold where
    // there is one), then the simplest matrix.
    const auto rank = [&](const Rotation& r) {
      return std::make_tuple(std::round(group.at(r) * 1e6), rotation_order(r), non_zero_count(r),
                             absolute_sum(r));
    };
    const Rotation best = *std::min_element(members.begin(), members.end(),
                                            [&](const Rotation& a, const Rotation& b) {
                                              const auto ra = rank(a), rb = rank(b);
                                              return ra != rb ? ra < rb : a > b;
                                            });
    laws.push_back(cell_law_of(best, group, metric));
  }
  return laws;
}

}  // namespace

Cell_laws find_cell_laws(const Unit_cell& cell, char centring, const Reflection_symmetry& symmetry,
                         double max_obliquity) {
  Cell_laws result;
  const gemmi::UnitCell unit_cell(cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma);
  gemmi::GruberVector gruber(unit_cell, centring, true);
  gruber.niggli_reduce();
  const gemmi::UnitCell reduced = gruber.get_cell();
  const std::vector<gemmi::OpObliquity> found =
      gemmi::find_lattice_2fold_ops(reduced, max_obliquity);
  result.twofolds = found.size();
  // The twofolds in the cell as given: C R C^-1 for the change of basis C from the reduced
  // cell (and the primitive cell of a centred lattice) back to it.
  const gemmi::Op& basis = *gruber.change_of_basis;
  const gemmi::Op inverse = basis.inverse();

  const std::map<Rotation, double> group =
      lattice_rotation_group(found, basis, inverse, max_obliquity, result.error);
  if (group.empty()) return result;
  result.lattice_rotations = group.size();

  std::vector<Rotation> point_group;
  for (const Index_matrix& m : symmetry.laue_rotations()) point_group.push_back(direct_of(m));
  for (const Rotation& p : point_group) {
    if (group.count(p) == 0) {
      result.error =
          "the point group's rotations are not all symmetries of this lattice "
          "within the maximum obliquity: the cell does not fit the point group";
      return result;
    }
  }
  const Metric metric = generic_metric(point_group);

  result.laws = coset_laws(group, point_group, metric);
  std::stable_sort(result.laws.begin(), result.laws.end(),
                   [](const Cell_law& a, const Cell_law& b) {
                     if (a.obliquity_degrees != b.obliquity_degrees)
                       return a.obliquity_degrees < b.obliquity_degrees;
                     return (a.angle_degrees == 180) > (b.angle_degrees == 180);
                   });
  return result;
}

namespace {

struct Pair_values {
  double a, b;
};

// x-intercept and correlation of the least-squares line through (x, y).
struct Line_fit {
  double intercept_x, correlation;
};

Line_fit fit_line(const std::vector<double>& x, const std::vector<double>& y) {
  const double n = static_cast<double>(x.size());
  double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sx += x[i];
    sy += y[i];
    sxx += x[i] * x[i];
    syy += y[i] * y[i];
    sxy += x[i] * y[i];
  }
  const double vx = sxx / n - (sx / n) * (sx / n);
  const double vy = syy / n - (sy / n) * (sy / n);
  const double cxy = sxy / n - (sx / n) * (sy / n);
  const double slope = vx > 0 ? cxy / vx : 0.0;
  const double offset = sy / n - slope * sx / n;
  const double correlation = vx > 0 && vy > 0 ? cxy / std::sqrt(vx * vy) : 0.0;
  return {slope != 0.0 ? -offset / slope : 0.0, correlation};
}

// The Britton plot: the fraction of intensities that detwinning with alpha makes negative,
// ((1 - alpha) J1 - alpha J2)/(1 - 2 alpha) < 0, rises from zero at the true fraction along a
// straight line for acentric reflections. The line is fitted to the plot from the smallest
// alpha on which it is straight (correlation 0.995, relaxed in steps of 0.005 where no stretch
// is that straight) and extended to zero.
double britton_estimate(const std::vector<Pair_values>& pairs) {
  std::vector<double> ratios;
  ratios.reserve(pairs.size());
  for (const Pair_values& p : pairs) ratios.push_back(std::min(p.a, p.b) / (p.a + p.b));
  std::sort(ratios.begin(), ratios.end());
  constexpr int points = 50;
  std::vector<double> alpha(points), negative(points);
  for (int i = 0; i < points; ++i) {
    alpha[static_cast<std::size_t>(i)] = i / 100.0;
    const auto below = std::lower_bound(ratios.begin(), ratios.end(), i / 100.0) - ratios.begin();
    // Of the two intensities of a pair only the weaker can turn negative.
    negative[static_cast<std::size_t>(i)] =
        static_cast<double>(below) / (2.0 * static_cast<double>(ratios.size()));
  }
  if (negative.back() == negative.front()) return 0.5;  // nothing turns negative below 0.5
  for (double cut = 0.995; cut > 0.0; cut -= 0.005) {
    for (int start = 0; start < points - 2; ++start) {
      const std::vector<double> x(alpha.begin() + start, alpha.end());
      const std::vector<double> y(negative.begin() + start, negative.end());
      const Line_fit fit = fit_line(x, y);
      if (fit.correlation >= cut) return std::clamp(fit.intercept_x, 0.0, 0.5);
    }
  }
  return 0.0;
}

// The twin fraction whose cumulative distribution N(|H|) = min(|H|/(1 - 2 alpha), 1) of an
// acentric twin (Yeates 1997) lies nearest, in least squares, to the observed one at each
// sorted |H|.
double cumulative_h_estimate(std::vector<double> h) {
  std::sort(h.begin(), h.end());
  const double n = static_cast<double>(h.size());
  double best = 0.0, best_sum = -1.0;
  for (int step = 0; step < 200; ++step) {
    const double alpha = step * 0.0025;
    const double width = 1.0 - 2.0 * alpha;
    double sum = 0.0;
    for (std::size_t i = 0; i < h.size(); ++i) {
      const double observed = (static_cast<double>(i) + 0.5) / n;
      const double model = std::min(h[i] / width, 1.0);
      sum += (model - observed) * (model - observed);
    }
    if (best_sum < 0.0 || sum < best_sum) {
      best_sum = sum;
      best = alpha;
    }
  }
  return best;
}

}  // namespace

double estimate_spread(const Law_fraction& f) {
  double low = 1.0, high = 0.0;
  int count = 0;
  for (const Twin_figure& e : {f.h_alpha, f.britton_alpha, f.cumulative_alpha}) {
    if (!e.defined()) continue;
    low = std::min(low, e.value);
    high = std::max(high, e.value);
    ++count;
  }
  return count < 2 ? 0.0 : high - low;
}

Law_fraction estimate_law_fraction(const Merged_data& data, const Cell_law& law, double d_min) {
  Law_fraction result;
  const std::vector<Merged_reflection>& r = data.reflections();
  const double s_max = d_min > 0.0 ? 1.0 / (d_min * d_min) * (1.0 + 1e-9) : 0.0;
  const auto inside = [&](const Merged_reflection& x) {
    return d_min <= 0.0 || !data.has_resolution || x.s <= s_max;
  };
  // Each unordered pair once; the law in 1/24 so that fractional laws stay exact.
  std::array<int64_t, 9> m{};
  for (std::size_t i = 0; i < 9; ++i) m[i] = std::llround(law.law[i] * den);
  std::vector<uint64_t> pairs;
  for (std::size_t i = 0; i < r.size(); ++i) {
    if (!inside(r[i]) || !(r[i].intensity > 0.0)) continue;
    const int64_t x[3] = {r[i].hkl.h, r[i].hkl.k, r[i].hkl.l};
    int64_t t[3];
    bool whole = true;
    for (int row = 0; row < 3; ++row) {
      const int64_t v = m[static_cast<std::size_t>(row * 3)] * x[0] +
                        m[static_cast<std::size_t>(row * 3 + 1)] * x[1] +
                        m[static_cast<std::size_t>(row * 3 + 2)] * x[2];
      if (v % den != 0) whole = false;
      t[row] = v / den;
    }
    if (!whole) continue;
    if (std::abs(t[0]) >= (1 << 20) || std::abs(t[1]) >= (1 << 20) || std::abs(t[2]) >= (1 << 20))
      continue;
    const int64_t found = data.find(
        {static_cast<int32_t>(t[0]), static_cast<int32_t>(t[1]), static_cast<int32_t>(t[2])});
    // Th equivalent to h itself (a twin-invariant reflection) says nothing.
    if (found < 0 || static_cast<std::size_t>(found) == i) continue;
    const std::size_t j = static_cast<std::size_t>(found);
    if (!inside(r[j]) || !(r[j].intensity > 0.0) || r[i].centric != r[j].centric) continue;
    pairs.push_back(uint64_t{std::min(i, j)} << 32 | std::max(i, j));
  }
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  std::vector<Pair_values> acentric, centric;
  for (const uint64_t p : pairs) {
    const std::size_t i = p >> 32, j = p & 0xffffffffu;
    (r[i].centric ? centric : acentric).push_back({r[i].intensity, r[j].intensity});
  }
  result.centric = centric.size() > acentric.size();
  std::vector<Pair_values>& use = result.centric ? centric : acentric;
  result.pairs = use.size();
  if (use.size() < min_fraction_pairs) return result;  // the figures say few_law_pairs
  // H-test on the stronger half of the pairs by J1 + J2 (the ratio of a pair is independent of
  // its sum, so the choice biases nothing and leaves out the noisiest pairs).
  std::vector<Pair_values> strong = use;
  std::sort(strong.begin(), strong.end(),
            [](const Pair_values& x, const Pair_values& y) { return x.a + x.b > y.a + y.b; });
  strong.resize(std::max<std::size_t>(strong.size() / 2, 1));
  double sum_h = 0.0;
  std::vector<double> h_values;
  h_values.reserve(strong.size());
  for (const Pair_values& p : strong) {
    h_values.push_back(std::fabs(p.a - p.b) / (p.a + p.b));
    sum_h += h_values.back();
  }
  const double mean_h = sum_h / static_cast<double>(strong.size());
  result.mean_h = Twin_figure::of(mean_h);
  // <H> = (1 - 2 alpha) <H untwinned>; untwinned <H> is 1/2 for acentric and 2/pi for centric
  // reflections.
  const double untwinned = result.centric ? 2.0 / std::numbers::pi : 0.5;
  result.h_alpha = Twin_figure::of(std::clamp(0.5 * (1.0 - mean_h / untwinned), 0.0, 0.5));
  if (result.centric) {
    result.britton_alpha = Twin_figure::undefined(Figure_gap::centric_britton);
    result.cumulative_alpha = Twin_figure::undefined(Figure_gap::centric_cumulative);
  } else {
    result.britton_alpha = Twin_figure::of(britton_estimate(use));
    result.cumulative_alpha = Twin_figure::of(cumulative_h_estimate(std::move(h_values)));
  }
  return result;
}
