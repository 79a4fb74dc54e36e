// Writes the example data set: a monoclinic crystal (Laue class 2/m, b unique, space group
// P2(1)/c) with a pseudo-tetragonal cell (a close to c, beta close to 90 degrees), twinned by a
// twofold axis along c and a fourfold axis along b. Own random numbers, exactly rounded arithmetic.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "hklf5/hklf5_format.h"
#include "symmetry/miller_indices.h"
#include "tools/deterministic_random.h"

namespace {

struct Random : Splitmix64 {
  // Approximately normal: the sum of twelve uniforms less six.
  double normal() {
    double sum = 0.0;
    for (int i = 0; i < 12; ++i) sum += uniform();
    return sum - 6.0;
  }
};

constexpr int exp_terms = 14;

// Newton's iteration; exact enough for sigmas and the same everywhere.
double square_root(double x) {
  if (x <= 0.0) return 0.0;
  double r = x > 1.0 ? x : 1.0;
  for (int i = 0; i < 60; ++i) r = 0.5 * (r + x / r);
  return r;
}

using Index = Miller_indices;

// Index ranges of the measured shell (an ellipsoid, as a resolution limit would cut it).
constexpr int32_t h_limit = 4;
constexpr int32_t k_limit = 3;
constexpr int32_t l_limit = 6;

double resolution_fraction(const Index& x) {
  const double h = x.h / (h_limit + 0.5);
  const double k = x.k / (k_limit + 0.5);
  const double l = x.l / (l_limit + 0.5);
  return h * h + k * k + l * l;
}

// Twin laws from the reference domain to domains 2 and 3: twofold along c (-1 0 0 / 0 -1 0 /
// 0 0 1) and fourfold along b (0 0 1 / 0 1 0 / -1 0 0). Neither belongs to 2/m.
Index twofold_c(const Index& x) { return {-x.h, -x.k, x.l}; }
Index fourfold_b(const Index& x) { return {x.l, x.k, -x.h}; }

// Where the twin domains' spots meet. With beta a little off 90 degrees, the twofold along c
// maps c* onto a vector tilted by twice that angle in the a*c* plane, so a spot of the second
// domain drifts from its partner in proportion to l. The fourfold along b swaps a* and c*, so
// the mismatch of a and c (and of beta) moves the third domain's spots away from b* with h and l.
bool meets_twofold_domain(const Index& x) { return x.l >= -1 && x.l <= 1; }
bool meets_fourfold_domain(const Index& x) { return x.h * x.h + x.l * x.l <= 1; }

// The true intensity of a reflection: the same for all its 2/m equivalents, spread
// log-uniformly, falling off with resolution; zero for the glide and screw absences.
double true_intensity(const Index& x) {
  if (x.h == 0 && x.l == 0 && x.k % 2 != 0) return 0.0;  // 0k0, k odd: 2(1) along b
  if (x.k == 0 && x.l % 2 != 0) return 0.0;              // h0l, l odd: c glide
  const Index equivalents[] = {x, {-x.h, x.k, -x.l}, {x.h, -x.k, x.l}, {-x.h, -x.k, -x.l}};
  Index unique = equivalents[0];
  for (const Index& e : equivalents) {
    if (e < unique) unique = e;
  }
  const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(unique.h + 64)) << 16) ^
                       (static_cast<uint64_t>(static_cast<uint32_t>(unique.k + 64)) << 8) ^
                       static_cast<uint64_t>(static_cast<uint32_t>(unique.l + 64));
  Random random{key * 0x2545f4914f6cdd1dULL + 20180821};
  // From 0.5 up to about 30000 (11 is ln of the ratio), weaker at high resolution.
  return 0.5 * exp_of(11.0 * random.uniform(), exp_terms) *
         exp_of(-1.5 * resolution_fraction(x), exp_terms);
}

struct Line {
  Index index;
  int32_t component;
};

struct Spot {
  std::vector<Line> lines;  // members first, the closing line last
  double calculated;        // composite intensity before counting noise
};

// Volume fractions of the three domains.
constexpr double fraction_1 = 0.62;
constexpr double fraction_2 = 0.29;
constexpr double fraction_3 = 0.09;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_example OUTPUT_FILE\n");
    return 2;
  }
  Random random{0x5eed2f01dULL};
  std::vector<Spot> spots;
  // How often one orientation of a reflection is recorded: not at all (outside the scanned
  // part of reciprocal space), once, or twice where runs overlap.
  const auto times_recorded = [&random](double once, double twice) {
    const double u = random.uniform();
    return u < twice ? 2 : u < twice + once ? 1 : 0;
  };
  for (int32_t h = -h_limit; h <= h_limit; ++h) {
    for (int32_t k = -k_limit; k <= k_limit; ++k) {
      for (int32_t l = -l_limit; l <= l_limit; ++l) {
        const Index x{h, k, l};
        if ((h == 0 && k == 0 && l == 0) || resolution_fraction(x) > 1.0) continue;
        const bool with_2 = meets_twofold_domain(x);
        const bool with_3 = meets_fourfold_domain(x);
        // The reference domain's reflection, with the partners that fall on the same spot;
        // reflections of domains 2 and 3 alone are rarer and weaker.
        for (int n = times_recorded(0.42, 0.12); n > 0; --n) {
          Spot spot{{}, fraction_1 * true_intensity(x)};
          if (with_2) {
            spot.lines.push_back({twofold_c(x), -2});
            spot.calculated += fraction_2 * true_intensity(twofold_c(x));
          }
          if (with_3) {
            spot.lines.push_back({fourfold_b(x), -3});
            spot.calculated += fraction_3 * true_intensity(fourfold_b(x));
          }
          spot.lines.push_back({x, 1});
          spots.push_back(spot);
        }
        // A reflection of domain 2 (or 3) with these indices lies apart from the reference
        // domain's spots exactly when the reference reflection it maps onto does.
        for (int n = with_2 ? 0 : times_recorded(0.22, 0.05); n > 0; --n) {
          spots.push_back({{{x, 2}}, fraction_2 * true_intensity(x)});
        }
        for (int n = with_3 ? 0 : times_recorded(0.06, 0.0); n > 0; --n) {
          spots.push_back({{{x, 3}}, fraction_3 * true_intensity(x)});
        }
      }
    }
  }
  // Frames come in no order of the indices: shuffle the spots (Fisher-Yates).
  for (std::size_t i = spots.size(); i > 1; --i) {
    const std::size_t j = static_cast<std::size_t>(random.next() % i);
    std::swap(spots[i - 1], spots[j]);
  }
  std::string text;
  for (const Spot& spot : spots) {
    // Counting statistics plus a few percent of the intensity, then measured with that error.
    const double sigma =
        square_root(spot.calculated + 0.0009 * spot.calculated * spot.calculated) + 0.4;
    const double observed = spot.calculated + sigma * random.normal();
    const double reported_sigma = sigma * (1.0 + 0.1 * random.normal());
    // Every line of an overlap group carries the intensity of the whole spot.
    for (const Line& line : spot.lines) {
      append_hklf5_line(text, line.index, static_cast<float>(observed),
                        static_cast<float>(reported_sigma), line.component);
    }
  }
  append_hklf5_line(text, {0, 0, 0}, 0.0f, 0.0f, 0);
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) != 0 || !written) {
    std::perror(argv[1]);
    return 2;
  }
  return 0;
}
