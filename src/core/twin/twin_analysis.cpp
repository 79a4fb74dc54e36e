// Puts the twin-law fit, the law checks and the fraction estimates together.
#include "twin/twin_analysis.h"

#include "symmetry/point_group_table.h"

Twin_analysis analyse_twins(const Reflection_list* head, int32_t point_group,
                            const std::vector<Law_to_check>& laws_to_check) {
  Twin_analysis analysis;
  analysis.point_group = point_group;
  analysis.data = gather_twin_data(head);
  const Twin_data& data = analysis.data;
  analysis.reference = data.reference;
  analysis.group_count = data.group_count;
  analysis.single_count = data.singles.size();
  analysis.components = data.components;
  const std::span<const Index_operation> settings = point_group_operations(point_group);
  std::vector<Hkl> reference_singles;
  for (const Single_reflection& s : data.singles) {
    if (s.component == data.reference) reference_singles.push_back(s.indices);
  }
  for (uint32_t n : data.components) {
    if (n == data.reference) continue;
    Component_law law;
    law.component = n;
    const auto shared = data.shared.find(n);
    if (shared == data.shared.end()) {
      law.fit.refusal = data.reference == 0
                            ? "the file has no overlap groups"
                            : "no overlap group holds a line of it and of the reference component";
    } else {
      law.shared_groups = shared->second.size();
      law.fit = fit_twin_law(shared->second, settings, reference_singles);
    }
    analysis.laws.push_back(std::move(law));
  }
  static const std::vector<Index_pair> none;
  for (const Law_to_check& given : laws_to_check) {
    const auto shared = data.shared.find(given.component);
    const std::vector<Index_pair>& pairs = shared == data.shared.end() ? none : shared->second;
    analysis.checks.push_back({given.component, given.law, check_twin_law(given.law, pairs,
                                                                          settings)});
  }
  // Without overlap groups the fractions are still taken against the smallest label.
  const uint32_t reference = data.reference != 0   ? data.reference
                             : data.components.empty() ? 0
                                                       : data.components.front();
  if (reference != 0) {
    analysis.fractions =
        estimate_twin_fractions(data.singles, reference, data.components, point_group);
  }
  return analysis;
}
