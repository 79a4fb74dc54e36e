// Puts the twin-law fit, the law checks and the fraction estimates together.
#include "twin/twin_analysis.h"

#include "symmetry/point_group_table.h"

// Gathers the reflection list into overlap pairs and singles once, then runs three stages on that
// shared data. The first fits a law for each component other than the reference. The second judges
// the given laws, and has to follow the first because it compares them with the fitted laws. The
// last estimates the fractions from the singles alone, so it can run even where no law was fitted.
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
  const std::span<const Index_matrix> settings = point_group_operations(point_group);
  std::vector<Miller_indices> reference_singles;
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
      // Without a fit the flag and both twofold distances keep their defaults, so a distance of 0
      // means something only when fit.fitted is true.
      if (law.fit.fitted) {
        law.point_group_operation = is_point_group_operation(law.fit.law, settings);
        law.twofold_distance = twofold_distance(law.fit.law);
        law.fitted_twofold_distance = twofold_distance(law.fit.fitted_law);
      }
    }
    analysis.laws.push_back(std::move(law));
  }
  // An lvalue of the same type as the map's vectors, so the conditional below binds a reference
  // without copying the pairs. A component with no shared groups is checked against an empty list.
  static const std::vector<Index_pair> none;
  for (const Law_to_check& given : laws_to_check) {
    const auto shared = data.shared.find(given.component);
    const std::vector<Index_pair>& pairs = shared == data.shared.end() ? none : shared->second;
    Checked_law checked;
    checked.component = given.component;
    checked.law = given.law;
    checked.check = check_twin_law(given.law, pairs, settings);
    checked.point_group_operation = is_point_group_operation(given.law, settings);
    checked.twofold_distance = twofold_distance(given.law);
    const Real_matrix* best = nullptr;
    for (const Component_law& fitted : analysis.laws) {
      if (fitted.component != given.component || !fitted.fit.fitted) continue;
      checked.has_fitted = true;
      checked.fitted_distance = law_distance(given.law, fitted.fit.fitted_law, settings);
      // The pointer stays valid because analysis.laws no longer grows in this loop. It points to
      // the law shown, which may be a simplified one, while the distance and the singles are
      // measured against the law as fitted.
      best = &fitted.fit.law;
      checked.singles_checked = true;
      checked.singles = check_singles(given.law, fitted.fit.fitted_law, reference_singles,
                                      fitted.fit.group_distance, settings);
    }
    checked.verdict = judge_twin_law(given.law, pairs, settings, best);
    // Only a favourable verdict is overturned, so other verdicts keep their own reason. With 200
    // singles, 3 contradicting ones exceed the 1 % share and 2 do not. Without a fitted law,
    // contradicts stays false.
    if (checked.singles.contradicts && checked.verdict.verdict == Law_fits::fits) {
      checked.verdict.verdict = Law_fits::does_not_fit;
      checked.verdict.reason = "the single reflections contradict it";
    }
    analysis.checks.push_back(std::move(checked));
  }
  // Without overlap groups the fractions are still taken against the smallest label.
  const uint32_t reference = data.reference != 0       ? data.reference
                             : data.components.empty() ? 0
                                                       : data.components.front();
  // The fallback label is local: analysis.reference stays 0. With no components at all the
  // fractions stay empty.
  if (reference != 0) {
    analysis.fractions =
        estimate_twin_fractions(data.singles, reference, data.components, point_group);
  }
  return analysis;
}

Twin_analysis analyse_twins(const Data_set& data, const std::vector<Law_to_check>& laws_to_check) {
  return analyse_twins(data.head(), data.point_group(), laws_to_check);
}
