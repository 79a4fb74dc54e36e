// The twinning tests of a data set: the reflections gathered from the list, merged, tested,
// and the cell's laws estimated on the same merged reflections.
#include "twin/twinning_tests.h"

#include <map>

namespace {

Data_set_tests test_set(uint32_t component, const std::vector<Observation>& lines,
                        const Twinning_test_setup& setup, const std::optional<Cell_laws>& laws,
                        std::size_t minimum) {
  Data_set_tests set;
  set.component = component;
  set.lines = lines.size();
  std::optional<Reciprocal_metric> metric;
  if (setup.cell) metric = reciprocal_metric(*setup.cell).metric;
  const Merged_data data =
      merge_observations(lines, setup.symmetry, metric ? &*metric : nullptr);
  set.merged_lines = data.observations;
  set.absent_lines = data.absent;
  set.unique = data.reflections().size();
  if (set.unique < minimum) {
    set.why_not = std::to_string(set.unique) + " unique reflections, fewer than " +
                  std::to_string(minimum);
    return set;
  }
  set.tested = true;
  set.tests = run_intensity_tests(data);
  if (laws) {
    for (const Cell_law& law : laws->laws)
      set.fractions.push_back(estimate_law_fraction(data, law, set.tests.d_min));
  }
  return set;
}

}  // namespace

Twinning_tests run_twinning_tests(const Reflection_list* head, const Twinning_test_setup& setup,
                                  Hklf_form form) {
  Twinning_tests result;
  result.hklf5 = form == Hklf_form::hklf5;
  if (setup.cell) {
    result.laws = find_cell_laws(*setup.cell, setup.centring, setup.symmetry,
                                 setup.max_obliquity);
  }
  std::vector<Observation> all;
  std::map<uint32_t, std::vector<Observation>> singles;
  for (const Reflection_list* node = head; node != nullptr; node = walk_next(node)) {
    const Observation o{node->h, node->k, node->l, node->intensity, node->sigma};
    all.push_back(o);
    if (is_non_overlapping(node) && node->component > 0)
      singles[static_cast<uint32_t>(node->component)].push_back(o);
  }
  if (!result.hklf5) {
    result.sets.push_back(test_set(0, all, setup, result.laws, 1));
    return result;
  }
  all.clear();
  all.shrink_to_fit();
  bool chosen = false;
  for (const auto& [component, lines] : singles) {
    result.sets.push_back(
        test_set(component, lines, setup, result.laws, min_component_reflections));
    // The laws' fractions are read on the first component that could be tested.
    if (!chosen && result.sets.back().tested) {
      result.law_set = result.sets.size() - 1;
      chosen = true;
    }
  }
  return result;
}

Twinning_tests run_twinning_tests(const Data_set& data, double max_obliquity, Hklf_form form) {
  const Crystal& crystal = data.crystal();
  Twinning_test_setup setup;
  if (crystal.space_group) {
    setup.symmetry = Reflection_symmetry::of_space_group(*crystal.space_group);
    setup.centring = crystal.space_group->centring();
  } else {
    setup.symmetry = Reflection_symmetry::of_point_group(data.point_group());
  }
  setup.cell = crystal.cell;
  setup.max_obliquity = max_obliquity;
  return run_twinning_tests(data.head(), setup, form);
}
