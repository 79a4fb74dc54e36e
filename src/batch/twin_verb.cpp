// dravelkorn twin FILE: the twin laws an HKLF 5 file holds, recovered from its overlap groups,
// the check of laws given with --law, and starting values of the twin fractions; on HKLF 4 and
// HKLF 5 data the twinning tests (intensity statistics, twin laws from the cell).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "batch/crystal_choice.h"
#include "batch/overlap_twin_report.h"
#include "batch/twin_tests_report.h"
#include "report/twin_answers.h"
#include "crystal/cell_file.h"
#include "symmetry/point_group_table.h"
#include "symmetry/space_group.h"
#include "twin/l_test_plot.h"
#include "twin/twin_analysis.h"
#include "twin/twinning_tests.h"
#include "text/number_text.h"

namespace {

// The groups a report lists by line number; the count of the others follows.
constexpr std::size_t listed_groups = 20;

struct Twin_options {
  std::string file_name;
  std::string point_group = "1";
  bool point_group_given = false;
  std::string space_group;
  std::vector<double> cell;
  std::string ins_file;
  double max_obliquity = default_max_obliquity;
  std::string plot_file;
  std::string ins_block_file;
  std::vector<std::string> laws;
  bool json = false;
  bool strict = false;
  int32_t hklf = 0;
};

std::string indices_text(const Miller_indices& x) {
  return std::to_string(x.h) + ' ' + std::to_string(x.k) + ' ' + std::to_string(x.l);
}

constexpr double max_law_element = 1000.0;

// N:"m1 ... m9" with nine real numbers, row by row.
Law_to_check parse_law(const std::string& text) {
  const auto [left, right] = split_pair(text, "--law");
  const int32_t component = parse_integer(left, "--law component");
  if (component < 1) fail_usage("--law: the component must be 1 or more, not " + left);
  Law_to_check law;
  law.component = static_cast<uint32_t>(component);
  // A twin law maps indices onto indices of the same size; elements beyond this bound are no
  // law, and their products with the indices would leave the range of the figures.
  law.law = parse_real_matrix(right, "--law", [](double value, std::string_view element) {
    if (std::fabs(value) > max_law_element) {
      fail_usage("--law: the element " + std::string(element) +
                 " is beyond +-1000 (a twin law maps indices onto indices of the same size)");
    }
  });
  return law;
}

// --- Text ---

void append_law_rows(std::string& text, const Real_matrix& law) {
  for (std::size_t r = 0; r < 3; ++r) {
    text += "   ";
    for (std::size_t c = 0; c < 3; ++c) {
      std::string element = fixed_text_unsigned_zero(law[r * 3 + c], 4);
      text += std::string(element.size() < 9 ? 9 - element.size() : 1, ' ') + element;
    }
    text += '\n';
  }
}

void append_check(std::string& text, const Law_check& check, std::span<const Index_pair> pairs,
                  uint32_t component, uint32_t reference) {
  text += "  Reproduces " + std::to_string(check.reproduced) + " of " +
          std::to_string(check.groups) + " groups; " + std::to_string(check.other_setting) +
          " of them in another equivalent setting\n";
  if (check.unreproduced.empty()) return;
  text += "  Not reproduced (line numbers in the file):\n";
  for (std::size_t i = 0; i < check.unreproduced.size() && i < listed_groups; ++i) {
    const Unreproduced_group& u = check.unreproduced[i];
    const Index_pair& p = pairs[u.pair];
    text += "    line " + std::to_string(p.line) + ": " + indices_text(p.indices) +
            " (component " + std::to_string(component) + ") with line " +
            std::to_string(p.reference_line) + ": " + indices_text(p.reference) +
            " (component " + std::to_string(reference) + "); the law gives " +
            indices_text(u.law_gives) + '\n';
  }
  if (check.unreproduced.size() > listed_groups) {
    text += "    and " + std::to_string(check.unreproduced.size() - listed_groups) + " more\n";
  }
}

std::string integer_law_text(const Index_matrix& law) {
  std::string text;
  for (int32_t e : law) {
    if (!text.empty()) text += ' ';
    text += std::to_string(e);
  }
  return text;
}

std::string law_text(const Real_matrix& law) {
  std::string text;
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on the inlined concatenation.
  for (double e : law) {
    if (!text.empty()) text += ' ';
    text += fixed_text_unsigned_zero(e, 4);
  }
  return text;
}

// What the single reflections of the reference component say of a law of simple fractions.
void append_singles(std::string& text, const Singles_check& singles, uint32_t reference) {
  text += "  " + std::to_string(singles.on_integers) + " of " + std::to_string(singles.singles) +
          " single reflections of component " + std::to_string(reference) +
          " fall exactly on integer indices under it;\n  " +
          std::to_string(singles.contradicting) +
          " of them lie farther from the fitted law's image than any reproduced group (" +
          fixed_text_unsigned_zero(singles.group_distance, 4) + ")\n";
}

void append_point_group_operation(std::string& text, int32_t point_group) {
  text += "  This law is an operation of point group " + point_group_symbol(point_group) +
          ": it maps every reflection onto an\n  equivalent, which merging joins; it is not a "
          "twin law under " + point_group_symbol(point_group) + ".\n";
}

std::string percent(double share) { return fixed_text_unsigned_zero(100.0 * share, 1) + " %"; }

// Whether a given law fits, against what a near but wrong law reproduces.
void append_verdict(std::string& text, const Law_verdict& v) {
  text += "  Twin-invariant groups (the identity reproduces them too, no evidence): " +
          std::to_string(v.invariant) + " of " + std::to_string(v.groups) + '\n';
  if (v.informative == 0) {
    text += "  Verdict: cannot tell (" + v.reason + ")\n";
    return;
  }
  text += "  Of the other " + std::to_string(v.informative) + " groups the law reproduces " +
          std::to_string(v.reproduced) + " (" + percent(v.share) +
          "); a law one element off\n  by 1/4 from " +
          (v.chance_from_fitted ? "the fitted law" : "it") + " reproduces up to " +
          percent(v.chance) + " (the chance level)\n";
  switch (v.verdict) {
    case Law_fits::fits:
      text += "  Verdict: fits (" + percent(v.needed) + " needed, halfway from chance to all)\n";
      break;
    case Law_fits::does_not_fit:
      if (v.reason.empty()) {
        text += "  Verdict: does not fit (" + percent(v.needed) +
                " needed, halfway from chance to all)\n";
      } else {
        text += "  Verdict: does not fit (" + v.reason + ")\n";
      }
      break;
    case Law_fits::cannot_tell:
      text += "  Verdict: cannot tell (" + v.reason + ")\n";
      break;
  }
}

// Each law on one line and the starting fractions of components 2..n on one line, to be
// copied into a refinement.
struct Refinement_lines {
  std::vector<std::pair<uint32_t, std::string>> laws;  // component, law with 4 decimals
  std::vector<std::pair<uint32_t, std::string>> integer_laws;
  std::string fractions;  // "BASF ..." or empty
  std::string no_fractions;  // why there is no such line
};

Refinement_lines refinement_lines(const Twin_analysis& a) {
  Refinement_lines r;
  for (const Component_law& law : a.laws) {
    if (!law.fit.fitted) continue;
    r.laws.emplace_back(law.component, law_text(law.fit.law));
    if (law.fit.integral) {
      r.integer_laws.emplace_back(law.component, integer_law_text(law.fit.integer_law));
    }
  }
  if (a.fractions.size() < 2) {
    r.no_fractions = "no component besides the reference";
  } else if (!a.fractions[0].has_fraction) {
    r.no_fractions = "no component besides the reference has an estimate";
  } else {
    r.fractions = "BASF";
    for (std::size_t i = 1; i < a.fractions.size(); ++i) {
      const Fraction_estimate& f = a.fractions[i];
      if (!f.has_fraction) {
        r.fractions.clear();
        r.no_fractions = "component " + std::to_string(f.component) + " has no estimate";
        break;
      }
      r.fractions += ' ' + fixed_text_unsigned_zero(f.fraction, 4);
    }
  }
  return r;
}

void append_refinement(std::string& text, const Twin_analysis& a) {
  const Refinement_lines r = refinement_lines(a);
  if (r.laws.empty()) return;
  text += "\nFor refinement (laws row by row, reference indices to component n; the starting\n"
          "fractions of components 2..n):\n";
  for (const auto& [component, law] : r.laws) {
    text += "  Law " + std::to_string(component) + ": " + law + '\n';
    for (const auto& [integer_component, integer_law] : r.integer_laws) {
      if (integer_component == component) {
        text += "  Law " + std::to_string(component) + " as integers: " + integer_law + '\n';
      }
    }
  }
  if (!r.fractions.empty()) {
    text += "  " + r.fractions + '\n';
  } else {
    text += "  No fraction line: " + r.no_fractions + ".\n";
  }
}

std::string render_text(const Twin_analysis& a, const std::string& file_name) {
  std::string text = "Twin analysis of " + file_name + ", point group " +
                     point_group_symbol(a.point_group) + '\n';
  text += "Overlap groups: " + std::to_string(a.group_count) +
          "; single reflections: " + std::to_string(a.single_count) + '\n';
  if (a.reference == 0) {
    text += "No overlap group holds a component of 1 or more: the file shows no twin law.\n";
  } else {
    text += "Reference component: " + std::to_string(a.reference) +
            " (the smallest component in overlap groups)\n";
  }
  static const std::vector<Index_pair> none;
  const auto pairs_of = [&](uint32_t n) -> const std::vector<Index_pair>& {
    const auto found = a.data.shared.find(n);
    return found == a.data.shared.end() ? none : found->second;
  };
  bool hint = false;
  for (const Component_law& law : a.laws) {
    if (a.reference == 0) break;
    text += "\nComponent " + std::to_string(law.component) + ": ";
    if (!law.fit.fitted) {
      text += std::to_string(law.shared_groups) + " groups shared with component " +
              std::to_string(a.reference) + "; no law: " + law.fit.refusal + '\n';
      continue;
    }
    const Law_fit& fit = law.fit;
    text += std::to_string(law.shared_groups) + " groups shared with component " +
            std::to_string(a.reference) + '\n';
    if (fit.simplified) {
      text += "  Twin law of simple fractions (reference indices to component " +
              std::to_string(law.component) + "), reproducing " +
              std::to_string(fit.groups_used) + " groups:\n";
    } else {
      text += "  Twin law (reference indices to component " + std::to_string(law.component) +
              "), fitted to " + std::to_string(fit.groups_used) + " groups:\n";
    }
    append_law_rows(text, fit.law);
    if (fit.simplified) {
      text += "  Fitted law: " + law_text(fit.fitted_law) + "; reproduces " +
              std::to_string(fit.fitted_check.reproduced) + " groups\n";
      append_singles(text, fit.singles, a.reference);
    }
    text += "  Determinant " + fixed_text_unsigned_zero(fit.determinant, 4) + ", RMS residual " +
            fixed_text_unsigned_zero(fit.rms_residual, 4) + " (index units)\n";
    if (fit.integral) {
      text += "  Integer law (merohedral or pseudo-merohedral twin), as typed at A: " +
              integer_law_text(fit.integer_law) + '\n';
    } else {
      text += "  Not an integer matrix (non-merohedral twin): indices rounded per line\n";
      text += "  Distance from a twofold (largest element of |M M - I|): " +
              fixed_text_unsigned_zero(law.twofold_distance, 4);
      if (fit.simplified) text += ", of the fitted law " + fixed_text_unsigned_zero(law.fitted_twofold_distance, 4);
      text += '\n';
    }
    if (law.point_group_operation) append_point_group_operation(text, a.point_group);
    append_check(text, fit.check, pairs_of(law.component), law.component, a.reference);
    if (fit.simple_refused) {
      text += "  Refused, the law of simple fractions " + law_text(fit.refused.law) + ":\n  it "
              "reproduces " + std::to_string(fit.refused.check.reproduced) +
              " groups, but the single reflections contradict it:\n";
      append_singles(text, fit.refused.singles, a.reference);
    }
    if (!fit.check.unreproduced.empty() && a.point_group == 1) hint = true;
  }
  for (const Checked_law& checked : a.checks) {
    text += "\nGiven law for component " + std::to_string(checked.component) + ": " +
            law_text(checked.law) + '\n';
    if (checked.point_group_operation) append_point_group_operation(text, a.point_group);
    append_check(text, checked.check, pairs_of(checked.component), checked.component,
                 a.reference);
    if (checked.singles_checked && checked.singles.on_integers > 0) {
      append_singles(text, checked.singles, a.reference);
    }
    append_verdict(text, checked.verdict);
    text += "  Distance from a twofold (largest element of |M M - I|): " +
            fixed_text_unsigned_zero(checked.twofold_distance, 4) + '\n';
    if (checked.has_fitted) {
      text += "  Distance from the fitted law (largest element difference): " +
              fixed_text_unsigned_zero(checked.fitted_distance, 4) + '\n';
    }
    if (!checked.check.unreproduced.empty() && a.point_group == 1) hint = true;
  }
  if (hint) {
    text += "\nGroups may give a component's indices as a symmetry equivalent (for instance the\n"
            "Friedel opposite): with -p POINT_GROUP each group may take any equivalent setting.\n";
  }
  if (a.fractions.size() > 1) {
    text += "\nTwin fractions: starting values for refinement, not refined values.\n";
    text += "From reflections measured alone in component " +
            std::to_string(a.fractions[0].component) +
            " and alone in component n (same\ncanonical indices under " +
            point_group_symbol(a.point_group) + "), I/sigma above 3 in both; k_n/k_1 is the median "
            "ratio.\n";
    text += "  Component   k_n/k_1       IQR    pairs   fraction\n";
    bool missing = false;
    bool wide = false;
    for (const Fraction_estimate& f : a.fractions) {
      const std::string fraction = f.has_fraction ? fixed_text_unsigned_zero(f.fraction, 4) : "-";
      const std::string component = "  " + padded(std::to_string(f.component), 9) + "   ";
      if (f.component == a.fractions[0].component) {
        text += component + padded("1.0000", 7) + ' ' + padded("", 9) + ' ' + padded("", 8) +
                "   " + padded(fraction, 8) + '\n';
      } else if (f.estimated) {
        text += component + padded(fixed_text_unsigned_zero(f.ratio, 4), 7) + ' ' +
                padded(fixed_text_unsigned_zero(f.upper_quartile - f.lower_quartile, 4), 9) +
                ' ' + padded(std::to_string(f.pairs), 8) + "   " + padded(fraction, 8) +
                (f.wide_spread ? "  wide spread" : "") + '\n';
        wide = wide || f.wide_spread;
      } else {
        missing = true;
        text += component + "no pair of strong single reflections\n";
      }
    }
    if (!a.fractions[0].has_fraction) {
      text += "No component besides the reference has an estimate: no fractions.\n";
    } else if (missing) {
      text += "The fractions are normalised over the components with an estimate.\n";
    }
    if (wide) {
      text += "Wide spread: the interquartile range exceeds half the median ratio; the singles\n"
              "disagree more than counting noise would make them, and the start is rough.\n";
    }
  }
  append_refinement(text, a);
  return text;
}

// --- JSON ---

nlohmann::ordered_json check_json(const Law_check& check, std::span<const Index_pair> pairs) {
  nlohmann::ordered_json object;
  object["groups"] = check.groups;
  object["reproduced"] = check.reproduced;
  object["other_setting"] = check.other_setting;
  object["not_reproduced"] = check.unreproduced.size();
  nlohmann::ordered_json listed = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < check.unreproduced.size() && i < listed_groups; ++i) {
    const Unreproduced_group& u = check.unreproduced[i];
    const Index_pair& p = pairs[u.pair];
    listed.push_back({{"line", p.line},
                      {"indices", p.indices},
                      {"reference_line", p.reference_line},
                      {"reference_indices", p.reference},
                      {"law_gives", u.law_gives}});
  }
  object["not_reproduced_first"] = listed;
  return object;
}

nlohmann::ordered_json singles_json(const Singles_check& singles) {
  return {{"singles", singles.singles},
          {"on_integer_indices", singles.on_integers},
          {"contradicting", singles.contradicting},
          {"group_distance", singles.group_distance},
          {"contradicts", singles.contradicts}};
}

nlohmann::ordered_json verdict_json(const Law_verdict& v) {
  nlohmann::ordered_json object;
  switch (v.verdict) {
    case Law_fits::fits: object["verdict"] = "fits"; break;
    case Law_fits::does_not_fit: object["verdict"] = "does_not_fit"; break;
    case Law_fits::cannot_tell: object["verdict"] = "cannot_tell"; break;
  }
  object["groups"] = v.groups;
  object["twin_invariant"] = v.invariant;
  object["informative"] = v.informative;
  object["reproduced"] = v.reproduced;
  if (v.informative == 0) {
    for (const char* key : {"share", "chance_level", "needed"}) {
      put_undefined(object, {key}, v.reason);
    }
  } else {
    object["share"] = v.share;
    object["chance_level"] = v.chance;
    object["needed"] = v.needed;
  }
  object["chance_from_fitted_law"] = v.chance_from_fitted;
  if (!v.reason.empty()) object["reason"] = v.reason;
  return object;
}

nlohmann::ordered_json render_json(const Twin_analysis& a, const std::string& file_name,
                                   const File_form& form) {
  nlohmann::ordered_json document = json_document("twin");
  document["file"] = file_name;
  document["point_group"] = {{"number", a.point_group}, {"symbol", point_group_symbol(a.point_group)}};
  put_form(document, form);
  document["overlap_groups"] = a.group_count;
  document["single_reflections"] = a.single_count;
  document["components"] = a.components;
  if (a.reference == 0) {
    put_undefined(document, {"reference_component"},
                  "no overlap group holds a component of 1 or more");
  } else {
    document["reference_component"] = a.reference;
  }
  static const std::vector<Index_pair> none;
  const auto pairs_of = [&](uint32_t n) -> const std::vector<Index_pair>& {
    const auto found = a.data.shared.find(n);
    return found == a.data.shared.end() ? none : found->second;
  };
  nlohmann::ordered_json laws = nlohmann::ordered_json::array();
  for (const Component_law& law : a.laws) {
    nlohmann::ordered_json entry;
    entry["component"] = law.component;
    entry["shared_groups"] = law.shared_groups;
    if (!law.fit.fitted) {
      put_undefined(entry, {"law"}, law.fit.refusal);
    } else {
      const Law_fit& fit = law.fit;
      entry["law"] = fit.law;
      entry["determinant"] = fit.determinant;
      entry["rms_residual"] = fit.rms_residual;
      entry["integral"] = fit.integral;
      if (fit.integral) {
        entry["integer_law"] = fit.integer_law;
      } else {
        entry["integer_law"] = nullptr;
      }
      entry["groups_used"] = fit.groups_used;
      entry["check"] = check_json(fit.check, pairs_of(law.component));
      entry["point_group_operation"] = law.point_group_operation;
      entry["twofold_distance"] = law.twofold_distance;
      entry["fitted_law"] = fit.fitted_law;
      entry["fitted_twofold_distance"] = law.fitted_twofold_distance;
      entry["fitted_reproduced"] = fit.fitted_check.reproduced;
      entry["simplified"] = fit.simplified;
      if (fit.simplified) {
        entry["singles"] = singles_json(fit.singles);
      } else {
        entry["singles"] = nullptr;
      }
      if (fit.simple_refused) {
        entry["refused_simple_law"] = {{"law", fit.refused.law},
                                       {"reproduced", fit.refused.check.reproduced},
                                       {"singles", singles_json(fit.refused.singles)}};
      } else {
        entry["refused_simple_law"] = nullptr;
      }
    }
    laws.push_back(entry);
  }
  document["laws"] = laws;
  nlohmann::ordered_json checks = nlohmann::ordered_json::array();
  for (const Checked_law& checked : a.checks) {
    nlohmann::ordered_json entry;
    entry["component"] = checked.component;
    entry["law"] = checked.law;
    entry["check"] = check_json(checked.check, pairs_of(checked.component));
    entry["point_group_operation"] = checked.point_group_operation;
    entry["verdict"] = verdict_json(checked.verdict);
    if (checked.singles_checked) {
      entry["singles"] = singles_json(checked.singles);
    } else {
      put_undefined(entry, {"singles"}, "no law was fitted for the component");
    }
    entry["twofold_distance"] = checked.twofold_distance;
    if (checked.has_fitted) {
      entry["fitted_distance"] = checked.fitted_distance;
    } else {
      put_undefined(entry, {"fitted_distance"}, "no law was fitted for the component");
    }
    checks.push_back(entry);
  }
  document["given_laws"] = checks;
  nlohmann::ordered_json fractions;
  fractions["note"] = "starting values for refinement, not refined values";
  fractions["min_i_over_sigma"] = fraction_min_i_over_sigma;
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Fraction_estimate& f : a.fractions) {
    nlohmann::ordered_json entry;
    entry["component"] = f.component;
    if (f.estimated) {
      entry["ratio"] = f.ratio;
      if (f.component == a.fractions[0].component) {
        put_undefined(entry, {"lower_quartile", "upper_quartile"}, "the reference component");
      } else {
        entry["lower_quartile"] = f.lower_quartile;
        entry["upper_quartile"] = f.upper_quartile;
      }
    } else {
      put_undefined(entry, {"ratio", "lower_quartile", "upper_quartile"},
                    "no reflection measured alone with I/sigma above 3 in this component and "
                    "in the reference component");
    }
    entry["pairs"] = f.pairs;
    entry["wide_spread"] = f.wide_spread;
    if (f.has_fraction) {
      entry["fraction"] = f.fraction;
    } else {
      put_undefined(entry, {"fraction"},
                    f.estimated ? "no other component has an estimate"
                                : "no estimate of the ratio");
    }
    list.push_back(entry);
  }
  fractions["components"] = list;
  document["fractions"] = fractions;
  const Refinement_lines lines = refinement_lines(a);
  nlohmann::ordered_json refinement;
  nlohmann::ordered_json law_lines = nlohmann::ordered_json::array();
  for (const auto& [component, law] : lines.laws) {
    nlohmann::ordered_json entry;
    entry["component"] = component;
    entry["law"] = law;
    entry["integer_law"] = nullptr;
    for (const auto& [integer_component, integer_law] : lines.integer_laws) {
      if (integer_component == component) entry["integer_law"] = integer_law;
    }
    law_lines.push_back(entry);
  }
  refinement["laws"] = law_lines;
  if (lines.fractions.empty()) {
    put_undefined(refinement, {"fractions"}, lines.no_fractions);
  } else {
    refinement["fractions"] = lines.fractions;
  }
  document["refinement"] = refinement;
  return document;
}

// The symmetry, cell and wording the twinning tests need, from -p, --space-group and the cell.
struct Twinning_choice {
  int32_t point_group = 1;  // for the overlap-group analysis
  Crystal crystal;  // the space group and the cell
  Twinning_report_context context;
};

Twinning_choice twinning_choice(const Twin_options& options) {
  Twinning_choice choice;
  const Symmetry_choice symmetry = choose_symmetry(
      options.point_group_given ? std::optional{options.point_group} : std::nullopt,
      options.space_group, false);
  choice.point_group = symmetry.point_group;
  if (symmetry.space_group) {
    const Space_group& group = *symmetry.space_group;
    choice.crystal.space_group = group;
    choice.context.centric_source = "the space group " + group.symbol();
  } else {
    choice.context.centric_source = "the point group " + point_group_symbol(choice.point_group) +
                                    (options.point_group_given ? " (-p)" : " (no -p given)") +
                                    "; absences unknown without --space-group";
  }
  // A space group in a setting outside the 37 merges under its own Laue class, which the list
  // has no symbol for.
  choice.context.merge_symbol = symmetry.space_group && symmetry.space_group->laue_class() == 0
                                    ? "the Laue class"
                                    : point_group_symbol(laue_class(choice.point_group));
  if (!(options.max_obliquity > 0.0 && options.max_obliquity <= 10.0)) {
    fail_usage("--max-obliquity: the maximum obliquity must lie above 0 and at most 10 degrees");
  }
  choice.context.max_obliquity = options.max_obliquity;
  const std::optional<Cell_choice> chosen = choose_cell(options.cell, options.ins_file);
  if (!chosen) return choice;
  const Unit_cell& cell = chosen->cell;
  const std::string source = chosen->from_file ? " (" + chosen->source + ")" : "";
  choice.crystal.cell = cell;
  choice.context.cell_text = fixed_text_unsigned_zero(cell.a, 4) + ' ' + fixed_text_unsigned_zero(cell.b, 4) + ' ' +
                             fixed_text_unsigned_zero(cell.c, 4) + ' ' + fixed_text_unsigned_zero(cell.alpha, 3) + ' ' +
                             fixed_text_unsigned_zero(cell.beta, 3) + ' ' + fixed_text_unsigned_zero(cell.gamma, 3) + " (" +
                             std::string(1, symmetry.space_group ? symmetry.space_group->centring() : 'P') + " lattice)" + source;
  return choice;
}

int run_twin(const Twin_options& options) {
  const Twinning_choice choice = twinning_choice(options);
  if (!options.plot_file.empty()) {
    refuse_output_over_input(options.plot_file, options.file_name, "--plot");
    if (!options.ins_file.empty()) {
      refuse_output_over_input(options.plot_file, options.ins_file, "--plot");
    }
  }
  if (!options.ins_block_file.empty()) {
    refuse_output_over_input(options.ins_block_file, options.file_name, "--ins-block");
    if (!options.ins_file.empty()) {
      refuse_output_over_input(options.ins_block_file, options.ins_file, "--ins-block");
    }
  }
  std::vector<Law_to_check> laws;
  for (const std::string& text : options.laws) laws.push_back(parse_law(text));
  // The list in file order, so that groups are reported by their line numbers.
  Data_set data = load_reflections(options.file_name, options.strict, List_order::file);
  data.declare_point_group(choice.point_group);
  data.set_crystal(choice.crystal);
  const File_form form = form_of(data, options.hklf);
  // HKLF 5: the laws of the overlap groups first, so that the integer ones get their fractions
  // from the groups.
  std::optional<Twin_analysis> analysis;
  std::vector<std::pair<uint32_t, Index_matrix>> file_laws;
  if (form.form == Hklf_form::hklf5) {
    analysis = analyse_twins(data, laws);
    for (const Component_law& law : analysis->laws) {
      if (law.fit.fitted && law.fit.integral && !law.point_group_operation)
        file_laws.emplace_back(law.component, law.fit.integer_law);
    }
  }
  const Twinning_tests tests =
      run_twinning_tests(data, options.max_obliquity, form.form, std::move(file_laws));
  if (!options.plot_file.empty() && !tests.sets.empty() && tests.sets[tests.law_set].tested) {
    const Data_set_tests& set = tests.sets[tests.law_set];
    std::string title = "L-test, " + options.file_name;
    if (set.component != 0) title += ", component " + std::to_string(set.component);
    write_output(options.plot_file, l_test_plot_svg(set.tests, title));
  }
  const bool centrosymmetric =
      choice.crystal.space_group
          ? choice.crystal.space_group->centrosymmetric()
          : Reflection_symmetry::of_point_group(choice.point_group).centrosymmetric();
  const Ins_block block = tests.hklf5 && analysis ? hklf5_ins_block(*analysis, tests)
                                                  : hklf4_ins_block(tests, centrosymmetric);
  if (!options.ins_block_file.empty()) {
    if (block.lines.empty()) {
      warn("--ins-block: nothing written, no lines for the .ins file (" + block.why_none + ")");
    } else {
      write_output(options.ins_block_file, ins_block_file(block));
    }
  }
  const auto put_block = [&](nlohmann::ordered_json& document) {
    document["shelx"] = block.lines;
    if (block.lines.empty()) document["undefined"]["shelx"] = block.why_none;
    if (block.alternative.empty()) {
      document["shelx_alternative"] = nullptr;
    } else {
      document["shelx_alternative"] = block.alternative;
    }
  };
  if (tests.hklf5 && analysis) {
    if (options.json) {
      nlohmann::ordered_json document = render_json(*analysis, options.file_name, form);
      add_twinning_tests_json(document, tests, choice.context);
      put_block(document);
      warn_component_gaps(data.head(), form, &document);
      print_json(document);
    } else {
      write_standard_output(render_text(*analysis, options.file_name) + '\n' +
                            twinning_tests_text(tests, choice.context) + '\n' +
                            ins_block_text(block));
      warn_component_gaps(data.head(), form);
    }
    return exit_success;
  }
  // HKLF 4: no overlap groups, so no law can be read from the file; the tests say whether the
  // crystal is twinned and by which of the cell's laws.
  if (!laws.empty()) {
    warn("--law checks laws against overlap groups, which an HKLF 4 file does not hold");
  }
  if (options.json) {
    nlohmann::ordered_json document = json_document("twin");
    document["file"] = options.file_name;
    document["point_group"] = {{"number", choice.point_group},
                               {"symbol", point_group_symbol(choice.point_group)}};
    put_form(document, form);
    add_twinning_tests_json(document, tests, choice.context);
    put_block(document);
    print_json(document);
  } else {
    write_standard_output("Twin analysis of " + options.file_name + ", point group " +
                          point_group_symbol(choice.point_group) +
                          "\nHKLF 4 data: no overlap groups, so the file holds no twin law; "
                          "the tests below look for twinning\n" +
                          twinning_tests_text(tests, choice.context) + '\n' +
                          ins_block_text(block));
  }
  return exit_success;
}

}  // namespace

Verb_action define_twin_verb(CLI::App& app) {
  auto options = std::make_shared<Twin_options>();
  add_input_argument(app, options->file_name, "HKLF 4 or HKLF 5 reflection file");
  CLI::Option* point_group = add_point_group_option(app, options->point_group);
  app.add_option("--space-group", options->space_group,
                 "space group (P21/c, C 1 2/c 1, I41/a, P32, or its number): centric "
                 "reflections, epsilon, absences; -p may then be left out");
  add_cell_options(app, options->cell, options->ins_file);
  app.add_option("--max-obliquity", options->max_obliquity,
                 "largest obliquity (degrees) of a lattice twofold for the laws from the cell "
                 "(default 3)");
  app.add_option("--plot", options->plot_file, "write the L-test's cumulative |L| as SVG");
  app.add_option("--ins-block", options->ins_block_file,
                 "write the lines for a SHELXL .ins file (TWIN/BASF or HKLF 5/BASF) to FILE");
  app.add_option("--law", options->laws,
                 "N:\"m1 ... m9\": check a law for component N against its groups")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  add_report_flags(app, options->json, options->strict, options->hklf);
  return [options, point_group] {
    options->point_group_given = point_group->count() > 0;
    return run_twin(*options);
  };
}
