// Texts of the twinning answers.
#include "report/twin_answers.h"

#include "text/number_text.h"

namespace {

std::string figures_text(const Intensity_tests& t) {
  const Twin_call& c = t.call;
  const Expected_values& u = c.centric ? centric_untwinned : acentric_untwinned;
  const Expected_values& p = c.centric ? centric_perfect_twin : acentric_perfect_twin;
  const char* kind = c.centric ? "centric" : "acentric";
  std::string text = "<|L|> " + fixed_text(*c.mean_abs_l, 3) + " over " +
                     std::to_string(c.pairs) + " " + kind + " pairs (untwinned " +
                     fixed_text(u.mean_abs_l, 3) + ", perfect twin " +
                     fixed_text(p.mean_abs_l, 3) + ")";
  if (c.second_moment) {
    text += "; <I^2>/<I>^2 " + fixed_text(*c.second_moment, 3) + " (untwinned " +
            fixed_text(u.second_moment, 2) + ", perfect twin " + fixed_text(p.second_moment, 2) +
            ")";
  }
  return text;
}

std::string likely_causes(const Twin_call& c) {
  std::string list;
  const auto add = [&](const char* cause) {
    if (!list.empty()) list += ", ";
    list += cause;
  };
  if (c.noise) add("noise");
  if (c.anisotropy) add("anisotropy of the data");
  if (c.pseudo_translation) add("pseudo-translation (a class of reflections systematically strong)");
  if (list.empty()) add("noise, anisotropy or pseudo-translation");
  return list;
}

}  // namespace

std::string twin_verdict_word(Twin_verdict verdict) {
  switch (verdict) {
    case Twin_verdict::untwinned: return "untwinned";
    case Twin_verdict::twinned: return "twinned";
    case Twin_verdict::undecided: break;
  }
  return "cannot_tell";
}

std::string undecided_cause_word(Undecided_cause cause) {
  switch (cause) {
    case Undecided_cause::none: return "";
    case Undecided_cause::few_pairs: return "few_pairs";
    case Undecided_cause::weak_data: return "weak_data";
    case Undecided_cause::beyond_untwinned: return "beyond_untwinned";
    case Undecided_cause::small_twin_hidden: return "small_twin_hidden";
    case Undecided_cause::tests_disagree: return "tests_disagree";
    case Undecided_cause::between: return "between";
  }
  return "";
}

std::string twin_call_text(const Intensity_tests& t) {
  const Twin_call& c = t.call;
  const char* kind = c.centric ? "centric" : "acentric";
  switch (c.cause) {
    case Undecided_cause::few_pairs:
      return "cannot tell: " + std::to_string(c.pairs) + " " + kind +
             " L-test pairs, fewer than " + std::to_string(min_verdict_pairs);
    case Undecided_cause::weak_data: {
      std::string text = "cannot tell: the data are weak (mean I/sigma " +
                         fixed_text(c.mean_i_over_sigma, 2) + ", below " +
                         fixed_text(weak_data_i_over_sigma, 0) +
                         "): noise spreads the intensity ratios as an untwinned crystal does, "
                         "so a twin is neither excluded nor measured; " +
                         figures_text(t);
      if (c.twinning_suggested) text += "; the strong pairs point to twinning all the same";
      return text;
    }
    case Undecided_cause::beyond_untwinned: {
      std::string which = c.l_beyond && c.moment_beyond ? "<|L|> and <I^2>/<I>^2 lie"
                          : c.l_beyond                  ? "<|L|> lies"
                                                        : "<I^2>/<I>^2 lies";
      return "cannot tell: " + which +
             " beyond the untwinned value, which no crystal, twinned or not, gives; likely "
             "causes: " +
             likely_causes(c) + "; " + figures_text(t);
    }
    case Undecided_cause::small_twin_hidden:
      return "cannot tell: the figures fit an untwinned crystal, but at a mean I/sigma of " +
             fixed_text(c.used_mean_i_over_sigma, 2) + " (below " +
             fixed_text(untwinned_min_i_over_sigma, 0) +
             ") noise raises <|L|> as much as a twin fraction of 0.1 to 0.2 lowers it: " +
             figures_text(t);
    case Undecided_cause::tests_disagree:
      return "cannot tell: " +
             std::string(c.l_position >= twinned_l_position
                             ? "the L-test points to twinning, the second moment does not"
                             : "the second moment is low, the L-test is not") +
             ": " + figures_text(t);
    case Undecided_cause::between:
      return "cannot tell: <|L|> lies between the untwinned and perfect-twin values: " +
             figures_text(t);
    case Undecided_cause::none: break;
  }
  if (c.verdict == Twin_verdict::twinned) {
    std::string text = "twinning likely: " + figures_text(t);
    // Two centric intensities summed by a twin are distributed as one acentric intensity.
    if (c.centric) {
      text += "; centric reflections of a twin look like acentric ones, as do those of a "
              "structure that is not centrosymmetric after all";
    }
    return text;
  }
  return "consistent with an untwinned crystal: " + figures_text(t);
}
