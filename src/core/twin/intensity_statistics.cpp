// Intensity statistics for twinning. The L-test follows Padilla & Yeates (2003), Acta Cryst.
// D59, 1124-1130: L = (I1 - I2)/(I1 + I2) over pairs of reflections close in reciprocal space,
// whose index differences are even in every index so that lattice centring and
// pseudo-translations, which make reflections of one parity class weak together, do not bias
// the pairs. The moments follow the Wilson statistics of normalised intensities
// E^2 = I/(epsilon <I/epsilon>) in resolution shells (Wilson 1949; the twinned forms as in
// Stanley 1972 and Yeates 1997).
#include "twin/intensity_statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "crystal/resolution_shells.h"
#include "symmetry/index_key.h"
#include "symmetry/point_group_table.h"
#include "text/number_text.h"

namespace {

uint64_t hash_of(uint64_t key, uint64_t mask) {
  return ((key * 0x9E3779B97F4A7C15ull) >> 20) & mask;
}

}  // namespace

// --- Merged data ---

std::optional<Miller_indices> Merged_data::representative(Miller_indices hkl) const {
  // Every image needs a key: a representative chosen among some of the images only could
  // differ between equivalents, which would then not merge.
  if (!has_index_key(hkl)) return std::nullopt;
  uint64_t best = index_key(hkl);
  for (const Index_matrix& m : laue_rotations_) {
    const std::array<int64_t, 3> x = exact_product(m, hkl);
    if (!has_index_key(x[0]) || !has_index_key(x[1]) || !has_index_key(x[2])) return std::nullopt;
    const Miller_indices image{static_cast<int32_t>(x[0]), static_cast<int32_t>(x[1]),
                               static_cast<int32_t>(x[2])};
    best = std::max({best, index_key(image), index_key(-image)});
  }
  return indices_of_key(best);
}

int64_t Merged_data::find_key(uint64_t key) const {
  if (slots_.empty()) return -1;
  for (uint64_t slot = hash_of(key, mask_);; slot = (slot + 1) & mask_) {
    const uint64_t stored = slots_[slot];
    if (stored == 0) return -1;
    if (stored == key + 1) return positions_[slot];
  }
}

void Merged_data::insert_key(uint64_t key, uint32_t position) {
  uint64_t slot = hash_of(key, mask_);
  while (slots_[slot] != 0) slot = (slot + 1) & mask_;
  slots_[slot] = key + 1;
  positions_[slot] = position;
}

int64_t Merged_data::find(Miller_indices hkl) const {
  if (!has_index_key(hkl)) return -1;
  // Inside the asymmetric unit the indices are their own representative: one probe.
  const int64_t direct = find_key(index_key(hkl));
  if (direct >= 0) return direct;
  const std::optional<Miller_indices> r = representative(hkl);
  if (!r) return -1;
  return find_key(index_key(*r));
}

Merged_data merge_observations(std::span<const Measured_reflection> observations,
                               const Reflection_symmetry& symmetry,
                               const Reciprocal_metric* metric) {
  Merged_data data;
  data.laue_rotations_ = symmetry.laue_rotations();
  std::size_t capacity = 1024;
  while (capacity < 2 * observations.size()) capacity *= 2;
  data.slots_.assign(capacity, 0);
  data.positions_.assign(capacity, 0);
  data.mask_ = capacity - 1;
  std::vector<double> sigma_squares;
  std::vector<uint32_t> counts;
  for (const Measured_reflection& o : observations) {
    if (o.hkl == Miller_indices{}) continue;
    const std::optional<Miller_indices> hkl = data.representative(o.hkl);
    if (!hkl) {
      ++data.out_of_range;
      continue;
    }
    if (symmetry.is_absent(*hkl)) {
      ++data.absent;
      continue;
    }
    ++data.observations;
    const uint64_t key = index_key(*hkl);
    int64_t position = data.find_key(key);
    if (position < 0) {
      position = static_cast<int64_t>(data.reflections_.size());
      data.insert_key(key, static_cast<uint32_t>(position));
      Merged_reflection r;
      r.hkl = *hkl;
      data.reflections_.push_back(r);
      sigma_squares.push_back(0.0);
      counts.push_back(0);
    }
    const std::size_t p = static_cast<std::size_t>(position);
    data.reflections_[p].intensity += static_cast<double>(o.intensity);
    sigma_squares[p] += static_cast<double>(o.sigma) * static_cast<double>(o.sigma);
    ++counts[p];
  }
  for (std::size_t i = 0; i < data.reflections_.size(); ++i) {
    Merged_reflection& r = data.reflections_[i];
    const double n = counts[i];
    r.intensity /= n;
    r.sigma = std::sqrt(sigma_squares[i]) / n;
    r.epsilon = symmetry.epsilon(r.hkl);
    r.centric = symmetry.is_centric(r.hkl);
    if (metric != nullptr) r.s = metric->one_over_d_squared(r.hkl);
  }
  data.has_resolution = metric != nullptr;
  return data;
}

// --- The tests ---

double expected_cumulative_l(double x, bool centric, bool perfect_twin) {
  x = std::clamp(x, 0.0, 1.0);
  // Untwinned acentric, and a perfect twin of centric reflections (whose sum of two centric
  // intensities is distributed as one acentric intensity): |L| is uniform.
  if (centric == perfect_twin) return x;
  if (centric) return 2.0 / std::numbers::pi * std::asin(x);  // untwinned centric
  return x * (3.0 - x * x) / 2.0;                             // perfect twin, acentric
}

namespace {

struct L_sums {
  double abs_l = 0.0;
  double l2 = 0.0;
  std::size_t pairs = 0;
  std::size_t weak = 0;
  std::array<std::size_t, cumulative_points> counts{};

  void add(double a, double b) {
    const double l = (a - b) / (a + b);
    const double m = std::fabs(l);
    abs_l += m;
    l2 += l * l;
    ++pairs;
    const double scaled = std::ceil(m * (cumulative_points - 1) - 1e-12);
    const std::size_t bin = static_cast<std::size_t>(
        std::clamp(scaled, 0.0, static_cast<double>(cumulative_points - 1)));
    ++counts[bin];
  }

  void store(Class_statistics& c) const {
    c.pairs = pairs;
    c.weak_pairs = weak;
    if (pairs == 0) return;
    const double n = static_cast<double>(pairs);
    c.mean_abs_l = Twin_figure::of(abs_l / n);
    c.mean_l2 = Twin_figure::of(l2 / n);
    std::size_t running = 0;
    for (int i = 0; i < cumulative_points; ++i) {
      running += counts[static_cast<std::size_t>(i)];
      c.cumulative_l[static_cast<std::size_t>(i)] = static_cast<double>(running) / n;
    }
  }
};

// The second moment is corrected for the measurement errors: a measured intensity I + e with
// <e> = 0 has <(I + e)^2> = <I^2> + sigma^2, so sum(E^4) takes sigma^2/(epsilon <I/epsilon>)^2
// off each term.
struct Moment_sums {
  double e2 = 0.0, e4 = 0.0, abs_e2_minus_1 = 0.0;
  std::size_t n = 0;
  void store(Class_statistics& c) const {
    c.reflections = n;
    if (n < min_moment_reflections || !(e2 > 0.0)) return;
    const double count = static_cast<double>(n);
    const double mean = e2 / count;
    c.second_moment = Twin_figure::of((e4 / count) / (mean * mean));
    c.mean_abs_e2_minus_1 = Twin_figure::of(abs_e2_minus_1 / count);
  }
};

// Which reflections the tests use (the resolution range, weak shells at the high-resolution
// end left out) and each one's <I/epsilon> over its neighbours in resolution (empty without a
// cell).
struct Resolution_use {
  std::vector<uint8_t> used;
  std::vector<double> normaliser;
};

Resolution_use choose_resolution(const Merged_data& data, Intensity_tests& t) {
  const std::vector<Merged_reflection>& r = data.reflections();
  const std::size_t n = r.size();
  // The resolution used: equal-count shells of about 200 reflections (at most 20); weak
  // shells at the high-resolution end are left out.
  Resolution_use use;
  use.used.assign(n, 1);
  std::vector<uint8_t>& used = use.used;
  std::vector<double>& normaliser = use.normaliser;
  std::vector<std::size_t> shell_index(n, 0);
  if (data.has_resolution && n > 0) {
    std::vector<double> s(n);
    for (std::size_t i = 0; i < n; ++i) s[i] = r[i].s;
    const int32_t count = static_cast<int32_t>(std::clamp<std::size_t>(n / 200, 1, 20));
    const std::vector<Resolution_shell> shells = make_shells(s, count, {});
    std::vector<double> sum_i_over_sigma(shells.size(), 0.0);
    std::vector<std::size_t> with_sigma(shells.size(), 0);
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t b = shell_of(shells, r[i].s);
      shell_index[i] = b;
      if (r[i].sigma > 0.0) {
        sum_i_over_sigma[b] += r[i].intensity / r[i].sigma;
        ++with_sigma[b];
      }
    }
    std::size_t kept = shells.size();
    while (kept > 1 && with_sigma[kept - 1] > 0 &&
           sum_i_over_sigma[kept - 1] / static_cast<double>(with_sigma[kept - 1]) <
               weak_shell_i_over_sigma) {
      --kept;
    }
    // A data set weak throughout is used whole: the tests say what they can.
    if (kept == 1 && with_sigma[0] > 0 &&
        sum_i_over_sigma[0] / static_cast<double>(with_sigma[0]) < weak_shell_i_over_sigma) {
      kept = shells.size();
      t.weak_throughout = true;
    }
    t.shells = shells.size();
    t.shells_dropped = shells.size() - kept;
    t.d_max = shells.front().d_max;
    t.d_min = shells[kept - 1].d_min;
    for (std::size_t i = 0; i < n; ++i) used[i] = shell_index[i] < kept;
    // <I/epsilon> for each reflection over the normalisation_window reflections nearest to it
    // in resolution (a shell centred on it): wide fixed shells would mix the strong and weak
    // ends of a steep fall-off and inflate the moments.
    std::vector<uint32_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b) { return r[a].s != r[b].s ? r[a].s < r[b].s : a < b; });
    std::vector<double> prefix(n + 1, 0.0);
    for (std::size_t p = 0; p < n; ++p)
      prefix[p + 1] = prefix[p] + r[order[p]].intensity / r[order[p]].epsilon;
    const std::size_t window = std::min(normalisation_window, n);
    normaliser.assign(n, 0.0);
    for (std::size_t p = 0; p < n; ++p) {
      const std::size_t first = std::min(p >= window / 2 ? p - window / 2 : 0, n - window);
      normaliser[order[p]] = (prefix[first + window] - prefix[first]) / static_cast<double>(window);
    }
  } else {
    t.moments_missing = Figure_gap::no_cell;
    for (Class_statistics* c : {&t.acentric, &t.centric}) {
      c->second_moment = c->mean_abs_e2_minus_1 = Twin_figure::undefined(Figure_gap::no_cell);
    }
  }
  return use;
}

// The mean I/sigma of all reflections and of those used.
void store_mean_i_over_sigma(const Merged_data& data, const std::vector<uint8_t>& used,
                             Intensity_tests& t) {
  const std::vector<Merged_reflection>& r = data.reflections();
  const std::size_t n = r.size();
  double sum = 0.0, used_sum = 0.0;
  std::size_t count = 0, used_count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!(r[i].sigma > 0.0)) continue;
    sum += r[i].intensity / r[i].sigma;
    ++count;
    if (!used[i]) continue;
    used_sum += r[i].intensity / r[i].sigma;
    ++used_count;
  }
  // Without sigmas nothing says the data are weak.
  t.mean_i_over_sigma = count > 0 ? sum / static_cast<double>(count) : 1e9;
  t.used_mean_i_over_sigma = used_count > 0 ? used_sum / static_cast<double>(used_count) : 1e9;
  if (!data.has_resolution && count > 0 && t.mean_i_over_sigma < weak_shell_i_over_sigma)
    t.weak_throughout = true;
}

// The moments of E^2 per class, acentric and centric (with a cell; else the counts alone).
void store_moments(const Merged_data& data, const Resolution_use& use, Intensity_tests& t) {
  const std::vector<Merged_reflection>& r = data.reflections();
  const std::size_t n = r.size();
  const std::vector<uint8_t>& used = use.used;
  const std::vector<double>& normaliser = use.normaliser;
  if (data.has_resolution) {
    Moment_sums acentric, centric;
    for (std::size_t i = 0; i < n; ++i) {
      if (!used[i]) continue;
      const double mean = normaliser[i];
      if (!(mean > 0.0)) continue;
      const double e2 = r[i].intensity / r[i].epsilon / mean;
      const double e2_sigma = r[i].sigma / r[i].epsilon / mean;
      Moment_sums& m = r[i].centric ? centric : acentric;
      m.e2 += e2;
      m.e4 += e2 * e2 - e2_sigma * e2_sigma;
      m.abs_e2_minus_1 += std::fabs(e2 - 1.0);
      ++m.n;
    }
    acentric.store(t.acentric);
    centric.store(t.centric);
  } else {
    for (std::size_t i = 0; i < n; ++i) ++(r[i].centric ? t.centric : t.acentric).reflections;
  }
}

void store_l_test(const Merged_data& data, const Resolution_use& use, Intensity_tests& t) {
  const std::vector<Merged_reflection>& r = data.reflections();
  const std::size_t n = r.size();
  const std::vector<uint8_t>& used = use.used;
  const std::vector<double>& normaliser = use.normaliser;
  // L-test pairs: each reflection with its neighbours two steps further along h, k and l.
  // With a cell each intensity is first divided by its local mean, as for the moments: even
  // two steps apart the fall-off and the anisotropy of the data make one reflection of a pair
  // systematically stronger and raise |L|. Negative intensities count as zero; a pair of two
  // zeros says nothing.
  L_sums acentric, centric;
  std::vector<uint64_t> canonical_pairs;
  const auto value = [&](std::size_t i) {
    // -1: a reflection whose local mean is not positive cannot be normalised.
    if (!normaliser.empty() && !(normaliser[i] > 0.0)) return -1.0;
    const double scale = normaliser.empty() ? 1.0 : normaliser[i];
    return std::max(r[i].intensity, 0.0) / r[i].epsilon / scale;
  };
  const auto usable = [](double a, double b) { return a >= 0.0 && b >= 0.0 && a + b > 0.0; };
  // The pair's summed intensity over its sigma at or above the cut; a pair without sigmas
  // passes.
  const auto strong = [&](std::size_t i, std::size_t j) {
    const double sigma = std::sqrt(r[i].sigma * r[i].sigma + r[j].sigma * r[j].sigma);
    return !(sigma > 0.0) || r[i].intensity + r[j].intensity >= pair_min_i_over_sigma * sigma;
  };
  const auto add_pair = [&](std::size_t i, std::size_t j) {
    const double a = value(i), b = value(j);
    if (!usable(a, b)) return;
    L_sums& sums = r[i].centric ? centric : acentric;
    if (strong(i, j)) {
      sums.add(a, b);
    } else {
      ++sums.weak;
    }
  };
  const std::array<std::array<int32_t, 3>, 3> steps{{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}};
  for (std::size_t i = 0; i < n; ++i) {
    if (!used[i]) continue;
    const Miller_indices& hi = r[i].hkl;
    for (const auto& d : steps) {
      const int64_t h = int64_t{hi.h} + d[0], k = int64_t{hi.k} + d[1], l = int64_t{hi.l} + d[2];
      if (!has_index_key(h) || !has_index_key(k) || !has_index_key(l)) continue;
      const Miller_indices partner{static_cast<int32_t>(h), static_cast<int32_t>(k),
                                   static_cast<int32_t>(l)};
      const int64_t found = data.find(partner);
      if (found < 0) continue;
      const std::size_t j = static_cast<std::size_t>(found);
      if (j == i || !used[j] || r[i].centric != r[j].centric) continue;
      const Miller_indices& hj = r[j].hkl;
      if (hj != partner) {
        // Reached through a symmetry equivalent: the same pair may be reached again from j,
        // or directly from j; it is counted once, below.
        bool reached_directly = false;
        for (const auto& e : steps) {
          if ((int64_t{hj.h} + e[0] == hi.h && int64_t{hj.k} + e[1] == hi.k &&
               int64_t{hj.l} + e[2] == hi.l) ||
              (int64_t{hi.h} + e[0] == hj.h && int64_t{hi.k} + e[1] == hj.k &&
               int64_t{hi.l} + e[2] == hj.l))
            reached_directly = true;
        }
        if (!reached_directly) {
          const uint64_t a = std::min(i, j), b = std::max(i, j);
          canonical_pairs.push_back(a << 32 | b);
        }
        continue;
      }
      add_pair(i, j);
    }
  }
  std::sort(canonical_pairs.begin(), canonical_pairs.end());
  canonical_pairs.erase(std::unique(canonical_pairs.begin(), canonical_pairs.end()),
                        canonical_pairs.end());
  for (const uint64_t pair : canonical_pairs) {
    add_pair(pair >> 32, pair & 0xffffffffu);
  }
  acentric.store(t.acentric);
  centric.store(t.centric);
}

}  // namespace

Intensity_tests run_intensity_tests(const Merged_data& data) {
  Intensity_tests t;
  const Resolution_use use = choose_resolution(data, t);
  store_mean_i_over_sigma(data, use.used, t);
  store_moments(data, use, t);
  store_l_test(data, use, t);
  t.call = call_twinning(t);
  t.verdict = t.call.verdict;
  t.verdict_centric = t.call.centric;
  return t;
}
