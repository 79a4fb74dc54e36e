// Two passes over the index box of the resolution sphere: the first finds, for every spot of
// the reference domain, the spots of the other domains that lie on it (and marks them as
// taken); the second writes the groups and single reflections in box order.
#include "tools/twinned_hklf5.h"

#include <algorithm>
#include <cmath>

#include "hklf5/hklf5_format.h"
#include "tools/deterministic_random.h"
#include "tools/generator_symmetry.h"

namespace {

// Carries no state beyond the generator, so it is seeded by plain aggregate initialisation. One
// normal() advances the generator by twelve uniforms, so adding or removing a call changes all
// later values of the same seed.
struct Random : Splitmix64 {
  // Approximately normal: the sum of twelve uniforms less six.
  double normal() {
    // A uniform on 0 to 1 has mean 1/2 and variance 1/12, so twelve of them sum to mean 6 and
    // variance 1. The result cannot lie beyond 6 either way.
    double sum = 0.0;
    for (int i = 0; i < 12; ++i) sum += uniform();
    return sum - 6.0;
  }
};

// Direct metric G (angstrom^2), row by row.
Real_matrix direct_metric(const Unit_cell& cell) {
  const double to_radians = 3.14159265358979323846 / 180.0;
  const double ca = std::cos(cell.alpha * to_radians);
  const double cb = std::cos(cell.beta * to_radians);
  const double cg = std::cos(cell.gamma * to_radians);
  return {cell.a * cell.a,      cell.a * cell.b * cg, cell.a * cell.c * cb,
          cell.a * cell.b * cg, cell.b * cell.b,      cell.b * cell.c * ca,
          cell.a * cell.c * cb, cell.b * cell.c * ca, cell.c * cell.c};
}

// Takes real numbers, because it serves both for 1/d^2 of whole indices and for the squared length
// of a fractional index difference.
double quadratic(const Reciprocal_metric& g, double h, double k, double l) {
  return g.g11 * h * h + g.g22 * k * k + g.g33 * l * l +
         2.0 * (g.g12 * h * k + g.g13 * h * l + g.g23 * k * l);
}

// The index box that holds the sphere, and a flag per position.
struct Box {
  Miller_indices limit{};
  std::vector<uint8_t> flag;
  // h runs slowest and l fastest. With limits 1, 1, 1 the origin is at (1 * 3 + 1) * 3 + 1 = 13
  // and the last corner at 26. The indices must have passed inside(), since a negative sum would
  // wrap to a huge position.
  std::size_t position(const Miller_indices& x) const {
    const std::size_t k_span = 2 * static_cast<std::size_t>(limit[1]) + 1;
    const std::size_t l_span = 2 * static_cast<std::size_t>(limit[2]) + 1;
    return ((static_cast<std::size_t>(x[0] + limit[0]) * k_span) +
            static_cast<std::size_t>(x[1] + limit[1])) *
               l_span +
           static_cast<std::size_t>(x[2] + limit[2]);
  }
  bool inside(const Miller_indices& x) const {
    for (std::size_t i = 0; i < 3; ++i) {
      if (x[i] < -limit[i] || x[i] > limit[i]) return false;
    }
    return true;
  }
};

// The intensity |F|^2 of a reflection: the same for every equivalent under the point group
// (gemmi's operations), exponentially distributed with mean 1000 (Wilson's acentric
// distribution).
double structure_intensity(const Miller_indices& x, const Generator_symmetry& symmetry,
                           uint64_t seed) {
  const Miller_indices smallest = symmetry.smallest(x, false);
  // Twenty bits per index, so that no two triples collide while the indices stay within -524288 to
  // 524287; -1 becomes 0xfffff in its field.
  const uint64_t packed =
      (static_cast<uint64_t>(static_cast<uint32_t>(smallest.h) & 0xfffff) << 40) |
      (static_cast<uint64_t>(static_cast<uint32_t>(smallest.k) & 0xfffff) << 20) |
      (static_cast<uint64_t>(static_cast<uint32_t>(smallest.l) & 0xfffff));
  // A new generator for each call makes the intensity depend on the seed and the representative
  // indices alone, not on when or how often it is asked for.
  Random random{{seed * 0x9e3779b97f4a7c15ULL ^ packed}};
  random.next();
  const double a = random.normal();
  const double b = random.normal();
  // The sum of two squared normal deviates is close to exponential with mean 2, hence the factor
  // 500 for a mean of 1000.
  return 500.0 * (a * a + b * b);
}

// Misindexing alters only the written indices; flags and intensities go by the true ones.
struct Partner {
  uint32_t component;      // 2, 3, ...
  Miller_indices indices;  // as written (misindexed or not)
  Miller_indices true_indices;
};

}  // namespace

// The length of u cancels, but u must not be zero because ugu is a divisor. For a cell with right
// angles and u = (0, 0, 1) the law is diagonal with -1, -1, 1.
Synthetic_law twofold_about_direct_row(const Unit_cell& cell, const std::array<double, 3>& u) {
  const Real_matrix g = direct_metric(cell);
  std::array<double, 3> gu{};
  for (std::size_t r = 0; r < 3; ++r) {
    gu[r] = g(r, 0) * u[0] + g(r, 1) * u[1] + g(r, 2) * u[2];
  }
  const double ugu = u[0] * gu[0] + u[1] * gu[1] + u[2] * gu[2];
  Synthetic_law law{};
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t c = 0; c < 3; ++c) {
      law(r, c) = 2.0 * gu[r] * u[c] / ugu - (r == c ? 1.0 : 0.0);
    }
  }
  return law;
}

// For the c axis the k, l element of the law is 2 b cos(alpha) / c = 2 * 12.3954 * (-0.14487) /
// 16.4708 = -0.2181.
Unit_cell triclinic_test_cell() {
  return {7.28550, 12.39540, 16.47080, 98.32998, 90.80698, 99.24500};
}

// Needs one fraction per component, the reference first. The flags are bytes with one bit per
// component, so the scheme holds at most eight components.
Synthetic_data make_twinned_hklf5(const Synthetic_twin& twin) {
  const Generator_symmetry symmetry(twin.point_group);
  const Reciprocal_metric metric = reciprocal_metric(twin.cell).metric;
  const double limit = 1.0 / (twin.d_min * twin.d_min);
  Box box;
  // Within the sphere |h| is at most a / d_min, also in oblique cells, so truncation loses no
  // spot: 10 / 0.8 = 12.5 gives 12.
  box.limit = {static_cast<int32_t>(twin.cell.a / twin.d_min),
               static_cast<int32_t>(twin.cell.b / twin.d_min),
               static_cast<int32_t>(twin.cell.c / twin.d_min)};
  const std::size_t components = twin.laws.size() + 1;
  const std::size_t box_size = box.position(box.limit) + 1;
  box.flag.assign(box_size, 0);  // bit n-1: the spot of component n is taken by a group
  // The box test also keeps images under a law from reaching position() out of range.
  const auto in_sphere = [&](const Miller_indices& x) {
    return !(x[0] == 0 && x[1] == 0 && x[2] == 0) && box.inside(x) &&
           quadratic(metric, x[0], x[1], x[2]) <= limit;
  };
  const auto each_spot = [&](auto&& visit) {
    for (int32_t h = -box.limit[0]; h <= box.limit[0]; ++h) {
      for (int32_t k = -box.limit[1]; k <= box.limit[1]; ++k) {
        for (int32_t l = -box.limit[2]; l <= box.limit[2]; ++l) {
          const Miller_indices x{h, k, l};
          if (in_sphere(x)) visit(x);
        }
      }
    }
  };
  // The partners of a reference spot: component n's spot nearest the law's image, when it lies
  // within the overlap distance and inside the sphere.
  const auto partners_of = [&](const Miller_indices& x, std::vector<Partner>& partners) {
    partners.clear();
    for (std::size_t n = 0; n < twin.laws.size(); ++n) {
      const Synthetic_law& m = twin.laws[n];
      std::array<double, 3> v{};
      Miller_indices y{};
      for (std::size_t r = 0; r < 3; ++r) {
        v[r] = m(r, 0) * x[0] + m(r, 1) * x[1] + m(r, 2) * x[2];
        y[r] = static_cast<int32_t>(std::lround(v[r]));
      }
      // Rounding can leave a tiny negative square, which the square root would turn into NaN.
      const double distance =
          std::sqrt(std::max(0.0, quadratic(metric, v[0] - y[0], v[1] - y[1], v[2] - y[2])));
      // Without an overlap distance, the small tolerance still accepts images that miss whole
      // indices only by rounding.
      const bool overlaps = twin.overlap > 0.0 ? distance <= twin.overlap : distance < 1e-9;
      if (overlaps && in_sphere(y)) {
        partners.push_back({static_cast<uint32_t>(n + 2), y, y});
      }
    }
  };
  std::vector<Partner> partners;
  // This pass must end before anything is written: a spot met early in the box may be taken by a
  // reference spot that comes much later.
  each_spot([&](const Miller_indices& x) {
    partners_of(x, partners);
    for (const Partner& p : partners) {
      box.flag[box.position(p.true_indices)] |= static_cast<uint8_t>(1u << (p.component - 1));
    }
  });

  Synthetic_data data;
  data.singles.assign(components, 0);
  Random random{{twin.seed}};
  // For intensity 1000 and noise 0.02 the variance is 400 + 1000 + 1, so sigma is about 37.4. That
  // sigma is written even where the scatter is made larger.
  const auto observed = [&](double intensity, float& sigma) {
    const double s = std::sqrt(twin.noise * twin.noise * intensity * intensity + intensity + 1.0);
    sigma = static_cast<float>(s);
    if (twin.error_k == 1.0 && twin.error_g == 0.0 && twin.shifted == 0.0) {
      return static_cast<float>(intensity + s * random.normal());
    }
    const double scatter =
        twin.error_k * std::sqrt(s * s + twin.error_g * twin.error_g * intensity * intensity);
    double value = intensity + scatter * random.normal();
    if (twin.shifted > 0.0 && random.uniform() < twin.shifted) {
      value += (random.next() % 2 == 0 ? 10.0 : -10.0) * scatter;
      // The count is raised only after writing, so the coming line is lines + 1; observed() must
      // therefore run before the count changes.
      data.shifted_lines.push_back(data.lines + 1);
    }
    return static_cast<float>(value);
  };
  std::string& text = data.text;
  bool full = false;
  // Once something does not fit, full stays set, so no later single slips in after a skipped
  // group. A group is asked for as a whole and is never cut.
  const auto room_for = [&](int64_t lines) {
    full = full || (twin.max_lines > 0 && data.lines + lines > twin.max_lines);
    return !full;
  };
  each_spot([&](const Miller_indices& x) {
    if (full) return;
    partners_of(x, partners);
    if (partners.empty()) {
      if (!room_for(1)) return;
      float sigma = 0.0f;
      const float i =
          observed(twin.fractions[0] * structure_intensity(x, symmetry, twin.seed), sigma);
      append_hklf5_line(text, {x[0], x[1], x[2]}, i, sigma, 1);
      ++data.lines;
      ++data.singles[0];
    } else {
      if (!room_for(static_cast<int64_t>(partners.size()) + 1)) return;
      double total = twin.fractions[0] * structure_intensity(x, symmetry, twin.seed);
      for (Partner& p : partners) {
        total += twin.fractions[p.component - 1] *
                 structure_intensity(p.true_indices, symmetry, twin.seed);
        if (twin.misindexed > 0.0 && random.uniform() < twin.misindexed) {
          const std::size_t which = static_cast<std::size_t>(random.next() % 3);
          p.indices[which] += random.next() % 2 == 0 ? 1 : -1;
          ++data.misindexed_groups;
        }
      }
      float sigma = 0.0f;
      const float i = observed(total, sigma);
      // A negative component number ties a line to the next one, so the reference line with its
      // positive number must close the group. All its lines carry the same intensity and sigma.
      for (const Partner& p : partners) {
        append_hklf5_line(text, {p.indices[0], p.indices[1], p.indices[2]}, i, sigma,
                          -static_cast<int32_t>(p.component));
      }
      append_hklf5_line(text, {x[0], x[1], x[2]}, i, sigma, 1);
      data.lines += static_cast<int64_t>(partners.size()) + 1;
      ++data.groups;
    }
    // The spots of the other components at these indices that no group took.
    const uint8_t taken = box.flag[box.position(x)];
    // Starts at 2 because the reference spot has been written above. With taken = 2 (bit 1 set)
    // component 2 is skipped and component 3 still gets its line.
    for (std::size_t n = 2; n <= components; ++n) {
      if ((taken >> (n - 1)) & 1u) continue;
      if (!room_for(1)) return;
      float sigma = 0.0f;
      const float i =
          observed(twin.fractions[n - 1] * structure_intensity(x, symmetry, twin.seed), sigma);
      append_hklf5_line(text, {x[0], x[1], x[2]}, i, sigma, static_cast<int32_t>(n));
      ++data.lines;
      ++data.singles[n - 1];
    }
  });
  // Written even when the line limit stopped the output, and not counted in lines.
  append_hklf5_line(text, {0, 0, 0}, 0.0f, 0.0f, 0);
  return data;
}
