// The imagined structure's intensities are a function of the reflection's equivalence class:
// one draw per class from a generator seeded by the class's representative, so that every
// equivalent and every twin domain sees the same value. The symmetry (equivalents, centric
// reflections, epsilon) is gemmi's, not the analyses' own (tools/generator_symmetry.h).
#include "tools/twinned_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/deterministic_random.h"
#include "tools/generator_symmetry.h"

namespace {

// A generator seeded by the indices and the recipe's seed.
Splitmix64 generator_for(Miller_indices hkl, uint64_t seed, uint64_t stream) {
  Splitmix64 g{seed * 0x100000001b3ull ^ stream};
  g.state ^= static_cast<uint64_t>(static_cast<uint32_t>(hkl.h)) * 0x9e3779b97f4a7c15ull;
  g.next();
  g.state ^= static_cast<uint64_t>(static_cast<uint32_t>(hkl.k)) * 0xbf58476d1ce4e5b9ull;
  g.next();
  g.state ^= static_cast<uint64_t>(static_cast<uint32_t>(hkl.l)) * 0x94d049bb133111ebull;
  g.next();
  return g;
}

// The natural logarithm from + - * / and the exact frexp, so that the files come out the same
// whatever the machine's C library: x = m 2^e with m in [sqrt(1/2), sqrt(2)), and
// ln m = 2 artanh((m - 1)/(m + 1)) as a series.
double log_of(double x) {
  int e = 0;
  double m = std::frexp(x, &e);
  if (m < 0.7071067811865476) {
    m *= 2.0;
    --e;
  }
  const double t = (m - 1.0) / (m + 1.0);
  const double t2 = t * t;
  double term = t, sum = 0.0;
  for (int n = 1; n < 60; n += 2) {
    sum += term / n;
    term *= t2;
  }
  return 2.0 * sum + e * 0.6931471805599453;
}

// A normal deviate by the polar method (square roots are exact in IEEE arithmetic).
double normal(Splitmix64& g) {
  for (;;) {
    const double u = 2.0 * g.uniform() - 1.0;
    const double v = 2.0 * g.uniform() - 1.0;
    const double s = u * u + v * v;
    if (s > 0.0 && s < 1.0) return u * std::sqrt(-2.0 * log_of(s) / s);
  }
}

struct Structure {
  const Twinned_data_recipe& recipe;
  Generator_symmetry symmetry;
  Reciprocal_metric metric;

  // |F|^2 of the imagined untwinned crystal: epsilon Sigma(s) times an exponential (acentric)
  // or a squared normal (centric) deviate.
  double intensity(Miller_indices hkl) const {
    if (hkl == Miller_indices{}) return 0.0;
    Splitmix64 g = generator_for(symmetry.representative(hkl), recipe.seed, 1);
    const double s = metric.one_over_d_squared(hkl);
    const double sigma =
        recipe.mean_intensity * exp_of(-recipe.b_factor * s / 2.0, 20) * symmetry.epsilon(hkl);
    if (symmetry.centric(hkl)) {
      const double z = normal(g);
      return sigma * z * z;
    }
    return -sigma * log_of(1.0 - g.uniform());
  }
};

}  // namespace

std::vector<Measured_reflection> make_twinned_data(const Twinned_data_recipe& recipe) {
  const Structure structure{recipe, Generator_symmetry(recipe.point_group),
                            reciprocal_metric(recipe.cell).metric};
  double first = 1.0;
  for (const Twin_domain& d : recipe.domains) first -= d.fraction;
  const double s_max = 1.0 / (recipe.d_min * recipe.d_min);
  const int32_t limits[3] = {static_cast<int32_t>(recipe.cell.a / recipe.d_min) + 1,
                             static_cast<int32_t>(recipe.cell.b / recipe.d_min) + 1,
                             static_cast<int32_t>(recipe.cell.c / recipe.d_min) + 1};
  std::vector<Measured_reflection> out;
  for (int32_t h = -limits[0]; h <= limits[0]; ++h)
    for (int32_t k = -limits[1]; k <= limits[1]; ++k)
      for (int32_t l = -limits[2]; l <= limits[2]; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        if (structure.metric.one_over_d_squared({h, k, l}) > s_max) continue;
        const Miller_indices hkl{h, k, l};
        double value = first * structure.intensity(hkl);
        for (const Twin_domain& d : recipe.domains)
          value += d.fraction * structure.intensity(d.law * hkl);
        // Counting statistics with a background: sigma^2 = I/2 + 4, scaled for weak data.
        const double sigma = recipe.sigma_scale * std::sqrt(std::max(value, 0.0) * 0.5 + 4.0);
        Splitmix64 g = generator_for(hkl, recipe.seed, 2);
        const double measured = value + sigma * normal(g);
        out.push_back({hkl, static_cast<float>(measured), static_cast<float>(sigma)});
      }
  return out;
}

std::string hklf4_text(const std::vector<Measured_reflection>& observations) {
  std::string text;
  char line[64];
  for (const Measured_reflection& o : observations) {
    std::snprintf(line, sizeof line, "%4d%4d%4d%8.2f%8.2f   1\n", o.hkl.h, o.hkl.k, o.hkl.l,
                  static_cast<double>(o.intensity), static_cast<double>(o.sigma));
    text += line;
  }
  text += "   0   0   0    0.00    0.00   0\n";
  return text;
}

namespace {

// Point groups by their number in the 37 settings.
constexpr int32_t pg_2 = 3, pg_222 = 6, pg_4 = 9, pg_4_m = 11;

}  // namespace

std::vector<std::string> recipe_names() {
  return {"tetragonal", "monoclinic", "threefold", "untwinned", "centric-twin", "large"};
}

bool named_recipe(const std::string& name, Twinned_data_recipe& recipe) {
  recipe = Twinned_data_recipe{};
  if (name == "tetragonal") {
    // Merohedral: point group 4, twinned by the twofold along [110] of the tetragonal lattice.
    recipe.cell = {8.0, 8.0, 14.0, 90.0, 90.0, 90.0};
    recipe.point_group = pg_4;
    recipe.domains = {{{0, 1, 0, 1, 0, 0, 0, 0, -1}, 0.30}};
    recipe.d_min = 0.7;
  } else if (name == "monoclinic") {
    // Pseudo-merohedral: point group 2 (b unique) with beta 90.2 degrees, twinned by the
    // twofold along a of the pseudo-orthorhombic lattice.
    recipe.cell = {6.0, 14.0, 9.0, 90.0, 90.2, 90.0};
    recipe.point_group = pg_2;
    recipe.domains = {{{1, 0, 0, 0, -1, 0, 0, 0, -1}, 0.25}};
    recipe.d_min = 0.7;
  } else if (name == "threefold") {
    // A monoclinic crystal (point group 2, b unique) on an exactly hexagonal lattice whose
    // sixfold axis is b (a = c, beta 120 degrees): three domains related by the threefold
    // rotation about b.
    recipe.cell = {9.0, 7.0, 9.0, 90.0, 120.0, 90.0};
    recipe.point_group = pg_2;
    recipe.domains = {{{0, 0, 1, 0, 1, 0, -1, 0, -1}, 0.30}, {{-1, 0, -1, 0, 1, 0, 1, 0, 0}, 0.25}};
    recipe.d_min = 0.7;
  } else if (name == "untwinned") {
    recipe.cell = {7.0, 9.0, 11.0, 90.0, 90.0, 90.0};
    recipe.point_group = pg_222;
    recipe.d_min = 0.7;
  } else if (name == "centric-twin") {
    // A centrosymmetric crystal (point group 4/m) twinned by the twofold along [110] with two
    // equal domains: every reflection is centric.
    recipe.cell = {7.0, 7.0, 12.0, 90.0, 90.0, 90.0};
    recipe.point_group = pg_4_m;
    recipe.domains = {{{0, 1, 0, 1, 0, 0, 0, 0, -1}, 0.5}};
    recipe.d_min = 0.7;
  } else if (name == "large") {
    // About a million lines for the benchmark: the tetragonal twin in a larger cell.
    recipe.cell = {40.0, 40.0, 60.0, 90.0, 90.0, 90.0};
    recipe.point_group = pg_4;
    recipe.domains = {{{0, 1, 0, 1, 0, 0, 0, 0, -1}, 0.30}};
    recipe.d_min = 0.73;
    recipe.b_factor = 10.0;
  } else {
    return false;
  }
  return true;
}
