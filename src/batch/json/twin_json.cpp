/*
 * Writes the twin analysis of a reflection file as one JSON document, or a short one with just the
 * head, point group and form. For each law, fitted or given, twin_analysis_json looks up the index
 * pairs of its component and hands them on with the law, so that check_json can turn the groups
 * not reproduced into line numbers and indices. Values that could not be worked out become null,
 * in many places with a reason under "undefined". The fractions and the refinement's laws follow
 * from the same analysis.
 */
#include "batch/json/twin_json.h"

#include "batch/batch.h"
#include "report/twin_analysis_report.h"
#include "symmetry/point_group_table.h"

namespace {

// The groups a report lists by line number; the count of the others follows.
constexpr std::size_t listed_groups = 20;

// Gives the counts of a check and details of the first groups the law does not reproduce. Each
// such group holds an index into pairs, so pairs must be those of the component the check was made
// for; another component's would give wrong lines or run past the end.
nlohmann::ordered_json check_json(const Law_check& check, std::span<const Index_pair> pairs) {
  nlohmann::ordered_json object;
  object["groups"] = check.groups;
  object["reproduced"] = check.reproduced;
  object["other_setting"] = check.other_setting;
  object["not_reproduced"] = check.unreproduced.size();
  nlohmann::ordered_json listed = nlohmann::ordered_json::array();
  // The list stops at listed_groups while not_reproduced keeps the full count: with 25 such groups
  // the count is 25 and 20 are listed.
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
  // There is no default, so a new value of Law_fits needs a case here, or the object would have no
  // verdict key.
  switch (v.verdict) {
    case Law_fits::fits:
      object["verdict"] = "fits";
      break;
    case Law_fits::does_not_fit:
      object["verdict"] = "does_not_fit";
      break;
    case Law_fits::cannot_tell:
      object["verdict"] = "cannot_tell";
      break;
  }
  object["groups"] = v.groups;
  object["twin_invariant"] = v.invariant;
  object["informative"] = v.informative;
  object["reproduced"] = v.reproduced;
  // With no informative group the three figures are null, and each gets the verdict's own reason
  // under "undefined". The same reason, if not empty, also appears below as "reason".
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

// A law fitted to the groups a component shares with the reference.
nlohmann::ordered_json fitted_law_json(const Component_law& law,
                                       std::span<const Index_pair> pairs) {
  nlohmann::ordered_json entry;
  entry["component"] = law.component;
  entry["shared_groups"] = law.shared_groups;
  // A refused fit ends the entry here: it has the component, the shared groups and a null law with
  // the refusal as reason, and none of the keys below. A reader must look at law before the
  // others.
  if (!law.fit.fitted) {
    put_undefined(entry, {"law"}, law.fit.refusal);
    return entry;
  }
  const Law_fit& fit = law.fit;
  entry["law"] = fit.law;
  entry["determinant"] = fit.determinant;
  entry["rms_residual"] = fit.rms_residual;
  entry["integral"] = fit.integral;
  // The integer matrix is given only when the law is integral; a null says that the law has none.
  if (fit.integral) {
    entry["integer_law"] = fit.integer_law;
  } else {
    entry["integer_law"] = nullptr;
  }
  entry["groups_used"] = fit.groups_used;
  entry["check"] = check_json(fit.check, pairs);
  entry["point_group_operation"] = law.point_group_operation;
  entry["twofold_distance"] = law.twofold_distance;
  // The fitted_ keys stand beside the values above so that the two laws can be compared. Of the
  // check of the fitted law only the count reproduced is written, not the groups it misses.
  entry["fitted_law"] = fit.fitted_law;
  entry["fitted_twofold_distance"] = law.fitted_twofold_distance;
  entry["fitted_reproduced"] = fit.fitted_check.reproduced;
  entry["simplified"] = fit.simplified;
  if (fit.simplified) {
    entry["singles"] = singles_json(fit.singles);
  } else {
    entry["singles"] = nullptr;
  }
  // The refused law and its checks are read only when the flag is set. Its singles are given here,
  // apart from the singles key above, which depends on simplified.
  if (fit.simple_refused) {
    entry["refused_simple_law"] = {{"law", fit.refused.law},
                                   {"reproduced", fit.refused.check.reproduced},
                                   {"singles", singles_json(fit.refused.singles)}};
  } else {
    entry["refused_simple_law"] = nullptr;
  }
  return entry;
}

// A law given with --law, checked against the component's groups.
nlohmann::ordered_json given_law_json(const Checked_law& checked,
                                      std::span<const Index_pair> pairs) {
  nlohmann::ordered_json entry;
  entry["component"] = checked.component;
  entry["law"] = checked.law;
  entry["check"] = check_json(checked.check, pairs);
  entry["point_group_operation"] = checked.point_group_operation;
  entry["verdict"] = verdict_json(checked.verdict);
  // The singles and the fitted distance hang on two separate flags but share one reason. If both
  // are missing, both keys go into the same "undefined" object, since put_undefined adds to it.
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
  return entry;
}

// The starting values of the twin fractions, per component.
nlohmann::ordered_json fractions_json(const Twin_analysis& a) {
  nlohmann::ordered_json fractions;
  fractions["note"] = "starting values for refinement, not refined values";
  fractions["min_i_over_sigma"] = fraction_min_i_over_sigma;
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Fraction_estimate& f : a.fractions) {
    nlohmann::ordered_json entry;
    entry["component"] = f.component;
    // The ratio and the fraction are decided separately: a component may have an estimated ratio
    // and still no fraction.
    if (f.estimated) {
      entry["ratio"] = f.ratio;
      // The first entry of the list is taken as the reference component, so the analysis must put
      // it there. It has a ratio but no quartiles.
      if (f.component == a.fractions[0].component) {
        put_undefined(entry, {"lower_quartile", "upper_quartile"}, "the reference component");
      } else {
        entry["lower_quartile"] = f.lower_quartile;
        entry["upper_quartile"] = f.upper_quartile;
      }
    } else {
      // This text spells out its threshold, while min_i_over_sigma above comes from the constant;
      // the two must be kept in step.
      put_undefined(entry, {"ratio", "lower_quartile", "upper_quartile"},
                    "no reflection measured alone with I/sigma above 3 in this component and "
                    "in the reference component");
    }
    entry["pairs"] = f.pairs;
    entry["wide_spread"] = f.wide_spread;
    if (f.has_fraction) {
      entry["fraction"] = f.fraction;
    } else {
      // With a ratio but no fraction, the reason is that no other component has an estimate;
      // without a ratio, it is the missing ratio itself.
      put_undefined(
          entry, {"fraction"},
          f.estimated ? "no other component has an estimate" : "no estimate of the ratio");
    }
    list.push_back(entry);
  }
  fractions["components"] = list;
  return fractions;
}

// The laws and fractions for the refinement's instructions.
nlohmann::ordered_json refinement_json(const Twin_analysis& a) {
  const Refinement_lines lines = refinement_lines(a);
  nlohmann::ordered_json refinement;
  nlohmann::ordered_json law_lines = nlohmann::ordered_json::array();
  for (const auto& [component, law] : lines.laws) {
    nlohmann::ordered_json entry;
    entry["component"] = component;
    entry["law"] = law;
    // The null stands unless integer_laws holds an entry for the same component. With laws for
    // components 2 and 3 and an integer law for 2 alone, component 3 keeps its null.
    entry["integer_law"] = nullptr;
    for (const auto& [integer_component, integer_law] : lines.integer_laws) {
      if (integer_component == component) entry["integer_law"] = integer_law;
    }
    law_lines.push_back(entry);
  }
  refinement["laws"] = law_lines;
  // An empty list is not written as [] but as null, with the analysis's own explanation as reason.
  if (lines.fractions.empty()) {
    put_undefined(refinement, {"fractions"}, lines.no_fractions);
  } else {
    refinement["fractions"] = lines.fractions;
  }
  return refinement;
}

}  // namespace

nlohmann::ordered_json twin_analysis_json(const Twin_analysis& a, const std::string& file_name,
                                          const File_form& form) {
  nlohmann::ordered_json document = json_document("twin");
  document["file"] = file_name;
  document["point_group"] = {{"number", a.point_group},
                             {"symbol", point_group_symbol(a.point_group)}};
  put_form(document, form);
  document["overlap_groups"] = a.group_count;
  document["single_reflections"] = a.single_count;
  document["components"] = a.components;
  // A reference of 0 means that none was found, so it is never written as a component number.
  if (a.reference == 0) {
    put_undefined(document, {"reference_component"},
                  "no overlap group holds a component of 1 or more");
  } else {
    document["reference_component"] = a.reference;
  }
  // Stands in for a component without shared groups, so that pairs_of can return a reference in
  // either case and copy no vector. The lookup uses find because the analysis is const and must
  // not gain an entry. A check made with this empty list must have no unreproduced groups, as
  // check_json would index into it.
  static const std::vector<Index_pair> none;
  const auto pairs_of = [&](uint32_t n) -> const std::vector<Index_pair>& {
    const auto found = a.data.shared.find(n);
    return found == a.data.shared.end() ? none : found->second;
  };
  nlohmann::ordered_json laws = nlohmann::ordered_json::array();
  for (const Component_law& law : a.laws)
    laws.push_back(fitted_law_json(law, pairs_of(law.component)));
  document["laws"] = laws;
  nlohmann::ordered_json checks = nlohmann::ordered_json::array();
  for (const Checked_law& checked : a.checks) {
    checks.push_back(given_law_json(checked, pairs_of(checked.component)));
  }
  document["given_laws"] = checks;
  document["fractions"] = fractions_json(a);
  document["refinement"] = refinement_json(a);
  return document;
}

// The short document, made without a Twin_analysis: it has no laws, fractions or refinement keys,
// so a reader must not expect them in each document of this command.
nlohmann::ordered_json hklf4_twin_json(const std::string& file_name, int32_t point_group,
                                       const File_form& form) {
  nlohmann::ordered_json document = json_document("twin");
  document["file"] = file_name;
  document["point_group"] = {{"number", point_group}, {"symbol", point_group_symbol(point_group)}};
  put_form(document, form);
  return document;
}
