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

}  // namespace

Detailed_statistics compute_detailed_statistics(const Reflection_list* head) {
  Detailed_statistics result;
  if (head == nullptr) return result;
  Label_numbers numbers;
  std::vector<Component_statistics>& components = result.components;
  Non_overlapping_totals& non_overlapping = result.non_overlapping;
  Overlapping_totals& overlapping = result.overlapping;
  Overall_totals& overall = result.overall;

  // Rmerge among neighbours on the main chain: equivalents in the current point group,
  // identical indices in point group 1, and identical overlap groups. A main node with a
  // negative number (possible only after renumbering) counts for its absolute value. The
  // three passes go along in the same walk that gathers the lines by label.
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
    return overlapping.point_group_1;
  };
  auto pass_a = rmerge_pass(same_canonical_key, both_non_overlapping, current_group_of);
  auto pass_b = rmerge_pass(same_raw_key, both_non_overlapping, point_group_1_of);
  auto pass_c = rmerge_pass(same_raw_key, identical_groups, overlapping_sums);
  Equal_key_runs<const Reflection_list, decltype(pass_a)> runs_a(pass_a);
  Equal_key_runs<const Reflection_list, decltype(pass_b)> runs_b(pass_b);
  Equal_key_runs<const Reflection_list, decltype(pass_c)> runs_c(pass_c);

  // Labels in order of first appearance in the walk; a closing line carries the label itself,
  // its members the negative numbers. The first walk numbers the labels, counts their lines
  // and runs the Rmerge passes; the second puts each label's lines together, in walk order.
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

  std::vector<std::size_t> label_start(line_counts.size() + 1, 0);
  for (std::size_t c = 0; c < line_counts.size(); ++c) {
    label_start[c + 1] = label_start[c] + line_counts[c];
  }
  Work_area area(label_start.back() * sizeof(Line_values));
  const std::span<Line_values> lines = area.take<Line_values>(label_start.back());
  std::vector<std::size_t> next_line(label_start.begin(), label_start.end() - 1);
  for (const Reflection_list* node = head; node != nullptr; node = walk_next(node)) {
    prefetch_further_on(node);
    const int32_t label = signed_label(node->component);
    const Line_kind kind = is_non_overlapping(node)     ? Line_kind::non_overlapping
                           : node->component == label ? Line_kind::closing
                                                      : Line_kind::member;
    lines[next_line[numbers.index_of(label)]++] = Line_values{node->intensity, node->sigma, kind};
  }

  // Counts and sums, component by component, each in walk order.
  for (std::size_t c = 0; c < components.size(); ++c) {
    Component_statistics& component = components[c];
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

  // Per component; label 0 gets no block and stays out of the Rmerge totals.
  for (Component_statistics& component : components) {
    if (component.label == 0 || component.non_overlapping_count == 0) continue;
    non_overlapping.current_group.intensity_sum += component.current_group.intensity_sum;
    non_overlapping.current_group.deviation_sum += component.current_group.deviation_sum;
    non_overlapping.point_group_1.intensity_sum += component.point_group_1.intensity_sum;
    non_overlapping.point_group_1.deviation_sum += component.point_group_1.deviation_sum;
    component.point_group_1.rmerge = quotient_or_zero(component.point_group_1.deviation_sum,
                                                      component.point_group_1.intensity_sum);
    component.current_group.rmerge = quotient_or_zero(component.current_group.deviation_sum,
                                                      component.current_group.intensity_sum);
    set_means(component, component.non_overlapping_count);
  }

  set_means(non_overlapping, non_overlapping.count);
  non_overlapping.current_group.rmerge = quotient_or_zero(
      non_overlapping.current_group.deviation_sum, non_overlapping.current_group.intensity_sum);
  non_overlapping.point_group_1.rmerge = quotient_or_zero(
      non_overlapping.point_group_1.deviation_sum, non_overlapping.point_group_1.intensity_sum);

  set_means(overlapping, overlapping.groups);
  overlapping.point_group_1.rmerge = quotient_or_zero(overlapping.point_group_1.deviation_sum,
                                                      overlapping.point_group_1.intensity_sum);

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
  return result;
}
