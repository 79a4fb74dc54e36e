// The twinning tests of a data set: the reflections gathered from the list, merged, tested,
// and the cell's laws estimated on the same merged reflections.
#include "twin/twinning_tests.h"

#include <map>

namespace {

// Runs the intensity tests and the twin-law estimates on sets of reflections drawn from the list.
// test_set merges one set and tests it if enough unique reflections remain. The list version of
// run_twinning_tests finds the cell's laws, walks the list and calls test_set once for HKLF 4; for
// HKLF 5 it does so per component, then on the overlap groups if there are file laws. The Data_set
// version builds the setup from the crystal and hands over to it.
Data_set_tests test_set(uint32_t component, const std::vector<Measured_reflection>& lines,
                        const Twinning_test_setup& setup, const std::optional<Cell_laws>& laws,
                        std::size_t minimum,
                        std::vector<File_law_fraction>* file_law_fractions = nullptr) {
  Data_set_tests set;
  set.component = component;
  set.lines = lines.size();
  std::optional<Reciprocal_metric> metric;
  if (setup.cell) metric = reciprocal_metric(*setup.cell).metric;
  const Merged_data data = merge_observations(lines, setup.symmetry, metric ? &*metric : nullptr);
  // The counts are filled in before the minimum is checked, so a set that is not tested still
  // reports them.
  set.merged_lines = data.observations;
  set.absent_lines = data.absent;
  set.unique = data.reflections().size();
  if (set.unique < minimum) {
    set.why_not =
        std::to_string(set.unique) + " unique reflections, fewer than " + std::to_string(minimum);
    return set;
  }
  set.tested = true;
  // Has to run before the estimates below, which take d_min from its result.
  set.tests = run_intensity_tests(data);
  if (laws) {
    for (const Cell_law& law : laws->laws)
      set.fractions.push_back(estimate_law_fraction(data, law, set.tests.d_min));
  }
  if (file_law_fractions != nullptr) {
    for (const auto& [n, m] : setup.file_laws) {
      Cell_law law;
      law.integral = true;
      law.integer_law = m;
      // The law is held twice, as integers and as reals, and both must have the same nine
      // elements.
      for (std::size_t i = 0; i < 9; ++i) law.law[i] = m[i];
      file_law_fractions->push_back({n, m, estimate_law_fraction(data, law, set.tests.d_min)});
    }
  }
  return set;
}

}  // namespace

Twinning_tests run_twinning_tests(const Reflection_list* head, const Twinning_test_setup& setup,
                                  Hklf_form form) {
  Twinning_tests result;
  result.hklf5 = form == Hklf_form::hklf5;
  if (setup.cell) {
    result.laws = find_cell_laws(*setup.cell, setup.centring, setup.symmetry, setup.max_obliquity);
  }
  std::vector<Measured_reflection> all;
  std::map<uint32_t, std::vector<Measured_reflection>> singles;
  // The reference component of the groups: the smallest label of 1 or more in any group.
  uint32_t reference = 0;
  for (const Reflection_list* node = head; node != nullptr; node = walk_next(node)) {
    const Measured_reflection o{{node->h, node->k, node->l}, node->intensity, node->sigma};
    all.push_back(o);
    // Labels of 0 or less are left out; the cast would turn a negative one into a huge key.
    if (is_non_overlapping(node) && node->component > 0)
      singles[static_cast<uint32_t>(node->component)].push_back(o);
    const uint32_t label = component_label(node->component);
    if (!is_non_overlapping(node) && label > 0 && (reference == 0 || label < reference))
      reference = label;
  }
  if (!result.hklf5) {
    // With a minimum of 1, the set goes untested only when merging leaves no reflection at all.
    result.sets.push_back(test_set(0, all, setup, result.laws, 1));
    return result;
  }
  all.clear();
  // clear() alone keeps the capacity; HKLF 5 has no further use for this copy of the lines.
  all.shrink_to_fit();
  bool chosen = false;
  for (const auto& [component, lines] : singles) {
    result.sets.push_back(
        test_set(component, lines, setup, result.laws, min_component_reflections));
    // The laws' fractions are read on the first component that could be tested.
    if (!chosen && result.sets.back().tested) {
      // If the first component has 80 unique reflections and the second 250, law_set becomes 1. It
      // stays 0 when none is tested.
      result.law_set = result.sets.size() - 1;
      chosen = true;
    }
  }
  if (setup.file_laws.empty() || reference == 0) return result;
  // One reflection per group that holds a line of the reference component: its indices and
  // the intensity of that line (the group's, which every line of a group carries).
  std::vector<Measured_reflection> groups;
  // Needs its own walk, because the smallest label is known only once the first walk has passed
  // every group.
  for (const Reflection_list* main = head; main != nullptr; main = main->next) {
    if (main->next_overlap == nullptr) continue;
    for (const Reflection_list* m = main; m != nullptr; m = m->next_overlap) {
      if (component_label(m->component) != reference) continue;
      groups.push_back({{m->h, m->k, m->l}, main->intensity, main->sigma});
      // Stops at the first reference line, the main node being looked at before its members, so a
      // group is never entered twice.
      break;
    }
  }
  // The only call that passes file_law_fractions; it stays empty if the groups fall short of the
  // minimum.
  result.sets.push_back(test_set(reference, groups, setup, result.laws, min_component_reflections,
                                 &result.file_law_fractions));
  result.sets.back().overlap_groups = true;
  // The groups serve for the cell's laws only when no component could be tested.
  if (!chosen && result.sets.back().tested) result.law_set = result.sets.size() - 1;
  return result;
}

Twinning_tests run_twinning_tests(const Data_set& data, double max_obliquity, Hklf_form form,
                                  std::vector<std::pair<uint32_t, Index_matrix>> file_laws) {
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
  // The parameter is this function's own vector, so it can be moved from.
  setup.file_laws = std::move(file_laws);
  return run_twinning_tests(data.head(), setup, form);
}
