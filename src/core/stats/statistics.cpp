// The detailed statistics: counts and means per twin component in the order of first
// appearance, Rmerge among neighbouring equivalents on the main chain, and the totals.
#include "stats/statistics.h"

#include <span>
#include <vector>

#include "list/work_area.h"
#include "stats/equal_key_runs.h"
#include "stats/label_numbers.h"
#include "stats/rmerge_terms.h"

namespace {

// What the counts and sums need of one line, kept per label in walk order: the totals are
// accumulated component by component, so their float sums follow that order.
enum class Line_kind : uint8_t { non_overlapping, closing, member };
struct Line_values {
  float intensity;
  float sigma;
  Line_kind kind;
};

// One Rmerge pass. A run's value list starts with its opener's intensity; a later node adds
// its own when the pass takes it. A run of n >= 2 values adds S = sum of the values and
// D = sum of |value - S/n| (rmerge_terms) to the sums the pass credits for the opener.
template <typename Key, typename Takes, typename Target>
struct Rmerge_pass {
  Key key;
  Takes takes;
  Target target;
  std::vector<float> values;

  bool same_key(const Reflection_list& a, const Reflection_list& b) const { return key(a, b); }
  void open(const Reflection_list& opener) {
    values.clear();
    values.push_back(opener.intensity);
  }
  void examine(const Reflection_list& opener, const Reflection_list& node) {
    if (takes(opener, node)) values.push_back(node.intensity);
  }
  void close(const Reflection_list& opener) {
    if (values.size() < 2) return;
    const Rmerge_terms terms = rmerge_terms(values, [](float value) { return value; });
    Rmerge_sums& sums = target(opener);
    sums.intensity_sum += terms.intensity_sum;
    sums.deviation_sum += terms.deviation_sum;
  }
};

template <typename Key, typename Takes, typename Target>
Rmerge_pass<Key, Takes, Target> rmerge_pass(Key key, Takes takes, Target target) {
  return {key, takes, target, {}};
}

bool both_non_overlapping(const Reflection_list& opener, const Reflection_list& node) {
  return opener.next_overlap == nullptr && node.next_overlap == nullptr;
}

// Two overlap groups are equivalent only when their member chains carry the same components.
bool identical_groups(const Reflection_list& opener, const Reflection_list& node) {
  return opener.next_overlap != nullptr && node.next_overlap != nullptr &&
         same_overlap_chain(&opener, &node);
}

float quotient_or_zero(float numerator, float denominator) {
  return denominator != 0.0f ? numerator / denominator : 0.0f;
}

// The mean intensity over n lines and the ratio of the mean intensity to the mean sigma, not
// the mean of the ratios; both stay 0 when there is no line.
template <typename Totals>
void set_means(Totals& totals, int32_t n) {
  if (n == 0) return;
  const float count = static_cast<float>(n);
  totals.mean_intensity = totals.intensity_sum / count;
  totals.mean_i_over_sigma = totals.mean_intensity / (totals.sigma_sum / count);
}

// The first walk: numbers the labels in order of first appearance and counts their lines
// (a closing line carries the label itself, its members the negative numbers), and runs the
// three Rmerge passes among neighbours on the main chain: equivalents in the current point
// group, identical indices in point group 1, and identical overlap groups. A main node with a
// negative number (possible only after renumbering) counts for its absolute value. Returns the
// line count of each label.
std::vector<std::size_t> number_labels_and_run_rmerge(const Reflection_list* head,
                                                      Label_numbers& numbers,
                                                      Detailed_statistics& result) {
  std::vector<Component_statistics>& components = result.components;
  const auto component_of = [&](const Reflection_list& opener) -> Component_statistics& {
    return components[numbers.index_of(signed_label(opener.component))];
  };
  const auto current_group_of = [&](const Reflection_list& opener) -> Rmerge_sums& {
    return component_of(opener).current_group;
  };
  const auto point_group_1_of = [&](const Reflection_list& opener) -> Rmerge_sums& {
    return component_of(opener).point_group_1;
  };
  const auto overlapping_sums = [&](const Reflection_list&) -> Rmerge_sums& {
    return result.overlapping.point_group_1;
  };
  auto pass_a = rmerge_pass(same_canonical_key, both_non_overlapping, current_group_of);
  auto pass_b = rmerge_pass(same_raw_key, both_non_overlapping, point_group_1_of);
  auto pass_c = rmerge_pass(same_raw_key, identical_groups, overlapping_sums);
  Equal_key_runs<const Reflection_list, decltype(pass_a)> runs_a(pass_a);
  Equal_key_runs<const Reflection_list, decltype(pass_b)> runs_b(pass_b);
  Equal_key_runs<const Reflection_list, decltype(pass_c)> runs_c(pass_c);

  std::vector<std::size_t> line_counts;
  for (const Reflection_list* node = head; node != nullptr; node = walk_next(node)) {
    prefetch_further_on(node);
    const int32_t label = signed_label(node->component);
    const std::size_t index = numbers.index_of(label);
    if (index == line_counts.size()) {
      line_counts.push_back(0);
      components.emplace_back().label = label;
    }
    ++line_counts[index];
    if (node->group_head == nullptr) {
      runs_a.add(*node);
      runs_b.add(*node);
      runs_c.add(*node);
    }
  }
  runs_a.finish();
  runs_b.finish();
  runs_c.finish();
  return line_counts;
}

// Where each label's lines start in the gathered array; the last entry is the line count.
std::vector<std::size_t> label_starts(const std::vector<std::size_t>& line_counts) {
  std::vector<std::size_t> label_start(line_counts.size() + 1, 0);
  for (std::size_t c = 0; c < line_counts.size(); ++c) {
    label_start[c + 1] = label_start[c] + line_counts[c];
  }
  return label_start;
}

// The second walk: each label's lines put together, in walk order.
void gather_lines_by_label(const Reflection_list* head, Label_numbers& numbers,
                           const std::vector<std::size_t>& label_start,
                           std::span<Line_values> lines) {
  std::vector<std::size_t> next_line(label_start.begin(), label_start.end() - 1);
  for (const Reflection_list* node = head; node != nullptr; node = walk_next(node)) {
    prefetch_further_on(node);
    const int32_t label = signed_label(node->component);
    const Line_kind kind = is_non_overlapping(node)   ? Line_kind::non_overlapping
                           : node->component == label ? Line_kind::closing
                                                      : Line_kind::member;
    lines[next_line[numbers.index_of(label)]++] = Line_values{node->intensity, node->sigma, kind};
  }
}

// Counts and sums, component by component, each in walk order.
void add_counts_and_sums(std::span<const Line_values> lines,
                         const std::vector<std::size_t>& label_start, Detailed_statistics& result) {
  Non_overlapping_totals& non_overlapping = result.non_overlapping;
  Overlapping_totals& overlapping = result.overlapping;
  Overall_totals& overall = result.overall;
  for (std::size_t c = 0; c < result.components.size(); ++c) {
    Component_statistics& component = result.components[c];
    for (std::size_t i = label_start[c]; i < label_start[c + 1]; ++i) {
      const Line_values& line = lines[i];
      if (line.kind == Line_kind::non_overlapping) {
        ++component.non_overlapping_count;
        ++non_overlapping.count;
        component.intensity_sum += line.intensity;
        non_overlapping.intensity_sum += line.intensity;
        overall.intensity_sum += line.intensity;
        component.sigma_sum += line.sigma;
        non_overlapping.sigma_sum += line.sigma;
        overall.sigma_sum += line.sigma;
      } else {
        ++component.overlapping_count;
        ++overlapping.count;
        if (line.kind == Line_kind::closing) {
          ++overlapping.groups;
          overlapping.intensity_sum += line.intensity;
          overall.intensity_sum += line.intensity;
          overlapping.sigma_sum += line.sigma;
          overall.sigma_sum += line.sigma;
        }
      }
    }
  }
}

void set_rmerge(Rmerge_sums& sums) {
  sums.rmerge = quotient_or_zero(sums.deviation_sum, sums.intensity_sum);
}

// Per component, and the components' Rmerge sums added into the non-overlapping totals; label
// 0 gets no block and stays out of the Rmerge totals.
void form_component_figures(Detailed_statistics& result) {
  Non_overlapping_totals& non_overlapping = result.non_overlapping;
  for (Component_statistics& component : result.components) {
    if (component.label == 0 || component.non_overlapping_count == 0) continue;
    non_overlapping.current_group.intensity_sum += component.current_group.intensity_sum;
    non_overlapping.current_group.deviation_sum += component.current_group.deviation_sum;
    non_overlapping.point_group_1.intensity_sum += component.point_group_1.intensity_sum;
    non_overlapping.point_group_1.deviation_sum += component.point_group_1.deviation_sum;
    set_rmerge(component.point_group_1);
    set_rmerge(component.current_group);
    set_means(component, component.non_overlapping_count);
  }
}

// The means and Rmerge of the non-overlapping, overlapping and all reflections.
void form_totals(Detailed_statistics& result) {
  Non_overlapping_totals& non_overlapping = result.non_overlapping;
  Overlapping_totals& overlapping = result.overlapping;
  Overall_totals& overall = result.overall;
  set_means(non_overlapping, non_overlapping.count);
  set_rmerge(non_overlapping.current_group);
  set_rmerge(non_overlapping.point_group_1);

  set_means(overlapping, overlapping.groups);
  set_rmerge(overlapping.point_group_1);

  // A spot is a non-overlapping line or a whole overlap group.
  overall.lines = non_overlapping.count + overlapping.count;
  overall.spots = non_overlapping.count + overlapping.groups;
  set_means(overall, overall.spots);
  overall.rmerge_point_group_1 = quotient_or_zero(
      non_overlapping.point_group_1.deviation_sum + overlapping.point_group_1.deviation_sum,
      non_overlapping.point_group_1.intensity_sum + overlapping.point_group_1.intensity_sum);
  overall.rmerge_mixed = quotient_or_zero(
      non_overlapping.current_group.deviation_sum + overlapping.point_group_1.deviation_sum,
      non_overlapping.current_group.intensity_sum + overlapping.point_group_1.intensity_sum);
}

}  // namespace

Detailed_statistics compute_detailed_statistics(const Reflection_list* head) {
  Detailed_statistics result;
  if (head == nullptr) return result;
  Label_numbers numbers;
  const std::vector<std::size_t> label_start =
      label_starts(number_labels_and_run_rmerge(head, numbers, result));
  Work_area area(label_start.back() * sizeof(Line_values));
  const std::span<Line_values> lines = area.take<Line_values>(label_start.back());
  gather_lines_by_label(head, numbers, label_start, lines);
  add_counts_and_sums(lines, label_start, result);
  form_component_figures(result);
  form_totals(result);
  return result;
}

Detailed_statistics compute_detailed_statistics(const Data_set& data) {
  return compute_detailed_statistics(data.head());
}
