// One law against every group: which groups it reproduces, in which setting, and how closely.
#include "twin/law_evaluation.h"

namespace law_evaluation {

Evaluation evaluate_law(const Real_matrix& law, std::span<const Index_pair> pairs,
                        std::span<const Index_matrix> settings, const Group_keys& keys,
                        std::vector<uint8_t>* hints) {
  Evaluation ev;
  ev.check.groups = pairs.size();
  for (std::size_t j = 0; j < pairs.size(); ++j) {
    const Miller_indices& x = pairs[j].reference;
    const Miller_indices& y = pairs[j].indices;
    const Vector gives = apply_law(law, x);
    const double band = rounding_band(x);
    const double limit = 0.5 + band;
    Miller_indices rounded{};
    // Unless the law's value lies within the band of a half, only its rounded value is
    // within reach, and every setting that reproduces the group gives that same triple.
    bool ambiguous = false;
    for (std::size_t i = 0; i < 3; ++i) {
      const double r = std::round(std::clamp(gives[i], -2.0e9, 2.0e9));
      rounded[i] = static_cast<int32_t>(r);
      ambiguous = ambiguous || std::fabs(gives[i] - r) >= 0.5 - band;
    }
    std::size_t found = settings.size();
    Residual r;
    if (!ambiguous) {
      // The written setting counts first; else the hint; else, when the rounded value is an
      // equivalent at all, the first setting in the list that gives it.
      if (y == rounded) {
        found = 0;
      } else if (hints != nullptr && (*hints)[j] != 0 && (*hints)[j] < settings.size() &&
                 settings[(*hints)[j]] * y == rounded) {
        found = (*hints)[j];
      } else if (keys.equivalent_triples(j, rounded)) {
        for (std::size_t s = 1; s < settings.size() && found == settings.size(); ++s) {
          if (settings[s] * y == rounded) found = s;
        }
      }
      if (found != settings.size()) r = residual(gives, rounded);
    } else {
      const Residual written = residual(gives, y);
      if (written.largest <= limit) {
        found = 0;
        r = written;
      }
      for (std::size_t s = 1; s < settings.size() && found == settings.size(); ++s) {
        r = residual(gives, settings[s] * y);
        if (r.largest <= limit) found = s;
      }
      if (found != settings.size()) {
        for (const Index_matrix& s : settings) {
          const Residual other = residual(gives, s * y);
          r.squared = std::min(r.squared, other.squared);
          r.largest = std::min(r.largest, other.largest);
        }
      }
    }
    if (found == settings.size()) {
      Unreproduced_group u;
      u.pair = j;
      for (std::size_t i = 0; i < 3; ++i) {
        u.law_gives[i] = static_cast<int32_t>(std::lround(std::clamp(gives[i], -2.0e9, 2.0e9)));
      }
      ev.check.unreproduced.push_back(u);
      continue;
    }
    ++ev.check.reproduced;
    if (found != 0) ++ev.check.other_setting;
    if (hints != nullptr) (*hints)[j] = static_cast<uint8_t>(found);
    ev.sum_squared += r.squared;
    ev.largest = std::max(ev.largest, r.largest);
  }
  return ev;
}

Evaluation evaluate_law(const Real_matrix& law, std::span<const Index_pair> pairs,
                        std::span<const Index_matrix> settings) {
  return evaluate_law(law, pairs, settings, Group_keys(pairs, settings), nullptr);
}

}  // namespace law_evaluation
