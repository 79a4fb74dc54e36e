// The random structure is written as a model CIF and read back with the program's reader,
// so that its Fc^2 are those the model search gets from a model CIF.
#include "tools/twinned_model.h"

#include <gemmi/symmetry.hpp>
#include <gemmi/unitcell.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>

#include "model/model_structure.h"
#include "tools/deterministic_random.h"
#include "tools/generator_symmetry.h"

namespace {

// A normal deviate by the polar method.
double normal(Splitmix64& g) {
  for (;;) {
    const double u = 2.0 * g.uniform() - 1.0;
    const double v = 2.0 * g.uniform() - 1.0;
    const double s = u * u + v * v;
    if (s > 0.0 && s < 1.0) return u * std::sqrt(-2.0 * std::log(s) / s);
  }
}

std::string number(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The shortest distance in angstrom from x to the symmetry images of y, lattice translations
// included; for y = x the site itself (the identity without a translation) does not count.
double shortest_distance(const gemmi::UnitCell& cell, const gemmi::GroupOps& ops,
                         const gemmi::Fractional& x, const gemmi::Fractional& y, bool itself) {
  double shortest = 1e9;
  for (const gemmi::Op& op : ops) {
    const std::array<double, 3> image = op.apply_to_xyz({y.x, y.y, y.z});
    gemmi::Fractional d(image[0] - x.x, image[1] - x.y, image[2] - x.z);
    d.x -= std::round(d.x);
    d.y -= std::round(d.y);
    d.z -= std::round(d.z);
    const double distance = cell.orthogonalize_difference(d).length();
    if (itself && op == gemmi::Op::identity()) continue;
    shortest = std::min(shortest, distance);
  }
  return shortest;
}

// |B(M h - h')|: how far the twin's spot lies from the reference lattice point, 1/angstrom.
double reciprocal_distance(const Reciprocal_metric& g, const double d[3]) {
  const double d2 = g.g11 * d[0] * d[0] + g.g22 * d[1] * d[1] + g.g33 * d[2] * d[2] +
                    2.0 * (g.g12 * d[0] * d[1] + g.g13 * d[0] * d[2] + g.g23 * d[1] * d[2]);
  return std::sqrt(std::max(d2, 0.0));
}

}  // namespace

Real_matrix rotation_law(const Unit_cell& cell, const std::array<double, 3>& direction,
                         bool reciprocal, double angle_degrees) {
  const gemmi::UnitCell uc(cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma);
  // The columns of B are a*, b*, c* in Cartesian coordinates: the rows of the
  // fractionalization matrix.
  const gemmi::Mat33 b = uc.frac.mat.transpose();
  const gemmi::Vec3 v(direction[0], direction[1], direction[2]);
  gemmi::Vec3 axis = reciprocal ? b.multiply(v) : uc.orth.mat.multiply(v);
  axis = axis.normalized();
  const double angle = angle_degrees * std::numbers::pi / 180.0;
  const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
  const double x = axis.x, y = axis.y, z = axis.z;
  // Rodrigues' rotation matrix.
  const gemmi::Mat33 r(t * x * x + c, t * x * y - s * z, t * x * z + s * y, t * x * y + s * z,
                       t * y * y + c, t * y * z - s * x, t * x * z - s * y, t * y * z + s * x,
                       t * z * z + c);
  const gemmi::Mat33 m = b.inverse().multiply(r).multiply(b);
  Real_matrix law{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) law(i, j) = m[i][j];
  return law;
}

Twinned_model make_twinned_model(const Twinned_model_recipe& recipe) {
  Twinned_model result;
  const gemmi::SpaceGroup* sg = gemmi::find_spacegroup_by_name(recipe.space_group);
  if (sg == nullptr) {
    result.error = "unknown space group " + recipe.space_group;
    return result;
  }
  const gemmi::GroupOps ops = sg->operations();
  const Unit_cell& c = recipe.cell;
  const gemmi::UnitCell cell(c.a, c.b, c.c, c.alpha, c.beta, c.gamma);
  Splitmix64 random{recipe.seed * 0x9e3779b97f4a7c15ull + 17};

  // The structure: sites at random, none nearer than 1.2 angstrom to another or to an image.
  std::string cif = "data_random\n";
  const char* cell_names[] = {"length_a",    "length_b",   "length_c",
                              "angle_alpha", "angle_beta", "angle_gamma"};
  const double cell_values[] = {c.a, c.b, c.c, c.alpha, c.beta, c.gamma};
  for (int i = 0; i < 6; ++i)
    cif += std::string("_cell_") + cell_names[i] + " " + number(cell_values[i], 5) + "\n";
  cif += "loop_\n_space_group_symop_operation_xyz\n";
  for (const gemmi::Op& op : ops) cif += "'" + op.triplet() + "'\n";
  cif +=
      "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
      "_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n"
      "_atom_site_occupancy\n";
  std::vector<gemmi::Fractional> sites;
  for (int32_t i = 0; i < recipe.atoms; ++i) {
    const double pick = random.uniform();
    const char* element = i == 0 ? "S" : pick < 0.6 ? "C" : pick < 0.8 ? "N" : "O";
    gemmi::Fractional x;
    for (int attempt = 0; attempt < 10000; ++attempt) {
      x = gemmi::Fractional(random.uniform(), random.uniform(), random.uniform());
      bool clear = shortest_distance(cell, ops, x, x, true) > 1.2;
      for (const gemmi::Fractional& other : sites)
        clear = clear && shortest_distance(cell, ops, x, other, false) > 1.2;
      if (clear) break;
    }
    sites.push_back(x);
    const double u_iso = 0.015 + 0.02 * random.uniform();
    cif += std::string(element) + std::to_string(i + 1) + " " + element + " " + number(x.x, 6) +
           " " + number(x.y, 6) + " " + number(x.z, 6) + " " + number(u_iso, 5) + " 1\n";
  }
  result.model_cif = cif;
  const Model_structure_result model = read_model_cif_text(cif, "random structure");
  if (!model.ok()) {
    result.error = model.error;
    return result;
  }

  // The unique reflections out to d_min, absences left out.
  const Reciprocal_metric metric = reciprocal_metric(c).metric;
  const int32_t point_group = model.model.point_group;
  const double s_max = 1.0 / (recipe.d_min * recipe.d_min);
  const int32_t h_max = static_cast<int32_t>(c.a / recipe.d_min);
  const int32_t k_max = static_cast<int32_t>(c.b / recipe.d_min);
  const int32_t l_max = static_cast<int32_t>(c.c / recipe.d_min);
  std::vector<Miller_indices> unique;
  for (int32_t h = -h_max; h <= h_max; ++h)
    for (int32_t k = -k_max; k <= k_max; ++k)
      for (int32_t l = -l_max; l <= l_max; ++l) {
        const Miller_indices hkl{h, k, l};
        if ((h == 0 && k == 0 && l == 0) || metric.one_over_d_squared(hkl) > s_max) continue;
        // One per set of equal intensities: the smallest under the space group's rotations
        // and Friedel's law (gemmi's operations, not the analyses' own).
        if (Generator_symmetry::smallest_equivalent_under(ops, hkl, true) != hkl) continue;
        // gemmi's rule, not the analyses' own (exact in int for these small indices).
        if (ops.is_systematically_absent({h, k, l})) continue;
        unique.push_back(hkl);
      }

  // Each reflection's overlapping partners, then Fc^2 of every index needed at once.
  struct Partner {
    std::size_t element;
    Miller_indices hkl;
  };
  std::vector<std::vector<Partner>> partners(unique.size());
  std::vector<Miller_indices> needed = unique;
  for (std::size_t i = 0; i < unique.size(); ++i) {
    const Miller_indices& h = unique[i];
    for (std::size_t e = 0; e < recipe.twins.size(); ++e) {
      const Real_matrix& m = recipe.twins[e].law;
      const double x[3] = {m(0, 0) * h.h + m(0, 1) * h.k + m(0, 2) * h.l,
                           m(1, 0) * h.h + m(1, 1) * h.k + m(1, 2) * h.l,
                           m(2, 0) * h.h + m(2, 1) * h.k + m(2, 2) * h.l};
      const Miller_indices p{static_cast<int32_t>(std::lround(x[0])),
                             static_cast<int32_t>(std::lround(x[1])),
                             static_cast<int32_t>(std::lround(x[2]))};
      const double d[3] = {x[0] - p.h, x[1] - p.k, x[2] - p.l};
      if (reciprocal_distance(metric, d) > recipe.overlap_radius) continue;
      partners[i].push_back({e, p});
      needed.push_back(p);
    }
  }
  std::sort(needed.begin(), needed.end());
  needed.erase(std::unique(needed.begin(), needed.end()), needed.end());
  const std::vector<double> f_squared = model_f_squared(model.model, needed);
  const auto fc2 = [&](const Miller_indices& hkl) {
    return f_squared[static_cast<std::size_t>(std::lower_bound(needed.begin(), needed.end(), hkl) -
                                              needed.begin())];
  };

  // The twinned intensities, scaled to the mean asked for, with noise.
  double reference = 1.0;
  for (const Model_twin_element& e : recipe.twins) reference -= e.alpha;
  std::vector<double> twinned(unique.size());
  double sum = 0.0;
  for (std::size_t i = 0; i < unique.size(); ++i) {
    twinned[i] = reference * fc2(unique[i]);
    for (const Partner& p : partners[i]) twinned[i] += recipe.twins[p.element].alpha * fc2(p.hkl);
    sum += twinned[i];
    if (!partners[i].empty()) ++result.overlapped;
  }
  result.scale = sum > 0.0 ? recipe.mean_intensity * static_cast<double>(unique.size()) / sum : 1.0;
  Model_data& data = result.data;
  data.cell = c;
  data.space_group = model.model.space_group;
  data.point_group = point_group;
  data.source =
      "synthetic twin (" + recipe.space_group + ", seed " + std::to_string(recipe.seed) + ")";
  data.reflections.reserve(unique.size());
  // Counting noise beside a background: a third of the relative noise of the mean intensity.
  const double floor = recipe.noise / 3.0 * recipe.mean_intensity;
  for (std::size_t i = 0; i < unique.size(); ++i) {
    const double fo2 = result.scale * twinned[i];
    const double sigma = recipe.noise * fo2 + floor;
    data.reflections.push_back({unique[i], fo2 + sigma * normal(random), sigma, fc2(unique[i])});
  }
  return result;
}

std::vector<Measured_reflection> model_observations(const Model_data& data) {
  std::vector<Measured_reflection> observations;
  observations.reserve(data.reflections.size());
  for (const Model_reflection& r : data.reflections) {
    observations.push_back({r.hkl, static_cast<float>(r.fo2), static_cast<float>(r.sigma)});
  }
  return observations;
}

std::vector<std::string> model_recipe_names() {
  return {"monoclinic", "triclinic", "pseudo-tetragonal", "untwinned"};
}

bool named_model_recipe(const std::string& name, Twinned_model_recipe& recipe) {
  recipe = Twinned_model_recipe{};
  if (name == "monoclinic") {
    // P21/c with beta 94.4 degrees, twinned by the twofold about the direct axis c, which the
    // lattice does not hold: a non-merohedral twin whose law is not integer.
    recipe.cell = {7.28, 9.74, 15.23, 90.0, 94.39, 90.0};
    recipe.space_group = "P 1 21/c 1";
    recipe.twins = {{rotation_law(recipe.cell, {0, 0, 1}, false, 180.0), 0.30}};
    recipe.seed = 11;
  } else if (name == "triclinic") {
    // P-1 on a cell like that of the real non-merohedral twin, twinned by the twofold about
    // the reciprocal axis a*.
    recipe.cell = {7.29, 12.40, 16.47, 98.33, 90.81, 99.25};
    recipe.space_group = "P -1";
    recipe.twins = {{rotation_law(recipe.cell, {1, 0, 0}, true, 180.0), 0.35}};
    recipe.atoms = 20;
    recipe.seed = 12;
  } else if (name == "pseudo-tetragonal") {
    // P21/c with a close to c and beta near 90 degrees: twinned by the fourfold about b of the
    // nearly tetragonal lattice, a law close to an integer one.
    recipe.cell = {8.02, 11.50, 7.98, 90.0, 90.35, 90.0};
    recipe.space_group = "P 1 21/c 1";
    recipe.twins = {{rotation_law(recipe.cell, {0, 1, 0}, false, 90.0), 0.40}};
    recipe.seed = 13;
  } else if (name == "untwinned") {
    recipe.cell = {7.28, 9.74, 15.23, 90.0, 94.39, 90.0};
    recipe.space_group = "P 1 21/c 1";
    recipe.seed = 14;
  } else {
    return false;
  }
  return true;
}
