// Laws of simple fractions: preferred to the fitted law where they reproduce nearly as many
// groups and the single reflections of the reference component do not speak against them.
#include "twin/simple_laws.h"

#include "twin/law_evaluation.h"

namespace {

using namespace law_evaluation;

// Rounded indices leave a law free within a small range; where the range holds a law of
// simple fractions (integers, halves, thirds, quarters, sixths: twinning by a sublattice gives
// such elements) that reproduces nearly every group the fitted law reproduces, and that the
// single reflections do not contradict, that law is the one meant. "Nearly": a fitted law can
// tilt within the rounding to take in a misindexed line or two, which the simple law rightly
// leaves out.
constexpr double simple_denominators[] = {1.0, 2.0, 3.0, 4.0, 6.0};
constexpr double simple_law_share = 0.99;
// A simple law is contradicted when more than this share of the singles speak against it.
constexpr double contradicting_share = 0.01;
// A product of indices and simple fractions that lies this close to an integer is one.
constexpr double exact_tolerance = 1e-6;

Singles_check singles_against(const Real_matrix& simple, const Real_matrix& fitted,
                              std::span<const Miller_indices> singles, double group_distance,
                              std::span<const Index_matrix> settings) {
  Singles_check check;
  check.singles = singles.size();
  check.group_distance = group_distance;
  for (const Miller_indices& x : singles) {
    const Vector v = apply_law(simple, x);
    Vector nearest{};
    bool exact = true;
    for (std::size_t i = 0; i < 3 && exact; ++i) {
      nearest[i] = std::round(v[i]);
      exact = std::fabs(v[i] - nearest[i]) <= exact_tolerance;
    }
    if (!exact) continue;
    ++check.on_integers;
    // The fitted law's image in the setting closest to those indices: a law may differ from
    // the fitted one by an equivalence operation.
    const Vector f = apply_law(fitted, x);
    double closest = 0.0;
    for (std::size_t s = 0; s < settings.size(); ++s) {
      const Index_matrix& g = settings[s];
      double distance = 0.0;
      for (std::size_t i = 0; i < 3; ++i) {
        const double e = g(i, 0) * f[0] + g(i, 1) * f[1] + g(i, 2) * f[2];
        distance = std::max(distance, std::fabs(e - nearest[i]));
      }
      if (s == 0 || distance < closest) closest = distance;
    }
    if (closest > group_distance + exact_tolerance) ++check.contradicting;
  }
  check.contradicts = static_cast<double>(check.contradicting) >
                      contradicting_share * static_cast<double>(check.singles);
  return check;
}

}  // namespace

namespace law_evaluation {

void prefer_simple_law(Law_fit& fit, Evaluation& shown, std::span<const Index_pair> pairs,
                       std::span<const Index_matrix> settings, const Group_keys& keys,
                       std::span<const Miller_indices> singles, std::vector<uint8_t>& hints) {
  const Real_matrix& fitted = fit.fitted_law;
  for (double d : simple_denominators) {
    Real_matrix simple;
    for (std::size_t i = 0; i < 9; ++i) simple[i] = std::round(fitted[i] * d) / d + 0.0;
    if (simple == fitted) break;  // the fitted law is of simple fractions itself
    Evaluation candidate = evaluate_law(simple, pairs, settings, keys, &hints);
    if (static_cast<double>(candidate.check.reproduced) <
        simple_law_share * static_cast<double>(fit.fitted_check.reproduced)) {
      continue;
    }
    const Singles_check singles_check =
        singles_against(simple, fitted, singles, fit.group_distance, settings);
    if (singles_check.contradicts) {
      if (!fit.simple_refused) {
        fit.simple_refused = true;
        fit.refused = {simple, std::move(candidate.check), singles_check};
      }
      continue;
    }
    fit.law = simple;
    shown = std::move(candidate);
    fit.simplified = true;
    fit.singles = singles_check;
    break;
  }
}

}  // namespace law_evaluation

Singles_check check_singles(const Real_matrix& law, const Real_matrix& fitted,
                            std::span<const Miller_indices> reference_singles,
                            double group_distance, std::span<const Index_matrix> settings) {
  return singles_against(law, fitted, reference_singles, group_distance, settings);
}
