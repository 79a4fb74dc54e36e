// Unique reflections as runs of neighbours on the sorted main chain, their resolution, and the
// sums per component and shell from which the merging figures are formed.
#include "quality/merging_quality.h"

#include <algorithm>
#include <array>

#include "stats/equal_key_runs.h"
#include "stats/label_numbers.h"
#include "stats/rmerge_terms.h"
#include "symmetry/canonical.h"

namespace {

// splitmix64: a small generator whose sequence is fixed by its seed on every machine.
struct Half_set_random {
  uint64_t state = half_set_seed;
  uint64_t next() {
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
};

// One line of a set: its intensity, sigma and indices as the line gives them.
struct Measured_line {
  float intensity;
  float sigma;
  Miller_indices hkl;
};

Measured_line measured_line(const Reflection_list& node) {
  return {node.intensity, node.sigma, {node.h, node.k, node.l}};
}

// The lines of one run that belong together: one unique reflection (merged), or the lines the
// run's opener does not take (not merged).
struct Line_set {
  int32_t line;  // component index, or -1 for the overlap groups
  bool merged;
  double one_over_d_squared;
  Miller_indices key;  // the canonical triple (single reflections) or the closing line's indices
  bool absent;         // single reflections that the space group makes absent
  std::vector<Measured_line> observations;
};

// A component's single reflections under one canonical triple. The opener takes the single
// reflections that follow it only when it is one itself.
struct Single_reflection_runs {
  const Reciprocal_metric& metric;
  Label_numbers& numbers;
  std::vector<Line_set>& sets;
  Line_set current{};

  bool same_key(const Reflection_list& a, const Reflection_list& b) const {
    return same_canonical_key(a, b);
  }
  const Space_group* space_group;

  void open(const Reflection_list& opener) {
    current = Line_set{static_cast<int32_t>(numbers.index_of(signed_label(opener.component))),
                       opener.next_overlap == nullptr,
                       metric.one_over_d_squared({opener.min_h, opener.min_k, opener.min_l}),
                       {opener.min_h, opener.min_k, opener.min_l},
                       space_group != nullptr &&
                           space_group->is_absent({opener.min_h, opener.min_k, opener.min_l}),
                       {}};
    if (opener.next_overlap == nullptr) current.observations.push_back(measured_line(opener));
  }
  void examine(const Reflection_list&, const Reflection_list& node) {
    if (node.next_overlap == nullptr) current.observations.push_back(measured_line(node));
  }
  void close(const Reflection_list&) {
    if (!current.observations.empty()) sets.push_back(std::move(current));
  }
};

}  // namespace

bool group_is_absent(const Reflection_list& group, const Space_group* space_group) {
  if (space_group == nullptr) return false;
  for (const Reflection_list* line = &group; line != nullptr; line = line->next_overlap) {
    if (!space_group->is_absent({line->h, line->k, line->l})) return false;
  }
  return true;
}

namespace {

// Overlap groups under one closing-line index triple and component: the opener takes the
// groups whose member chains carry the same components as its own.
struct Overlap_group_runs {
  const Reciprocal_metric& metric;
  std::vector<Line_set>& sets;
  Line_set taken{};
  Line_set left{};

  bool same_key(const Reflection_list& a, const Reflection_list& b) const {
    return same_raw_key(a, b);
  }
  const Space_group* space_group;

  void open(const Reflection_list& opener) {
    const double s = metric.one_over_d_squared({opener.h, opener.k, opener.l});
    const Miller_indices key{opener.h, opener.k, opener.l};
    taken = Line_set{-1, true, s, key, false, {}};
    left = Line_set{-1, false, s, key, false, {}};
    if (opener.next_overlap != nullptr) add(taken, opener);
  }
  void examine(const Reflection_list& opener, const Reflection_list& node) {
    if (node.next_overlap == nullptr) return;
    const bool takes = opener.next_overlap != nullptr && same_overlap_chain(&opener, &node);
    add(takes ? taken : left, node);
  }
  void close(const Reflection_list&) {
    if (!taken.observations.empty()) sets.push_back(std::move(taken));
    if (!left.observations.empty()) sets.push_back(std::move(left));
  }

 private:
  // Groups with the same closing line and member components have members of the same
  // indices only up to the list order; a set is absent where its first group is.
  void add(Line_set& set, const Reflection_list& group) {
    if (set.observations.empty()) set.absent = group_is_absent(group, space_group);
    set.observations.push_back(measured_line(group));
  }
};

struct Merged {
  double intensity;
  double sigma;
};

// The set merged into one reflection: the plain mean of its intensities and the standard
// uncertainty of that mean, sqrt(sum sigma^2) / n.
Merged merged_of(const Line_set& set) {
  double intensity = 0.0, variance = 0.0;
  for (const Measured_line& o : set.observations) {
    intensity += static_cast<double>(o.intensity);
    variance += static_cast<double>(o.sigma) * static_cast<double>(o.sigma);
  }
  const double n = static_cast<double>(set.observations.size());
  return {intensity / n, std::sqrt(variance) / n};
}

// The standard uncertainty of a merged reflection as SHELXL takes it for the sum sigma / sum I
// of the reflections it merged (the CIF's _diffrn_reflns_av_unetI/netI): the larger of the
// internal estimate of the weighted mean, (sum 1/sigma_i^2)^(-1/2) (0 where a sigma is 0), and
// the external one from the spread of the n intensities about their plain mean <I>,
// sqrt(sum (I_i - <I>)^2) / n. This sigma reproduces the two SHELXL CIFs of the test data
// (SH2185 0.0203, Zucker2 0.0241); sqrt(sum sigma_i^2) / n gives 0.0187 and 0.0231, either
// estimate alone or the spread over n (n - 1) less close still.
double larger_uncertainty(const Line_set& set, double mean) {
  double weight = 0.0, spread = 0.0;
  for (const Measured_line& o : set.observations) {
    const double s = static_cast<double>(o.sigma);
    weight += s != 0.0 ? 1.0 / (s * s) : std::numeric_limits<double>::infinity();
    const double d = static_cast<double>(o.intensity) - mean;
    spread += d * d;
  }
  const double n = static_cast<double>(set.observations.size());
  return std::max(1.0 / std::sqrt(weight), std::sqrt(spread) / n);
}

void add_merged(Quality_sums& sums, const Line_set& set) {
  const auto [mean, sigma] = merged_of(set);
  sums.merged_intensity_sum += mean;
  sums.merged_sigma_sum += sigma;
  sums.merged_larger_sigma_sum += larger_uncertainty(set, mean);
  if (sigma > 0.0) {
    sums.merged_i_over_sigma_sum += mean / sigma;
    ++sums.merged_with_sigma;
  }
  if (mean > 2.0 * sigma) ++sums.merged_above_two_sigma;
}

// What one set adds to the sums; the random split of a set measured more than once is drawn
// by the caller, so that it does not depend on the shells or the cut-off.
void add_set(Quality_sums& sums, const Line_set& set, const std::vector<uint32_t>& order) {
  for (const Measured_line& o : set.observations) {
    ++sums.observations;
    sums.intensity_sum += o.intensity;
    sums.sigma_sum += o.sigma;
    sums.absolute_intensity_sum += std::fabs(static_cast<double>(o.intensity));
    sums.absolute_sigma_sum += std::fabs(static_cast<double>(o.sigma));
  }
  const std::size_t n = set.observations.size();
  if (!set.merged) {
    sums.not_merged += static_cast<int32_t>(n);
    return;
  }
  ++sums.unique;
  add_merged(sums, set);
  if (n < 2) return;
  ++sums.measured_more_than_once;
  // Rmerge as the detailed statistics form it: S and D in single precision, in list order.
  const Rmerge_terms terms =
      rmerge_terms(set.observations, [](const Measured_line& o) { return o.intensity; });
  sums.rmerge_intensity_sum += terms.intensity_sum;
  sums.rmerge_deviation_sum += terms.deviation_sum;
  // Rmeas and Rpim in double precision.
  double sum_d = 0.0;
  for (const Measured_line& o : set.observations) sum_d += static_cast<double>(o.intensity);
  const double mean_d = sum_d / static_cast<double>(n);
  double deviation_d = 0.0;
  for (const Measured_line& o : set.observations) {
    deviation_d += std::fabs(static_cast<double>(o.intensity) - mean_d);
  }
  const double n_d = static_cast<double>(n);
  sums.intensity_sum_multiple += sum_d;
  sums.rmeas_deviation_sum += std::sqrt(n_d / (n_d - 1.0)) * deviation_d;
  sums.rpim_deviation_sum += std::sqrt(1.0 / (n_d - 1.0)) * deviation_d;
  // Half sets: the first n/2 observations of the drawn order (rounded up or down at random
  // when n is odd) against the rest.
  const std::size_t first_count = order.back();
  double first = 0.0, second = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    (i < first_count ? first : second) += static_cast<double>(set.observations[order[i]].intensity);
  }
  sums.halves.push_back(
      {first / static_cast<double>(first_count), second / static_cast<double>(n - first_count)});
}

// A random order of a set's n observations (Fisher-Yates), followed by the size of the first
// half set.
std::vector<uint32_t> draw_halves(Half_set_random& random, std::size_t n) {
  std::vector<uint32_t> order(n + 1);
  for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
  for (std::size_t i = n - 1; i > 0; --i) {
    const std::size_t j = static_cast<std::size_t>(random.next() % (i + 1));
    std::swap(order[i], order[j]);
  }
  std::size_t first_count = n / 2;
  if (n % 2 == 1 && (random.next() >> 63) != 0) ++first_count;
  order[n] = static_cast<uint32_t>(first_count);
  return order;
}

Quality_figure defined(double value) { return Quality_figure::of(value); }
// Figures formed from the 32-bit sums are widened on purpose.
Quality_figure defined(float value) { return Quality_figure::of(static_cast<double>(value)); }
Quality_figure undefined(Quality_gap gap) { return Quality_figure::undefined(gap); }

// Whether a reflection of this 1/d^2 lies within the resolution cut-off (d_min 0: none).
bool within_cut_off(double one_over_d_squared, double d_min) {
  return d_min <= 0.0 || one_over_d_squared <= (1.0 / (d_min * d_min)) * (1.0 + 1e-12);
}

// Adds the named members of other to those of sums.
template <typename... Members>
void add_members(Quality_sums& sums, const Quality_sums& other, Members... members) {
  ((sums.*members += other.*members), ...);
}

}  // namespace

void Quality_sums::add(const Quality_sums& other) {
  using Q = Quality_sums;
  add_members(*this, other, &Q::observations, &Q::unique, &Q::not_merged,
              &Q::measured_more_than_once, &Q::intensity_sum, &Q::sigma_sum,
              &Q::rmerge_intensity_sum, &Q::rmerge_deviation_sum, &Q::intensity_sum_multiple,
              &Q::rmeas_deviation_sum, &Q::rpim_deviation_sum, &Q::merged_intensity_sum,
              &Q::merged_sigma_sum, &Q::merged_larger_sigma_sum, &Q::merged_i_over_sigma_sum,
              &Q::merged_with_sigma, &Q::merged_above_two_sigma, &Q::absolute_intensity_sum,
              &Q::absolute_sigma_sum);
  halves.insert(halves.end(), other.halves.begin(), other.halves.end());
}

Quality_figure correlation_of(const std::vector<Half_set_pair>& halves) {
  if (halves.size() < 2) return undefined(Quality_gap::few_half_set_pairs);
  const double n = static_cast<double>(halves.size());
  double sum_first = 0.0, sum_second = 0.0;
  for (const Half_set_pair& pair : halves) {
    sum_first += pair.first;
    sum_second += pair.second;
  }
  const double mean_first = sum_first / n, mean_second = sum_second / n;
  double xx = 0.0, yy = 0.0, xy = 0.0;
  for (const Half_set_pair& pair : halves) {
    const double x = pair.first - mean_first, y = pair.second - mean_second;
    xx += x * x;
    yy += y * y;
    xy += x * y;
  }
  if (!(xx > 0.0 && yy > 0.0)) return undefined(Quality_gap::constant_half_sets);
  return defined(xy / std::sqrt(xx * yy));
}

Quality_figures figures_of(const Quality_sums& sums) {
  Quality_figures f;
  f.observations = sums.observations;
  f.unique = sums.unique;
  f.not_merged = sums.not_merged;
  f.cc_half_pairs = static_cast<int32_t>(sums.halves.size());
  if (sums.unique == 0) {
    f.multiplicity = undefined(Quality_gap::no_unique);
  } else {
    f.multiplicity = defined(static_cast<double>(sums.observations - sums.not_merged) /
                             static_cast<double>(sums.unique));
  }
  if (sums.observations == 0) {
    f.mean_intensity = undefined(Quality_gap::no_observation);
    f.mean_i_over_sigma = undefined(Quality_gap::no_observation);
  } else {
    const float n = static_cast<float>(sums.observations);
    const float mean = sums.intensity_sum / n;
    f.mean_intensity = defined(mean);
    if (sums.sigma_sum == 0.0f) {
      f.mean_i_over_sigma = undefined(Quality_gap::zero_mean_sigma);
    } else {
      f.mean_i_over_sigma = defined(mean / (sums.sigma_sum / n));
    }
  }
  f.merged_mean_ratio = sums.unique == 0 ? undefined(Quality_gap::no_observation)
                        : !(sums.merged_sigma_sum > 0.0)
                            ? undefined(Quality_gap::zero_mean_sigma)
                            : defined(sums.merged_intensity_sum / sums.merged_sigma_sum);
  if (sums.measured_more_than_once == 0) {
    f.rmerge = f.rmeas = f.rpim = undefined(Quality_gap::none_repeated);
  } else if (!(sums.rmerge_intensity_sum > 0.0f) || !(sums.intensity_sum_multiple > 0.0)) {
    // A residual over a sum that is not positive says nothing (weak data, negative
    // intensities): no figure rather than a negative one.
    f.rmerge = f.rmeas = f.rpim = undefined(Quality_gap::repeated_sum_not_positive);
  } else {
    f.rmerge = defined(sums.rmerge_deviation_sum / sums.rmerge_intensity_sum);
    f.rmeas = defined(sums.rmeas_deviation_sum / sums.intensity_sum_multiple);
    f.rpim = defined(sums.rpim_deviation_sum / sums.intensity_sum_multiple);
  }
  if (f.cc_half_pairs < cc_half_minimum_pairs) {
    f.cc_half = undefined(Quality_gap::few_cc_half_pairs);
  } else {
    f.cc_half = correlation_of(sums.halves);
  }
  if (sums.merged_with_sigma == 0) {
    f.mean_merged_i_over_sigma = undefined(Quality_gap::no_merged_sigma);
  } else {
    f.mean_merged_i_over_sigma =
        defined(sums.merged_i_over_sigma_sum / static_cast<double>(sums.merged_with_sigma));
  }
  return f;
}

std::vector<Resolution_shell> shells_across_labels(const Reflection_list* head,
                                                   const Reciprocal_metric& metric,
                                                   const Quality_request& request) {
  std::vector<Miller_indices> triples;
  for (const Reflection_list* node = head; node != nullptr; node = node->next) {
    triples.push_back({node->min_h, node->min_k, node->min_l});
  }
  std::sort(triples.begin(), triples.end());
  triples.erase(std::unique(triples.begin(), triples.end()), triples.end());
  std::vector<double> unique_s;
  for (const Miller_indices& t : triples) {
    if (request.space_group != nullptr && request.space_group->is_absent(t)) {
      continue;  // set aside, as compute_quality sets absences aside
    }
    const double s = metric.one_over_d_squared(t);
    if (within_cut_off(s, request.d_min)) unique_s.push_back(s);
  }
  return make_shells(std::move(unique_s), request.shell_count, request.d_limits);
}

namespace {

// What one set adds to its line: beyond the cut-off it is counted apart, an absent one is
// set aside and counted, every other one enters the limits, the observed reflections (where
// the line has completeness) and the sums overall and of its shell.
void accumulate(Quality_report& report, Quality_line& line, const Line_set& set,
                Half_set_random& random, const Quality_request& request) {
  std::vector<uint32_t> order;
  if (set.merged && set.observations.size() >= 2) {
    order = draw_halves(random, set.observations.size());
  }
  if (!within_cut_off(set.one_over_d_squared, request.d_min)) {
    report.beyond_cut_off += static_cast<int32_t>(set.observations.size());
    return;
  }
  if (set.absent) {
    ++line.absences.unique;
    line.absences.observations += static_cast<int32_t>(set.observations.size());
    const Merged merged = merged_of(set);
    if (merged.intensity > 3.0 * merged.sigma) ++line.absences.strong;
    return;
  }
  for (const Measured_line& o : set.observations) {
    line.limits.add(o.hkl, set.one_over_d_squared);
  }
  if (line.has_completeness) {
    line.observed.push_back({set.key,
                             smallest_equivalent(set.key, request.point_group, Friedel::equivalent),
                             set.one_over_d_squared});
  }
  add_set(line.overall, set, order);
  if (!report.shells.empty()) {
    add_set(line.shells[shell_of(report.shells, set.one_over_d_squared)], set, order);
  }
}

// One entry of the twin data set: a single reflection of the reference component, or an
// overlap group that holds a line of it, under that line's indices.
struct Reference_entry {
  bool absent;
  Miller_indices key;  // the canonical triple under the point group
  std::size_t order;   // in list order
  Measured_line observation;
};

// The twin data set as a refinement against HKLF 5 data counts it: every reflection of the
// reference component, alone or overlapped, an overlap group once with the intensity of the
// whole group, merged under the point group by the reference component's indices. Absences
// (of a single reflection; of a group, where every member is absent) are set apart.
std::vector<Line_set> reference_sets(const Reflection_list* head, const Reciprocal_metric& metric,
                                     const Quality_request& request, int32_t reference) {
  std::vector<Reference_entry> entries;
  const uint32_t wanted = component_label(reference);
  for (const Reflection_list* node = head; node != nullptr; node = node->next) {
    const Reflection_list* line = nullptr;
    for (const Reflection_list* member = node; member != nullptr; member = member->next_overlap) {
      if (component_label(member->component) == wanted) {
        line = member;
        break;
      }
    }
    if (line == nullptr) continue;
    const bool group = node->next_overlap != nullptr;
    const Miller_indices key =
        group ? smallest_equivalent({line->h, line->k, line->l}, request.point_group)
              : Miller_indices{node->min_h, node->min_k, node->min_l};
    const bool absent = group
                            ? group_is_absent(*node, request.space_group)
                            : request.space_group != nullptr && request.space_group->is_absent(key);
    entries.push_back(
        {absent, key, entries.size(), {node->intensity, node->sigma, {line->h, line->k, line->l}}});
  }
  std::sort(entries.begin(), entries.end(), [](const Reference_entry& a, const Reference_entry& b) {
    if (a.absent != b.absent) return a.absent < b.absent;
    if (a.key != b.key) return a.key < b.key;
    return a.order < b.order;
  });
  std::vector<Line_set> sets;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Reference_entry& e = entries[i];
    if (i == 0 || e.absent != entries[i - 1].absent || e.key != entries[i - 1].key) {
      sets.push_back({-2, true, metric.one_over_d_squared(e.key), e.key, e.absent, {}});
    }
    sets.back().observations.push_back(e.observation);
  }
  return sets;
}

}  // namespace

Quality_report compute_quality(const Reflection_list* head, const Reciprocal_metric& metric,
                               const Quality_request& request) {
  Quality_report report;
  // Labels in order of first appearance in the standard walk, members included.
  Label_numbers numbers;
  for (const Reflection_list* node = head; node != nullptr; node = walk_next(node)) {
    numbers.index_of(signed_label(node->component));
  }
  std::vector<Line_set> single_sets, overlap_sets;
  Single_reflection_runs single{metric, numbers, single_sets, {}, request.space_group};
  Overlap_group_runs overlap{metric, overlap_sets, {}, {}, request.space_group};
  Equal_key_runs<const Reflection_list, Single_reflection_runs> single_runs(single);
  Equal_key_runs<const Reflection_list, Overlap_group_runs> overlap_runs(overlap);
  for (const Reflection_list* node = head; node != nullptr; node = node->next) {
    single_runs.add(*node);
    overlap_runs.add(*node);
  }
  single_runs.finish();
  overlap_runs.finish();

  // The cut-off, then the shells over the unique reflections inside it (absences aside).
  const auto inside = [&](const Line_set& set) {
    return within_cut_off(set.one_over_d_squared, request.d_min);
  };
  std::vector<double> unique_s;
  for (const std::vector<Line_set>* sets : {&single_sets, &overlap_sets}) {
    for (const Line_set& set : *sets) {
      if (set.merged && !set.absent && inside(set)) unique_s.push_back(set.one_over_d_squared);
    }
  }
  report.shells = request.shells.empty()
                      ? make_shells(std::move(unique_s), request.shell_count, request.d_limits)
                      : request.shells;
  const std::size_t shell_count = report.shells.size();

  for (const int32_t label : numbers.labels()) {
    Quality_line line;
    line.label = label;
    line.shells.resize(shell_count);
    line.has_completeness = true;
    report.components.push_back(std::move(line));
  }
  report.overlap_groups.shells.resize(shell_count);
  report.all_components.shells.resize(shell_count);
  report.all_components.has_completeness = true;

  Half_set_random random;
  for (const std::vector<Line_set>* sets : {&single_sets, &overlap_sets}) {
    for (const Line_set& set : *sets) {
      Quality_line& line = set.line < 0 ? report.overlap_groups
                                        : report.components[static_cast<std::size_t>(set.line)];
      accumulate(report, line, set, random, request);
    }
  }
  // All components: each component's sums added in the order of the labels.
  // The observed reflections, absences and index limits of all components: a reflection
  // observed in several components counts once.
  Quality_line& all = report.all_components;
  for (const Quality_line& line : report.components) {
    all.overall.add(line.overall);
    for (std::size_t i = 0; i < shell_count; ++i) all.shells[i].add(line.shells[i]);
    all.observed.insert(all.observed.end(), line.observed.begin(), line.observed.end());
    all.absences.unique += line.absences.unique;
    all.absences.observations += line.absences.observations;
    all.absences.strong += line.absences.strong;
    all.limits.add(line.limits);
  }
  if (report.overlap_groups.overall.observations + report.overlap_groups.absences.observations >
      0) {
    // The reference component: label 1, else the first label of the file.
    int32_t reference = numbers.labels().front();
    for (const int32_t label : numbers.labels()) {
      if (label == 1) reference = 1;
    }
    Quality_line& twin = report.twin_data_set;
    twin.label = reference;
    twin.name = "twin data set";
    twin.has_completeness = true;
    twin.shells.resize(shell_count);
    Half_set_random twin_random;
    int32_t beyond = report.beyond_cut_off;
    for (const Line_set& set : reference_sets(head, metric, request, reference)) {
      accumulate(report, twin, set, twin_random, request);
    }
    report.beyond_cut_off = beyond;  // the same lines, counted once already
    report.has_twin_data_set = true;
  }
  report.anomalous = !is_centrosymmetric(request.point_group);
  if (request.cell != nullptr && shell_count > 0) {
    // Out to the highest resolution measured (an absent reflection may lie beyond the shells).
    const double s_max =
        std::max({report.shells.back().s_high, all.limits.s_max, report.overlap_groups.limits.s_max,
                  report.twin_data_set.limits.s_max});
    report.possible =
        Possible_reflections(*request.cell, request.point_group, request.space_group, s_max);
    report.has_possible = true;
  }
  return report;
}

void Index_limits::add(Miller_indices hkl, double s) {
  const auto [h, k, l] = hkl;
  if (lines == 0) {
    h_min = h_max = h;
    k_min = k_max = k;
    l_min = l_max = l;
    s_min = s_max = s;
  } else {
    h_min = std::min(h_min, h), h_max = std::max(h_max, h);
    k_min = std::min(k_min, k), k_max = std::max(k_max, k);
    l_min = std::min(l_min, l), l_max = std::max(l_max, l);
    s_min = std::min(s_min, s), s_max = std::max(s_max, s);
  }
  ++lines;
}

void Index_limits::add(const Index_limits& other) {
  if (other.lines == 0) return;
  const int32_t count = lines;
  add({other.h_min, other.k_min, other.l_min}, other.s_min);
  add({other.h_max, other.k_max, other.l_max}, other.s_max);
  lines = count + other.lines;
}

namespace {

// The 1/d^2 of the line's observed reflections, one per representative (under the point
// group or the Laue class), sorted.
std::vector<double> observed_values(const Quality_line& line, bool laue) {
  std::vector<std::pair<Miller_indices, double>> keyed;
  keyed.reserve(line.observed.size());
  for (const Observed_reflection& r : line.observed) {
    keyed.emplace_back(laue ? r.laue_representative : r.representative, r.one_over_d_squared);
  }
  std::sort(keyed.begin(), keyed.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<double> values;
  values.reserve(keyed.size());
  for (std::size_t i = 0; i < keyed.size(); ++i) {
    if (i > 0 && keyed[i].first == keyed[i - 1].first) continue;
    values.push_back(keyed[i].second);
  }
  std::sort(values.begin(), values.end());
  return values;
}

Quality_figure fraction(int64_t observed, int64_t possible) {
  if (possible == 0) return undefined(Quality_gap::no_possible);
  return defined(static_cast<double>(observed) / static_cast<double>(possible));
}

}  // namespace

Completeness completeness_of(const Quality_report& report, const Quality_line& line, bool laue) {
  Completeness c;
  const std::size_t shell_count = report.shells.size();
  if (!line.has_completeness || !report.has_possible || shell_count == 0) {
    const Quality_gap reason = !line.has_completeness ? Quality_gap::overlap_groups
                               : !report.has_possible ? Quality_gap::no_cell
                                                      : Quality_gap::no_reflection;
    c.observed.assign(shell_count, 0);
    c.possible.assign(shell_count, 0);
    c.shells.assign(shell_count, undefined(reason));
    c.overall = undefined(reason);
    return c;
  }
  const std::vector<double> observed = observed_values(line, laue);
  c.observed = counts_per_shell(observed, report.shells);
  c.possible = counts_per_shell(report.possible.values(laue), report.shells);
  for (std::size_t i = 0; i < shell_count; ++i) {
    c.shells.push_back(fraction(c.observed[i], c.possible[i]));
    c.observed_overall += c.observed[i];
    c.possible_overall += c.possible[i];
  }
  c.overall = fraction(c.observed_overall, c.possible_overall);
  return c;
}

Quality_figure measured_fraction(const Quality_report& report, const Quality_line& line,
                                 double s_high, bool laue) {
  if (!line.has_completeness) return undefined(Quality_gap::overlap_groups);
  if (!report.has_possible) return undefined(Quality_gap::no_cell);
  const std::vector<double> observed = observed_values(line, laue);
  return fraction(count_between(observed, 0.0, s_high),
                  count_between(report.possible.values(laue), 0.0, s_high));
}

Quality_figure friedel_coverage(const Quality_line& line) {
  if (!line.has_completeness) return undefined(Quality_gap::overlap_groups);
  const int64_t point_group = static_cast<int64_t>(observed_values(line, false).size());
  const int64_t laue = static_cast<int64_t>(observed_values(line, true).size());
  if (point_group == laue) {
    if (laue == 0) return undefined(Quality_gap::no_reflection);
    return defined(0.0);
  }
  return fraction(point_group - laue, laue);
}

Quality_figure friedel_fraction(const Quality_report& report, const Quality_line& line,
                                double s_high) {
  if (!line.has_completeness) return undefined(Quality_gap::overlap_groups);
  if (!report.has_possible) return undefined(Quality_gap::no_cell);
  const int64_t measured = count_between(observed_values(line, false), 0.0, s_high) -
                           count_between(observed_values(line, true), 0.0, s_high);
  const int64_t possible = count_between(report.possible.values(false), 0.0, s_high) -
                           count_between(report.possible.values(true), 0.0, s_high);
  if (possible == 0) return undefined(Quality_gap::no_acentric);
  return fraction(measured, possible);
}

namespace {

// The request with the data set's symmetry and cell, and the metric of that cell.
Reciprocal_metric take_crystal(const Data_set& data, Quality_request& request) {
  const Crystal& crystal = data.crystal();
  request.point_group = data.point_group();
  request.space_group = crystal.space_group ? &*crystal.space_group : nullptr;
  request.cell = &crystal.cell.value();
  return reciprocal_metric(*request.cell).metric;
}

}  // namespace

Quality_report compute_quality(const Data_set& data, Quality_request request) {
  const Reciprocal_metric metric = take_crystal(data, request);
  return compute_quality(data.head(), metric, request);
}

std::vector<Resolution_shell> shells_across_labels(const Data_set& data, Quality_request request) {
  const Reciprocal_metric metric = take_crystal(data, request);
  return shells_across_labels(data.head(), metric, request);
}
