// One walk in file order gives every observation (a single reflection or an overlap group) a
// key: its (component, reduced indices) pairs, packed exactly for a single of small indices and
// hashed otherwise. Sorting the keys puts each set of equivalents together (in file order
// within the set); a hashed key is checked against the set's first observation, so that two
// sets never merge by a collision. The error model is fitted on a sample of the sets, the
// outliers are found in every set, and the results go back to the list in one last walk.
#include "merge/hklf5_merge.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <type_traits>

#include "stats/merge.h"
#include "symmetry/canonical.h"
#include "symmetry/space_group.h"

float Error_model::corrected(float intensity, float sigma) const {
  if (k == 1.0f && g == 0.0f) return sigma;
  const float scaled = g * intensity;
  return k * std::sqrt(sigma * sigma + scaled * scaled);
}

namespace {

// One observation: its key, its main node and its first line.
struct Entry {
  uint64_t key;
  uint32_t slot;
  uint32_t line : 31;
  uint32_t first : 1;  // the first of its set once the entries are sorted
};
static_assert(sizeof(Entry) == 16);

// The values of an observation of the set at hand (or of the error model's sample).
struct Observation {
  float intensity;
  float sigma;
  bool rejected;
};

constexpr uint64_t hashed_bit = uint64_t{1} << 63;
constexpr uint64_t group_bit = uint64_t{1} << 62;
constexpr uint32_t largest_line = (uint32_t{1} << 31) - 1;

// What the last walk does with a main node, kept in its min_h (the canonical triple is not
// used here, and the list is written from h, k and l).
enum Node_status : int32_t { keep = 0, survivor = 1, removed = 2 };

struct Member {
  uint32_t label;
  Miller_indices indices;
  friend auto operator<=>(const Member&, const Member&) = default;
};

uint64_t mixed(uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

bool fits_16_bits(int32_t value) { return value >= -32768 && value <= 32767; }
bool fits_8_bits(int32_t value) { return value >= -128 && value <= 127; }

class Keys {
 public:
  explicit Keys(int32_t point_group) : reduction_(point_group) {}

  // The observation's (component, reduced indices) pairs in order; with `friedel`, those of
  // its Friedel mate (every line's indices negated).
  const std::vector<Member>& members(const Reflection_list& main, bool friedel) {
    members_.clear();
    const auto add = [&](const Reflection_list& node) {
      const Miller_indices own{node.h, node.k, node.l};
      members_.push_back(
          {component_label(node.component), reduction_.smallest(friedel ? -own : own)});
    };
    add(main);
    for (const Reflection_list* m = main.next_overlap; m != nullptr; m = m->next_overlap) {
      add(*m);
    }
    // Mostly one or two lines: an insertion sort.
    for (std::size_t i = 1; i < members_.size(); ++i) {
      for (std::size_t j = i; j > 0 && members_[j] < members_[j - 1]; --j) {
        std::swap(members_[j], members_[j - 1]);
      }
    }
    return members_;
  }

  uint64_t key(const Reflection_list& main, bool friedel = false) {
    const std::vector<Member>& all = members(main, friedel);
    if (all.size() == 1) {
      const Member& m = all[0];
      if (m.label < (uint32_t{1} << 14) && fits_16_bits(m.indices.h) && fits_16_bits(m.indices.k) &&
          fits_16_bits(m.indices.l)) {
        return uint64_t{m.label} << 48 | uint64_t{static_cast<uint16_t>(m.indices.h)} << 32 |
               uint64_t{static_cast<uint16_t>(m.indices.k)} << 16 |
               uint64_t{static_cast<uint16_t>(m.indices.l)};
      }
    }
    // The usual group, two lines of components below 16 with indices of -128 to 127: exact in
    // 56 bits.
    if (all.size() == 2) {
      const auto packed = [](const Member& m) {
        return uint64_t{m.label} << 24 | uint64_t{static_cast<uint8_t>(m.indices.h)} << 16 |
               uint64_t{static_cast<uint8_t>(m.indices.k)} << 8 |
               uint64_t{static_cast<uint8_t>(m.indices.l)};
      };
      const auto small = [](const Member& m) {
        return m.label < 16 && fits_8_bits(m.indices.h) && fits_8_bits(m.indices.k) &&
               fits_8_bits(m.indices.l);
      };
      if (small(all[0]) && small(all[1])) return group_bit | packed(all[0]) << 28 | packed(all[1]);
    }
    uint64_t hash = all.size();
    for (const Member& m : all) {
      hash = mixed(hash + m.label);
      hash = mixed(hash ^ (uint64_t{static_cast<uint32_t>(m.indices.h)} << 32 |
                           static_cast<uint32_t>(m.indices.k)));
      hash = mixed(hash ^ static_cast<uint32_t>(m.indices.l));
    }
    return hashed_bit | (all.size() > 1 ? group_bit : 0) | (hash >> 2);
  }

  // Whether two observations are equivalent (needed only for hashed keys); with `friedel`,
  // whether b is equivalent to a's Friedel mate.
  bool equivalent(const Reflection_list& a, const Reflection_list& b, bool friedel = false) {
    hold(a, friedel);
    return equivalent_to_held(b);
  }
  // The same in two steps, for many b against one a.
  void hold(const Reflection_list& a, bool friedel = false) { other_ = members(a, friedel); }
  bool equivalent_to_held(const Reflection_list& b) { return members(b, false) == other_; }

 private:
  Canonical_reduction reduction_;
  std::vector<Member> members_;
  std::vector<Member> other_;
};

Reflection_list& node_of(const Entry& entry) { return *node_in_slot(entry.slot); }

// The sorted entries meet their nodes in no order: a walk over them asks early for the node a
// few entries on, so that it does not wait for each in turn (a prefetch never faults).
constexpr std::size_t prefetch_distance = 16;
void prefetch_node(const std::vector<Entry>& entries, std::size_t i) {
  if (i >= entries.size()) return;
  // The list lies in the pool in the order of its walk: a group's members follow its main
  // node.
  const char* node = reinterpret_cast<const char*>(node_in_slot(entries[i].slot));
  __builtin_prefetch(node);
  __builtin_prefetch(node + sizeof(Reflection_list) - 1);
  __builtin_prefetch(node + 2 * sizeof(Reflection_list) - 1);
}

// Unlinks a main node and frees it with its members.
void remove_observation(Reflection_list*& head, Reflection_list& node, int32_t& count) {
  if (node.prev != nullptr) {
    node.prev->next = node.next;
  } else {
    head = node.next;
  }
  if (node.next != nullptr) node.next->prev = node.prev;
  Reflection_list* member = node.next_overlap;
  while (member != nullptr) {
    Reflection_list* next_member = member->next_overlap;
    free_node(member);
    --count;
    member = next_member;
  }
  free_node(&node);
  --count;
}

bool absent(const Space_group& group, const Reflection_list& main) {
  if (!group.is_absent({main.h, main.k, main.l})) return false;
  for (const Reflection_list* m = main.next_overlap; m != nullptr; m = m->next_overlap) {
    if (!group.is_absent({m->h, m->k, m->l})) return false;
  }
  return true;
}

bool usable_sigma(float sigma) { return sigma > 0.0f && std::isfinite(sigma); }

// The normalised deviation of each observation of a set that is still in from the weighted
// mean of the others that are (Evans 2006, eq. 4 with the mean of the others):
// (I_i - <I>_others) / sqrt(sigma'_i^2 + sigma'^2(<I>_others)). The values of observations
// that are out, or have no usable sigma, are NaN.
class Set_deviations {
 public:
  // Gives the number of observations that have a deviation.
  std::size_t compute(const Observation* set, std::size_t n, const Error_model& model) {
    deviations_.assign(n, std::numeric_limits<double>::quiet_NaN());
    weights_.resize(n);
    double weight_sum = 0.0;
    double weighted_sum = 0.0;
    std::size_t in = 0;
    for (std::size_t i = 0; i < n; ++i) {
      weights_[i] = 0.0;
      if (set[i].rejected || !usable_sigma(set[i].sigma)) continue;
      const double intensity = static_cast<double>(set[i].intensity);
      const double sigma = static_cast<double>(set[i].sigma);
      const double scaled = static_cast<double>(model.g) * intensity;
      const double s = static_cast<double>(model.k) * std::sqrt(sigma * sigma + scaled * scaled);
      weights_[i] = 1.0 / (s * s);
      weight_sum += weights_[i];
      weighted_sum += weights_[i] * intensity;
      ++in;
    }
    if (in < 2) return 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (weights_[i] == 0.0) continue;
      const double others = weight_sum - weights_[i];
      const double intensity = static_cast<double>(set[i].intensity);
      const double mean = (weighted_sum - weights_[i] * intensity) / others;
      deviations_[i] = (intensity - mean) / std::sqrt(1.0 / weights_[i] + 1.0 / others);
    }
    return in;
  }
  double operator[](std::size_t i) const { return deviations_[i]; }

 private:
  std::vector<double> deviations_;
  std::vector<double> weights_;
};

// The weighted mean of the observations of a set that are in, and its variance 1/W.
struct Weighted_mean {
  double mean = 0.0;
  double variance = 0.0;
  bool defined = false;
};

Weighted_mean weighted_mean(const Observation* set, std::size_t n, const Error_model& model) {
  double weight_sum = 0.0;
  double weighted_sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    if (set[i].rejected || !usable_sigma(set[i].sigma)) continue;
    const double s = static_cast<double>(model.corrected(set[i].intensity, set[i].sigma));
    weight_sum += 1.0 / (s * s);
    weighted_sum += static_cast<double>(set[i].intensity) / (s * s);
  }
  Weighted_mean result;
  if (weight_sum > 0.0 && std::isfinite(weight_sum)) {
    result = {weighted_sum / weight_sum, 1.0 / weight_sum, true};
  }
  return result;
}

class Merger {
 public:
  Merger(Reflection_list*& head, int32_t& count, const Hklf5_merge_options& options)
      : head_(head), count_(count), options_(options), keys_(options.point_group) {}

  Hklf5_merge_result run();

 private:
  // A set: the entries [start, end).
  struct Set {
    uint32_t start;
    uint32_t end;
  };
  void read_observations();
  void sort_into_sets();
  uint32_t split_off(const Set& set);
  void load(const Set& set, std::vector<Observation>& observations) const;
  void prepare_sample();
  void reject_in_sample();
  void fit_error_model();
  std::vector<double> bin_variances(const Error_model& model, std::vector<int64_t>* counts);
  void reject_outliers(Observation* observations, std::size_t n, const Set* set);
  bool friedel_third(const Set& set, Weighted_mean& third);
  void merge_set(const Set& set);
  void write_back();
  Merge_block& block_of(const Entry& entry);

  Reflection_list*& head_;
  int32_t& count_;
  const Hklf5_merge_options& options_;
  Keys keys_;
  std::vector<Entry> entries_;
  std::vector<Set> sets_;
  Error_model model_;
  Set_deviations deviations_;
  Hklf5_merge_result result_;
  std::map<uint32_t, Merge_block> singles_;
  std::vector<Observation> observations_;  // of the set at hand
  std::vector<Observation> third_;         // of its Friedel mate's set
  // The error model's sample: the observations of some sets, where each set starts, the bin
  // of each set and the bins' upper limits.
  std::vector<Observation> sample_;
  std::vector<uint32_t> sample_starts_;  // one more than there are sets: the end
  std::vector<uint8_t> sample_bin_;
  std::vector<float> bin_upper_;
  std::vector<float> values_;
  std::vector<float> sigmas_;
};

Merge_block& Merger::block_of(const Entry& entry) {
  if ((entry.key & group_bit) != 0) return result_.groups;
  if ((entry.key & hashed_bit) == 0) return singles_[static_cast<uint32_t>(entry.key >> 48)];
  return singles_[component_label(node_of(entry).component)];
}

void Merger::read_observations() {
  std::size_t main_nodes = 0;
  for (const Reflection_list* node = head_; node != nullptr; node = node->next) ++main_nodes;
  entries_.reserve(main_nodes);
  uint64_t line = 0;
  Reflection_list* next = nullptr;
  for (Reflection_list* node = head_; node != nullptr; node = next) {
    prefetch_further_on(node);
    next = node->next;
    const uint64_t first_line = line + 1;
    line += 1;
    for (const Reflection_list* m = node->next_overlap; m != nullptr; m = m->next_overlap) {
      ++line;
    }
    node->min_h = keep;
    Entry entry{};
    entry.key = keys_.key(*node);
    entry.slot = slot_of(node);
    entry.line = static_cast<uint32_t>(std::min<uint64_t>(first_line, largest_line));
    Merge_block& block = block_of(entry);
    ++block.in;
    if (options_.space_group != nullptr && absent(*options_.space_group, *node)) {
      ++block.absent;
      remove_observation(head_, *node, count_);
      continue;
    }
    entries_.push_back(entry);
  }
}

void Merger::sort_into_sets() {
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    return a.key != b.key ? a.key < b.key : a.line < b.line;
  });
  std::size_t start = 0;
  while (start < entries_.size()) {
    std::size_t end = start + 1;
    while (end < entries_.size() && entries_[end].key == entries_[start].key) ++end;
    entries_[start].first = 1;
    sets_.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(end)});
    start = end;
  }
}

// A hashed key is checked against the set's first observation when the set is merged, where
// its nodes are read anyway: the observations equivalent to the first come first, in file
// order, and the others (a collision) form a set of their own, which is split off. Gives the
// end of the part that starts the set.
uint32_t Merger::split_off(const Set& set) {
  if ((entries_[set.start].key & hashed_bit) == 0 || set.end - set.start < 2) return set.end;
  keys_.hold(node_of(entries_[set.start]));
  const auto held = [&](const Entry& e) { return keys_.equivalent_to_held(node_of(e)); };
  // Mostly all of them are: only a collision needs the partition.
  std::size_t to = set.start + 1;
  while (to < set.end && held(entries_[to])) ++to;
  if (to < set.end) {
    to = static_cast<std::size_t>(
        std::stable_partition(entries_.begin() + static_cast<std::ptrdiff_t>(to),
                              entries_.begin() + static_cast<std::ptrdiff_t>(set.end), held) -
        entries_.begin());
    entries_[to].first = 1;
  }
  return static_cast<uint32_t>(to);
}

void Merger::load(const Set& set, std::vector<Observation>& observations) const {
  observations.clear();
  for (uint32_t i = set.start; i < set.end; ++i) {
    const Reflection_list& node = node_of(entries_[i]);
    observations.push_back({node.intensity, node.sigma, false});
  }
}

// The weighted mean of the Friedel mate's set, when that is another set: a third opinion on a
// pair.
bool Merger::friedel_third(const Set& set, Weighted_mean& third) {
  const Reflection_list& first = node_of(entries_[set.start]);
  const uint64_t key = keys_.key(first, true);
  const auto below = [](const Entry& e, uint64_t k) { return e.key < k; };
  for (auto it = std::lower_bound(entries_.begin(), entries_.end(), key, below);
       it != entries_.end() && it->key == key; ++it) {
    if (!it->first) continue;
    if ((key & hashed_bit) != 0 && !keys_.equivalent(first, node_of(*it), true)) continue;
    const std::size_t start = static_cast<std::size_t>(it - entries_.begin());
    if (start == set.start) return false;  // the set is its own mate
    std::size_t end = start + 1;
    while (end < entries_.size() && !entries_[end].first) ++end;
    load({static_cast<uint32_t>(start), static_cast<uint32_t>(end)}, third_);
    third = weighted_mean(third_.data(), third_.size(), model_);
    return third.defined;
  }
  return false;
}

// One at a time from the worst: the observation whose deviation from the others is largest
// goes while it exceeds the limit and three or more are in (Blessing (1997), J. Appl. Cryst.
// 30, 421-426, rejects in the same way). Of a pair, both deviate alike; the one farther from
// the weighted mean of the Friedel mate's set goes, where that set exists and the farther one
// exceeds the limit from it; otherwise both stay. With a set (not in the sample), what goes is
// listed by its line.
void Merger::reject_outliers(Observation* observations, std::size_t n, const Set* set) {
  const double limit = static_cast<double>(options_.reject);
  if (!(limit > 0.0)) return;
  const auto leave_out = [&](std::size_t i, double deviation) {
    observations[i].rejected = true;
    if (set != nullptr) {
      result_.rejected.push_back({entries_[set->start + i].line, static_cast<float>(deviation)});
    }
  };
  while (true) {
    const std::size_t in = deviations_.compute(observations, n, model_);
    if (in < 2) return;
    std::size_t worst = n;
    double largest = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      const double d = std::fabs(deviations_[i]);
      if (!std::isnan(d) && d > largest) {
        largest = d;
        worst = i;
      }
    }
    if (worst == n || largest <= limit) return;
    if (in >= 3) {
      leave_out(worst, deviations_[worst]);
      continue;
    }
    Weighted_mean third;
    if (set == nullptr || !friedel_third(*set, third)) return;
    std::size_t farthest = n;
    double farthest_deviation = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      if (std::isnan(deviations_[i])) continue;
      const double s =
          static_cast<double>(model_.corrected(observations[i].intensity, observations[i].sigma));
      const double d = (static_cast<double>(observations[i].intensity) - third.mean) /
                       std::sqrt(s * s + third.variance);
      if (farthest == n || std::fabs(d) > std::fabs(farthest_deviation)) {
        farthest = i;
        farthest_deviation = d;
      }
    }
    if (farthest != n && std::fabs(farthest_deviation) > limit) {
      leave_out(farthest, farthest_deviation);
    }
    return;
  }
}

// The sample: every set of two or more observations, or every m-th one for large data, about
// 30000 observations in all; bins of about equal numbers of observations by the weighted mean
// intensity of the set (with the sigmas as read, so that the bins stay while the model moves).
void Merger::prepare_sample() {
  constexpr std::size_t sample_observations = 30000;
  std::size_t candidates = 0;
  for (const Set& set : sets_) {
    if (set.end - set.start >= 2) candidates += set.end - set.start;
  }
  const std::size_t stride = std::max<std::size_t>(1, candidates / sample_observations);
  std::vector<float> means;
  std::size_t seen = 0;
  for (const Set& set : sets_) {
    if (set.end - set.start < 2) continue;
    if (seen++ % stride != 0) continue;
    if (split_off(set) != set.end) continue;  // a collision: left out of the sample
    load(set, observations_);
    const Weighted_mean mean = weighted_mean(observations_.data(), observations_.size(), {});
    if (!mean.defined) continue;
    sample_starts_.push_back(static_cast<uint32_t>(sample_.size()));
    sample_.insert(sample_.end(), observations_.begin(), observations_.end());
    means.push_back(static_cast<float>(mean.mean));
  }
  sample_starts_.push_back(static_cast<uint32_t>(sample_.size()));
  const std::size_t bins = std::min<std::size_t>(10, sample_.size() / 100);
  if (bins == 0) return;
  // Bin limits: quantiles of the set means, each set counted with its observations.
  std::vector<std::pair<float, uint32_t>> ordered;
  ordered.reserve(means.size());
  for (std::size_t s = 0; s < means.size(); ++s) {
    ordered.push_back({means[s], sample_starts_[s + 1] - sample_starts_[s]});
  }
  std::sort(ordered.begin(), ordered.end());
  std::size_t running = 0;
  for (const auto& [mean, n] : ordered) {
    running += n;
    const std::size_t bin = std::min(bins - 1, (running - 1) * bins / sample_.size());
    if (bin_upper_.size() <= bin) bin_upper_.resize(bin + 1, mean);
    bin_upper_[bin] = mean;
  }
  bin_upper_.back() = std::numeric_limits<float>::infinity();
  sample_bin_.resize(means.size());
  for (std::size_t s = 0; s < means.size(); ++s) {
    sample_bin_[s] = static_cast<uint8_t>(
        std::lower_bound(bin_upper_.begin(), bin_upper_.end(), means[s]) - bin_upper_.begin());
  }
}

// The sample's outliers under the model at hand, found afresh.
void Merger::reject_in_sample() {
  for (Observation& observation : sample_) observation.rejected = false;
  for (std::size_t s = 0; s + 1 < sample_starts_.size(); ++s) {
    reject_outliers(&sample_[sample_starts_[s]], sample_starts_[s + 1] - sample_starts_[s],
                    nullptr);
  }
}

// The mean of the squared deviations per bin under a model (NaN for an empty bin), and the
// number of deviations in each.
std::vector<double> Merger::bin_variances(const Error_model& model, std::vector<int64_t>* counts) {
  std::vector<double> sums(bin_upper_.size(), 0.0);
  std::vector<int64_t> numbers(bin_upper_.size(), 0);
  for (std::size_t s = 0; s + 1 < sample_starts_.size(); ++s) {
    const std::size_t n = sample_starts_[s + 1] - sample_starts_[s];
    if (deviations_.compute(&sample_[sample_starts_[s]], n, model) < 2) continue;
    for (std::size_t i = 0; i < n; ++i) {
      const double d = deviations_[i];
      if (std::isnan(d)) continue;
      sums[sample_bin_[s]] += d * d;
      ++numbers[sample_bin_[s]];
    }
  }
  for (std::size_t b = 0; b < sums.size(); ++b) {
    sums[b] = numbers[b] > 0 ? sums[b] / static_cast<double>(numbers[b])
                             : std::numeric_limits<double>::quiet_NaN();
  }
  if (counts != nullptr) *counts = numbers;
  return sums;
}

// The deviations of a set scale as 1/k for any g, so for a given g the best k follows from the
// bin variances v_b (at k = 1) in closed form: 1/k^2 = sum v_b / sum v_b^2 minimises
// sum_b (1 - v_b / k^2)^2. g is found by a scan and a golden-section search on that sum.
void Merger::fit_error_model() {
  if (bin_upper_.empty()) return;
  const auto best_k_and_misfit = [&](float g, float& k) {
    const std::vector<double> v = bin_variances(Error_model{1.0f, g}, nullptr);
    double sum = 0.0;
    double squares = 0.0;
    for (double value : v) {
      if (std::isnan(value)) continue;
      sum += value;
      squares += value * value;
    }
    if (squares == 0.0) {
      k = 1.0f;
      return std::numeric_limits<double>::infinity();
    }
    const double u = sum / squares;
    k = static_cast<float>(1.0 / std::sqrt(u));
    double misfit = 0.0;
    for (double value : v) {
      if (!std::isnan(value)) misfit += (1.0 - u * value) * (1.0 - u * value);
    }
    return misfit;
  };
  const auto fit = [&] {
    constexpr int steps = 16;
    constexpr float largest_g = 0.24f;
    float best_g = 0.0f;
    float k = 1.0f;
    double best = best_k_and_misfit(0.0f, k);
    for (int i = 1; i <= steps; ++i) {
      const float g = largest_g * static_cast<float>(i) / steps;
      float ignored = 1.0f;
      const double misfit = best_k_and_misfit(g, ignored);
      if (misfit < best) {
        best = misfit;
        best_g = g;
      }
    }
    // Golden section within one step of the best point of the scan.
    const double step = static_cast<double>(largest_g) / steps;
    double a = std::max(0.0, static_cast<double>(best_g) - step);
    double b = static_cast<double>(best_g) + step;
    const double ratio = 0.6180339887498949;
    double x1 = b - ratio * (b - a);
    double x2 = a + ratio * (b - a);
    float ignored = 1.0f;
    double f1 = best_k_and_misfit(static_cast<float>(x1), ignored);
    double f2 = best_k_and_misfit(static_cast<float>(x2), ignored);
    for (int i = 0; i < 10; ++i) {
      if (f1 < f2) {
        b = x2;
        x2 = x1;
        f2 = f1;
        x1 = b - ratio * (b - a);
        f1 = best_k_and_misfit(static_cast<float>(x1), ignored);
      } else {
        a = x1;
        x1 = x2;
        f1 = f2;
        x2 = a + ratio * (b - a);
        f2 = best_k_and_misfit(static_cast<float>(x2), ignored);
      }
    }
    const float g = static_cast<float>(0.5 * (a + b));
    best_k_and_misfit(g, k);
    return Error_model{k, g};
  };

  // Outliers would inflate the variances: the rejection within the sample and the fit take
  // turns until the same observations are left out again (then the fit would not move).
  std::vector<bool> previous;
  for (int round = 0; round < 10; ++round) {
    reject_in_sample();
    std::vector<bool> now(sample_.size());
    for (std::size_t i = 0; i < sample_.size(); ++i) now[i] = sample_[i].rejected;
    if (round > 0 && now == previous) break;
    previous = std::move(now);
    const Error_model next = fit();
    // A model that moves by less than the fit can tell stays.
    const bool stays =
        std::fabs(next.k - model_.k) < 1e-3f * model_.k && std::fabs(next.g - model_.g) < 1e-4f;
    model_ = next;
    if (stays) break;
  }
  result_.model_fitted = true;
}

void Merger::merge_set(const Set& set) {
  const std::size_t n = set.end - set.start;
  Merge_block& block = block_of(entries_[set.start]);
  values_.clear();
  sigmas_.clear();
  // The survivor: the first observation that is in; of a group, the first whose closing line
  // carries the smallest component of the group where one does.
  std::size_t keeper = n;
  bool keeper_closes_with_reference = false;
  const bool groups = (entries_[set.start].key & group_bit) != 0;
  for (std::size_t i = 0; i < n; ++i) {
    Reflection_list& node = node_of(entries_[set.start + i]);
    node.min_h = removed;
    if (observations_[i].rejected) {
      ++block.rejected;
      continue;
    }
    values_.push_back(observations_[i].intensity);
    sigmas_.push_back(model_.corrected(observations_[i].intensity, observations_[i].sigma));
    if (keeper_closes_with_reference) continue;
    bool reference = true;
    if (groups) {
      for (const Reflection_list* m = node.next_overlap; m != nullptr; m = m->next_overlap) {
        if (component_label(m->component) < component_label(node.component)) reference = false;
      }
    }
    if (keeper == n || reference) {
      keeper = i;
      keeper_closes_with_reference = reference;
    }
  }
  if (keeper == n) return;  // cannot happen: a pair is the least that rejection leaves
  Merged_value merged{values_[0], sigmas_[0]};
  if (values_.size() >= 2) {
    const std::optional<Merged_value> combined = combine_equivalents(values_, sigmas_);
    if (!combined) {
      // As the menu's merge: a set that cannot be combined stays as it was read.
      ++result_.unmerged_sets;
      for (std::size_t i = 0; i < n; ++i) {
        if (!observations_[i].rejected) node_of(entries_[set.start + i]).min_h = keep;
      }
      block.out += static_cast<int64_t>(values_.size());
      return;
    }
    merged = *combined;
    for (float value : values_) {
      block.rint_deviations +=
          std::fabs(static_cast<double>(value) - static_cast<double>(merged.intensity));
      block.rint_intensities += static_cast<double>(value);
    }
  }
  Reflection_list& kept = node_of(entries_[set.start + keeper]);
  kept.intensity = merged.intensity;
  kept.sigma = merged.sigma;
  kept.min_h = survivor;
  ++block.out;
  block.rsigma_sigmas += static_cast<double>(merged.sigma);
  block.rsigma_intensities += static_cast<double>(merged.intensity);
}

void Merger::write_back() {
  Reflection_list* next = nullptr;
  for (Reflection_list* node = head_; node != nullptr; node = next) {
    prefetch_further_on(node);
    next = node->next;
    if (node->min_h == removed) {
      remove_observation(head_, *node, count_);
      continue;
    }
    // Every line of the group describes the merged spot; the canonical triple is the
    // indices again, as for a list read.
    if (node->min_h == survivor) {
      for (Reflection_list* m = node->next_overlap; m != nullptr; m = m->next_overlap) {
        m->intensity = node->intensity;
        m->sigma = node->sigma;
      }
    }
    node->min_h = node->h;
  }
}

Hklf5_merge_result Merger::run() {
  read_observations();
  sort_into_sets();
  result_.source = options_.source;
  if (options_.source == Error_model_source::given) model_ = options_.given;
  prepare_sample();
  if (options_.source == Error_model_source::fitted) fit_error_model();
  result_.model = model_;
  // The variances per bin before and after, over the sample without its outliers under the
  // model.
  if (!bin_upper_.empty()) {
    reject_in_sample();
    std::vector<int64_t> counts;
    const std::vector<double> before = bin_variances(Error_model{}, nullptr);
    const std::vector<double> after = bin_variances(model_, &counts);
    for (std::size_t b = 0; b < bin_upper_.size(); ++b) {
      Error_model_bin bin;
      bin.lower = b == 0 ? -std::numeric_limits<float>::infinity() : bin_upper_[b - 1];
      bin.upper = bin_upper_[b];
      bin.count = counts[b];
      bin.variance_before = before[b];
      bin.variance_after = after[b];
      result_.bins.push_back(bin);
    }
  }
  std::vector<Observation>().swap(sample_);
  std::size_t prefetched = 0;
  for (const Set& whole : sets_) {
    for (prefetched = std::max<std::size_t>(prefetched, whole.start + prefetch_distance);
         prefetched < whole.end + prefetch_distance; ++prefetched) {
      prefetch_node(entries_, prefetched);
    }
    for (Set set = whole; set.start < whole.end; set = {set.end, whole.end}) {
      set.end = split_off(set);
      load(set, observations_);
      reject_outliers(observations_.data(), observations_.size(), &set);
      merge_set(set);
    }
  }
  write_back();
  std::sort(
      result_.rejected.begin(), result_.rejected.end(),
      [](const Rejected_observation& a, const Rejected_observation& b) { return a.line < b.line; });
  for (auto& [label, block] : singles_) {
    block.label = static_cast<int32_t>(label);
    result_.singles.push_back(block);
  }
  return std::move(result_);
}

}  // namespace

Hklf5_merge_result merge_hklf5(Reflection_list*& head, int32_t& reflection_count,
                               const Hklf5_merge_options& options) {
  Merger merger(head, reflection_count, options);
  return merger.run();
}

void restore_file_lines(Hklf5_merge_result& result, const std::vector<int64_t>& lines_taken_out) {
  // Both ascending: a line moves on by the number of lines taken out before its place in the
  // file, and each one passed moves it on again.
  std::size_t passed = 0;
  for (Rejected_observation& observation : result.rejected) {
    observation.line += static_cast<int64_t>(passed);
    while (passed < lines_taken_out.size() && lines_taken_out[passed] <= observation.line) {
      ++passed;
      ++observation.line;
    }
  }
}
