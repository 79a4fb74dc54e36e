// Is a crystal twinned? Intensity statistics of merged reflections: the L-test over pairs of
// nearby reflections, and the second moment <I^2>/<I>^2 and <|E^2 - 1|> of intensities
// normalised in resolution shells, for acentric and centric reflections apart, each against
// the values an untwinned crystal and a perfect twin give, and a verdict from them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "crystal/reflection_symmetry.h"
#include "crystal/unit_cell.h"
#include "twin/twin_call.h"
#include "twin/twin_figure.h"

// One measured line: indices, intensity and its standard uncertainty.
struct Measured_reflection {
  Miller_indices hkl;
  float intensity = 0.0f;
  float sigma = 0.0f;
};

// One unique reflection after merging equivalents under the Laue class.
struct Merged_reflection {
  Miller_indices hkl;      // the representative: the largest equivalent, h first
  double intensity = 0.0;  // mean of the equivalents
  double sigma = 0.0;      // sqrt(sum sigma^2) / n
  double s = 0.0;          // 1/d^2 in 1/angstrom^2, 0 without a cell
  int32_t epsilon = 1;
  bool centric = false;
};

// Merged reflections with a look-up by indices (any equivalent).
class Merged_data {
 public:
  const std::vector<Merged_reflection>& reflections() const { return reflections_; }
  // The position of the reflection equivalent to h, or -1 when it was not measured (or lies
  // outside the indices the look-up holds: h and its images under the Laue class must have
  // index keys, symmetry/index_key.h).
  int64_t find(Miller_indices hkl) const;
  // The representative of h's equivalents; none when h is out of the look-up's range.
  std::optional<Miller_indices> representative(Miller_indices hkl) const;

  std::size_t observations = 0;  // lines merged
  std::size_t absent = 0;        // lines left out as systematically absent
  std::size_t out_of_range = 0;  // lines left out: out of the look-up's range (above)
  bool has_resolution = false;   // s holds 1/d^2

 private:
  friend Merged_data merge_observations(std::span<const Measured_reflection>,
                                        const Reflection_symmetry&, const Reciprocal_metric*);
  int64_t find_key(uint64_t key) const;
  void insert_key(uint64_t key, uint32_t position);
  std::vector<Merged_reflection> reflections_;
  std::vector<Index_matrix> laue_rotations_;
  // Open addressing with linear probing: the packed indices + 1 of a representative (0 for an
  // empty slot) and its position in reflections_.
  std::vector<uint64_t> slots_;
  std::vector<uint32_t> positions_;
  uint64_t mask_ = 0;
};

// Merges the observations under the Laue class of the symmetry: lines with indices 0 0 0 and
// systematically absent lines (with a space group) are left out. With a metric, each
// reflection gets its 1/d^2.
Merged_data merge_observations(std::span<const Measured_reflection> observations,
                               const Reflection_symmetry& symmetry,
                               const Reciprocal_metric* metric);

// The expectations of one class of reflections.
struct Expected_values {
  double mean_abs_l, mean_l2, second_moment, mean_abs_e2_minus_1;
};
inline constexpr Expected_values acentric_untwinned{0.5, 1.0 / 3.0, 2.0, 0.736};
inline constexpr Expected_values acentric_perfect_twin{0.375, 0.2, 1.5, 0.541};
inline constexpr Expected_values centric_untwinned{0.63662, 0.5, 3.0, 0.968};
inline constexpr Expected_values centric_perfect_twin{0.5, 1.0 / 3.0, 2.0, 0.736};

// The cumulative distribution N(|L|) at |L| = 0, 0.05, ..., 1 (21 points).
inline constexpr int cumulative_points = 21;
// N(|L|) of an untwinned crystal and a perfect twin, for acentric or centric reflections.
double expected_cumulative_l(double abs_l, bool centric, bool perfect_twin);

// The figures of one class (acentric or centric). A figure that cannot be formed says why.
struct Class_statistics {
  std::size_t reflections = 0;  // used for the moments (within the resolution used)
  std::size_t pairs = 0;        // L-test pairs
  std::size_t weak_pairs = 0;   // pairs left out: their summed I/sigma below pair_min_i_over_sigma
  Twin_figure mean_abs_l = Twin_figure::undefined(Figure_gap::no_pairs);
  Twin_figure mean_l2 = Twin_figure::undefined(Figure_gap::no_pairs);
  Twin_figure second_moment = Twin_figure::undefined(Figure_gap::few_reflections);
  Twin_figure mean_abs_e2_minus_1 = Twin_figure::undefined(Figure_gap::few_reflections);
  std::array<double, cumulative_points> cumulative_l{};  // valid when pairs > 0
};

struct Intensity_tests {
  Class_statistics acentric, centric;
  // The resolution the tests used: every reflection with d >= d_min (0: all, no cell).
  double d_min = 0.0;
  double d_max = 0.0;
  std::size_t shells = 0;          // shells for the weak-data cut (0 without a cell)
  std::size_t shells_dropped = 0;  // high-resolution shells left out as weak
  // Every shell has a mean I/sigma below weak_shell_i_over_sigma: the data are used whole.
  bool weak_throughout = false;
  // Mean I/sigma of the merged reflections with a sigma above zero: all of them, and those the
  // tests used (within d_min).
  double mean_i_over_sigma = 0.0;
  double used_mean_i_over_sigma = 0.0;
  Figure_gap moments_missing = Figure_gap::none;   // why no moments (no cell); none when formed
  Twin_call call;                                  // the verdict and, where it cannot tell, why
  Twin_verdict verdict = Twin_verdict::undecided;  // call.verdict
  bool verdict_centric = false;                    // call.centric: the class it rests on
};

// Each intensity is normalised by the mean I/epsilon of this many reflections nearest to it in
// resolution, itself included.
inline constexpr std::size_t normalisation_window = 100;
// Shells of mean I/sigma below this at the high-resolution end are left out of the tests.
inline constexpr double weak_shell_i_over_sigma = 3.0;
// Fewer reflections than this in a class give no moments.
inline constexpr std::size_t min_moment_reflections = 20;
// An L-test pair counts when the sum of its two intensities has I/sigma at or above this: the
// ratio L of a pair is independent of its sum for untwinned crystals and perfect twins alike
// (both intensities follow the same gamma distribution), so the cut biases <|L|> in neither,
// while it leaves out the pairs whose ratio is mostly noise (Padilla & Yeates 2003 show how
// measurement errors raise <|L|> towards the untwinned value).
inline constexpr double pair_min_i_over_sigma = 3.0;
// Fewer L-test pairs than this in a class decide nothing.
inline constexpr std::size_t min_verdict_pairs = 50;

// The L-test (Padilla & Yeates 2003), the moments and the verdict on merged data.
Intensity_tests run_intensity_tests(const Merged_data& data);
