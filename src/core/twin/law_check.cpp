// The check of a law against the overlap groups, and the verdict on it: the share of the
// informative groups it reproduces against the chance level of its near neighbours.
#include "twin/law_check.h"

#include <algorithm>

#include "twin/law_evaluation.h"

Law_check check_twin_law(const Real_matrix& law, std::span<const Index_pair> pairs,
                         std::span<const Index_matrix> settings) {
  return law_evaluation::evaluate_law(law, pairs, settings).check;
}

Law_verdict judge_twin_law(const Real_matrix& law, std::span<const Index_pair> pairs,
                           std::span<const Index_matrix> settings, const Real_matrix* best) {
  Law_verdict v;
  v.groups = pairs.size();
  const Real_matrix identity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const Law_check invariant = check_twin_law(identity, pairs, settings);
  std::vector<Index_pair> informative;
  informative.reserve(invariant.unreproduced.size());
  for (const Unreproduced_group& u : invariant.unreproduced) informative.push_back(pairs[u.pair]);
  v.invariant = invariant.reproduced;
  v.informative = informative.size();
  if (informative.empty()) {
    v.reason = pairs.empty() ? "no groups" : "every group is twin-invariant";
    return v;
  }
  v.reproduced = check_twin_law(law, informative, settings).reproduced;
  v.share = static_cast<double>(v.reproduced) / static_cast<double>(v.informative);
  std::vector<Index_pair> sample;
  const std::size_t step = (informative.size() + chance_sample - 1) / chance_sample;
  for (std::size_t j = 0; j < informative.size(); j += step) sample.push_back(informative[j]);
  v.chance_from_fitted = best != nullptr;
  for (std::size_t i = 0; i < 9; ++i) {
    for (double off : {-0.25, 0.25}) {
      Real_matrix neighbour = best != nullptr ? *best : law;
      neighbour[i] += off;
      const double share =
          static_cast<double>(check_twin_law(neighbour, sample, settings).reproduced) /
          static_cast<double>(sample.size());
      v.chance = std::max(v.chance, share);
    }
  }
  v.needed = 0.5 * (1.0 + v.chance);
  if (v.chance > max_chance_level) {
    // Far below what a near law reproduces, the law is wrong even though the groups cannot
    // tell the right one from its neighbours.
    if (v.share < 0.5 * v.chance) {
      v.verdict = Law_fits::does_not_fit;
      v.reason = "it reproduces fewer than half as many groups as a law one element off by 1/4";
      return v;
    }
    v.reason = "a law one element off by 1/4 reproduces nearly as many groups";
    return v;
  }
  v.verdict = v.share >= v.needed ? Law_fits::fits : Law_fits::does_not_fit;
  return v;
}
