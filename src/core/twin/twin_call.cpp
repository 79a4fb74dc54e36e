// The verdict of the intensity statistics with its limits.
#include "twin/twin_call.h"

#include <algorithm>
#include <cmath>

#include "twin/intensity_statistics.h"

namespace {

// Where the observed value lies from the untwinned (0) to the perfect-twin value (1).
double twin_position(double observed, double untwinned, double perfect) {
  return (untwinned - observed) / (untwinned - perfect);
}

// The standard deviation of |L| for an untwinned crystal: 1/sqrt(12) for the uniform
// distribution of acentric pairs, about 0.31 for centric ones (2/pi asin).
constexpr double l_spread = 0.31;

}  // namespace

Twin_call call_twinning(const Intensity_tests& t) {
  Twin_call call;
  call.centric = t.centric.pairs > t.acentric.pairs;
  const Class_statistics& c = call.centric ? t.centric : t.acentric;
  const Expected_values& u = call.centric ? centric_untwinned : acentric_untwinned;
  const Expected_values& p = call.centric ? centric_perfect_twin : acentric_perfect_twin;
  call.pairs = c.pairs;
  call.mean_abs_l = c.mean_abs_l;
  call.second_moment = c.second_moment;
  call.mean_i_over_sigma = t.mean_i_over_sigma;
  call.used_mean_i_over_sigma = t.used_mean_i_over_sigma;
  call.moment_position =
      c.second_moment.defined()
          ? Twin_figure::of(twin_position(c.second_moment.value, u.second_moment, p.second_moment))
          : c.second_moment;
  if (c.pairs < min_verdict_pairs || !c.mean_abs_l.defined()) {
    call.cause = Undecided_cause::few_pairs;
    return call;
  }
  call.l_position = twin_position(c.mean_abs_l.value, u.mean_abs_l, p.mean_abs_l);
  const double margin =
      std::max(l_beyond_margin, 4.0 * l_spread / std::sqrt(static_cast<double>(c.pairs)));
  call.l_beyond = c.mean_abs_l.value > u.mean_abs_l + margin;
  call.moment_beyond =
      c.second_moment.defined() && c.second_moment.value > moment_beyond_factor * u.second_moment;
  const bool weak = t.mean_i_over_sigma < weak_data_i_over_sigma;
  if (weak) {
    call.cause = Undecided_cause::weak_data;
    call.twinning_suggested = call.l_position >= twinned_l_position;
    call.noise = true;
    return call;
  }
  if (call.l_beyond || call.moment_beyond) {
    call.cause = Undecided_cause::beyond_untwinned;
    // Noise widens the ratios of pairs as it widens the spread of E^2; at a mean I/sigma below
    // 10 it is worth naming.
    call.noise = t.used_mean_i_over_sigma < untwinned_min_i_over_sigma;
    call.anisotropy = call.l_beyond;
    call.pseudo_translation = call.moment_beyond && !call.l_beyond;
    return call;
  }
  const bool moment_twinned =
      !call.moment_position.defined() || call.moment_position.value >= twinned_moment_position;
  const bool moment_untwinned =
      !call.moment_position.defined() || call.moment_position.value < untwinned_moment_position;
  if (call.l_position >= twinned_l_position && moment_twinned) {
    call.verdict = Twin_verdict::twinned;
  } else if (call.l_position < untwinned_l_position && moment_untwinned) {
    if (t.used_mean_i_over_sigma < untwinned_min_i_over_sigma) {
      call.cause = Undecided_cause::small_twin_hidden;
      call.noise = true;
    } else {
      call.verdict = Twin_verdict::untwinned;
    }
  } else if (call.l_position >= twinned_l_position || call.l_position < untwinned_l_position) {
    call.cause = Undecided_cause::tests_disagree;
  } else {
    call.cause = Undecided_cause::between;
  }
  return call;
}
