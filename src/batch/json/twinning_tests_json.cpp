/*
 * Turns the results of the twinning tests into members of a JSON document the caller owns: first
 * the intensity statistics, then the twin laws, then the reading of the crystal and the SHELX
 * lines. The helpers build from the inside out: set_json calls class_json for the acentric and the
 * centric reflections, and put_fraction serves both the laws of the file and those of the cell. A
 * test figure without a value passes through put_figure and so carries its reason. The ordered
 * JSON type keeps keys as they are first set, so moving a line moves its key in the output.
 */
#include "batch/json/twinning_tests_json.h"

#include "batch/batch.h"
#include "report/twin_answers.h"
#include "symmetry/point_group_table.h"

namespace {

// Every figure that may lack a value should go in through here: the key is then present in both
// cases, and a reader can tell a missing figure from a true 0.
void put_figure(nlohmann::ordered_json& object, const std::string& key, const Twin_figure& f) {
  if (f.defined()) {
    object[key] = f.value;
  } else {
    put_undefined(object, {key}, figure_gap_text(f.undefined_reason));
  }
}

nlohmann::ordered_json expected_json(const Expected_values& e) {
  // A braced list of pairs that each start with a string becomes a JSON object, not an array of
  // arrays.
  return {{"mean_abs_l", e.mean_abs_l},
          {"mean_l2", e.mean_l2},
          {"second_moment", e.second_moment},
          {"mean_abs_e2_minus_1", e.mean_abs_e2_minus_1}};
}

// The centric argument does not change the observed figures; it picks the theoretical curves and
// expected values they are set beside, so it must match the class of c.
nlohmann::ordered_json class_json(const Class_statistics& c, bool centric) {
  nlohmann::ordered_json object;
  object["reflections"] = c.reflections;
  object["pairs"] = c.pairs;
  object["weak_pairs"] = c.weak_pairs;
  put_figure(object, "mean_abs_l", c.mean_abs_l);
  put_figure(object, "mean_l2", c.mean_l2);
  put_figure(object, "second_moment", c.second_moment);
  put_figure(object, "mean_abs_e2_minus_1", c.mean_abs_e2_minus_1);
  nlohmann::ordered_json cumulative = nlohmann::ordered_json::array();
  // Without pairs there is no observed distribution, so cumulative_l stays an empty array while
  // the expected values below are still written.
  if (c.pairs > 0) {
    for (int i = 0; i < cumulative_points; ++i) {
      // The points lie 0.05 apart, so i = 7 gives |L| = 0.35. The divisor must stay a
      // floating-point number, as integer division would give 0 for every i below 20.
      const double x = i / 20.0;
      cumulative.push_back({{"abs_l", x},
                            {"observed", c.cumulative_l[static_cast<std::size_t>(i)]},
                            {"untwinned", expected_cumulative_l(x, centric, false)},
                            {"perfect_twin", expected_cumulative_l(x, centric, true)}});
    }
  }
  object["cumulative_l"] = cumulative;
  object["expected"] = {
      {"untwinned", expected_json(centric ? centric_untwinned : acentric_untwinned)},
      {"perfect_twin", expected_json(centric ? centric_perfect_twin : acentric_perfect_twin)}};
  return object;
}

nlohmann::ordered_json set_json(const Data_set_tests& set) {
  nlohmann::ordered_json object;
  // Component 0 stands for a set that belongs to no single component, so the key is left out.
  if (set.component != 0) object["component"] = set.component;
  object["data"] = tested_set_name(set);
  if (set.overlap_groups) object["overlap_groups"] = true;
  object["lines"] = set.lines;
  object["merged_lines"] = set.merged_lines;
  object["absent_lines"] = set.absent_lines;
  object["unique_reflections"] = set.unique;
  // An untested set ends here: it keeps its line counts and the reason, but has none of the keys
  // below, so a reader must look at "tested" first.
  if (!set.tested) {
    object["tested"] = false;
    object["undefined"]["tested"] = set.why_not;
    return object;
  }
  const Intensity_tests& t = set.tests;
  object["tested"] = true;
  // A d_min of 0 means that no resolution range was formed. Both limits then become null together,
  // with the reason the moments are missing.
  if (t.d_min > 0.0) {
    object["d_max"] = t.d_max;
    object["d_min"] = t.d_min;
  } else {
    put_undefined(object, {"d_max", "d_min"}, figure_gap_text(t.moments_missing));
  }
  object["shells"] = t.shells;
  object["shells_left_out"] = t.shells_dropped;
  object["acentric"] = class_json(t.acentric, false);
  object["centric"] = class_json(t.centric, true);
  object["mean_i_over_sigma"] = t.mean_i_over_sigma;
  object["used_mean_i_over_sigma"] = t.used_mean_i_over_sigma;
  object["pair_min_i_over_sigma"] = pair_min_i_over_sigma;
  object["weak_throughout"] = t.weak_throughout;
  // The undecided verdict gets its fixed word here, and why it is undecided goes into
  // verdict_cause below, which is null when there is no cause.
  object["verdict"] = t.verdict == Twin_verdict::undecided ? std::string("undecided")
                                                           : twin_verdict_word(t.verdict);
  if (t.call.cause == Undecided_cause::none) {
    object["verdict_cause"] = nullptr;
  } else {
    object["verdict_cause"] = undecided_cause_word(t.call.cause);
  }
  object["verdict_class"] = t.verdict_centric ? "centric" : "acentric";
  object["verdict_text"] = twin_call_text(t);
  return object;
}

// Writes into an entry the caller has begun, so that the law or component named there comes before
// the figures.
void put_fraction(nlohmann::ordered_json& entry, const Law_fraction& f) {
  entry["form"] = f.centric ? "centric" : "acentric";
  put_figure(entry, "mean_h", f.mean_h);
  put_figure(entry, "h_test_alpha", f.h_alpha);
  put_figure(entry, "britton_alpha", f.britton_alpha);
  put_figure(entry, "cumulative_h_alpha", f.cumulative_alpha);
  // The comparison is strict: a spread exactly equal to the limit does not count as disagreement.
  entry["estimates_disagree"] = estimate_spread(f) > fraction_disagreement;
  entry["pairs"] = f.pairs;
}

}  // namespace

void add_twinning_tests_json(nlohmann::ordered_json& document, const Twinning_tests& tests,
                             const Twinning_report_context& c) {
  nlohmann::ordered_json intensity;
  intensity["centric_from"] = c.centric_source;
  intensity["merged_under"] = c.merge_symbol;
  // Data other than HKLF 5 are described by the first set alone, whose keys are copied straight
  // into intensity_tests, with no components array.
  if (!tests.hklf5) {
    nlohmann::ordered_json set = set_json(tests.sets.front());
    for (auto& [key, value] : set.items()) intensity[key] = value;
  } else {
    nlohmann::ordered_json components = nlohmann::ordered_json::array();
    for (const Data_set_tests& set : tests.sets) components.push_back(set_json(set));
    // The figures of the set the laws' fractions were read on stand at the top level too.
    if (!tests.sets.empty()) {
      // law_set is an index into tests.sets and is used only once the list is known not to be
      // empty. This set therefore appears twice, here and in components, with the same figures.
      nlohmann::ordered_json set = set_json(tests.sets[tests.law_set]);
      for (auto& [key, value] : set.items()) intensity[key] = value;
    } else {
      intensity["tested"] = false;
      intensity["undefined"]["tested"] = "no single reflection outside the overlap groups";
    }
    intensity["components"] = components;
  }
  document["intensity_tests"] = intensity;
  // For HKLF 5 the key is written even when the file holds no laws, as an empty array; for other
  // data it is absent.
  if (tests.hklf5) {
    nlohmann::ordered_json file_laws = nlohmann::ordered_json::array();
    for (const File_law_fraction& f : tests.file_law_fractions) {
      nlohmann::ordered_json entry;
      entry["component"] = f.component;
      entry["law"] = f.law;
      put_fraction(entry, f.fraction);
      file_laws.push_back(entry);
    }
    document["file_law_fractions"] = file_laws;
  }

  // Laws can be missing because no cell was given or because the search failed, and the reason
  // tells the two apart. The early return also leaves out the obliquity limit and the twofolds.
  if (!tests.laws || !tests.laws->ok()) {
    put_undefined(document, {"cell_laws"},
                  !tests.laws ? std::string("no cell (--cell or --ins)") : tests.laws->error);
    return;
  }
  document["max_obliquity_degrees"] = c.max_obliquity;
  document["lattice_twofolds"] = tests.laws->twofolds;
  // A null pointer marks that there is no set at all, so the laws can still be listed without
  // their fractions.
  const Data_set_tests* set = tests.sets.empty() ? nullptr : &tests.sets[tests.law_set];
  nlohmann::ordered_json laws = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < tests.laws->laws.size(); ++i) {
    const Cell_law& law = tests.laws->laws[i];
    nlohmann::ordered_json entry;
    entry["law"] = law.law;
    entry["integral"] = law.integral;
    entry["axis"] = law.axis;
    entry["angle_degrees"] = law.angle_degrees;
    entry["type"] = law.merohedral ? "merohedral" : "pseudo-merohedral";
    entry["obliquity_degrees"] = law.obliquity_degrees;
    // fractions runs parallel to laws: entry i belongs to law i. The size test covers a set that
    // holds fewer fractions than there are laws.
    if (set != nullptr && set->tested && i < set->fractions.size()) {
      put_fraction(entry, set->fractions[i]);
    } else {
      // The four figures keep the keys put_fraction uses, so both kinds of entry read alike except
      // for "form", which has no meaning without a tested set. A new figure there needs its key
      // here too.
      const Twin_figure untested = Twin_figure::undefined(Figure_gap::no_tested_set);
      for (const char* key : {"mean_h", "h_test_alpha", "britton_alpha", "cumulative_h_alpha"}) {
        put_figure(entry, key, untested);
      }
      // False here means that nothing was compared, not that the estimates agree; the pairs count
      // of 0 shows it.
      entry["estimates_disagree"] = false;
      entry["pairs"] = 0;
    }
    laws.push_back(entry);
  }
  document["cell_laws"] = laws;
}

void add_twin_answers_json(nlohmann::ordered_json& document, const Twin_reading& reading,
                           const Ins_block& block) {
  if (reading.applies) {
    nlohmann::ordered_json r;
    r["no_group"] = reading.no_group;
    r["centric"] = reading.centric;
    r["mean_abs_l"] = reading.mean_abs_l;
    nlohmann::ordered_json groups = nlohmann::ordered_json::array();
    // The reading holds point groups by number; the document gives their symbols.
    for (int32_t pg : reading.point_groups_without_inversion)
      groups.push_back(point_group_symbol(pg));
    r["point_groups_without_inversion"] = groups;
    r["space_groups_without_inversion"] = reading.space_groups_without_inversion;
    r["twofold_limit_degrees"] = reading.twofold_limit;
    nlohmann::ordered_json twofolds = nlohmann::ordered_json::array();
    for (const Candidate_twofold& t : reading.twofolds) {
      twofolds.push_back({{"axis", t.axis},
                          {"obliquity_degrees", t.obliquity_degrees},
                          {"law", t.law},
                          {"integral", t.integral}});
    }
    r["lattice_twofolds"] = twofolds;
    r["text"] = twin_reading_text(reading);
    document["twin_reading"] = r;
  } else {
    document["twin_reading"] = nullptr;
  }
  document["shelx"] = block.lines;
  // The lines stay empty, not null, and the reason goes under "undefined", which may already hold
  // entries from add_twinning_tests_json; indexing adds to that object without replacing it.
  if (block.lines.empty()) document["undefined"]["shelx"] = block.why_none;
  if (block.alternative.empty()) {
    document["shelx_alternative"] = nullptr;
  } else {
    document["shelx_alternative"] = block.alternative;
  }
}
