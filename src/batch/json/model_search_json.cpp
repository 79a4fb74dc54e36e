/*
 * Writes the result of a twin-law search against a model as one JSON document, whose keys print in
 * the order they are inserted here. law_json describes one law with its figures from the fits
 * before and after, and serves both the list of laws and the second law. model_search_json adds
 * the head from json_document, the untwinned fit and the verdict, then replaces some of the second
 * law's figures with those of its own fits.
 */
#include "batch/json/model_search_json.h"

#include "batch/batch.h"
#include "report/model_search_report.h"
#include "symmetry/point_group_table.h"

namespace {

nlohmann::ordered_json triple_json(const std::array<double, 3>& v) {
  return nlohmann::ordered_json::array({v[0], v[1], v[2]});
}

nlohmann::ordered_json law_json(const Model_law& law, bool hklf4) {
  nlohmann::ordered_json j;
  j["law"] = law.law;
  j["kind"] = law_kind_name(law.kind);
  // A braced list becomes a JSON object when each of its elements is a pair that begins with a
  // string; a list of plain numbers such as {0.3, 0.2} becomes an array.
  j["rotation"] = {{"axis_direct", triple_json(law.rotation.axis_direct)},
                   {"axis_reciprocal", triple_json(law.rotation.axis_reciprocal)},
                   {"angle", law.rotation.angle}};
  j["obliquity"] = law.obliquity;
  j["score"] = law.score;
  j["worst_explained"] = law.worst_explained;
  j["basf"] = law.basf;
  j["basf_su"] = law.basf_su;
  j["r1_before"] = law.before.r1;
  j["r1_after"] = law.after.r1;
  j["wr2_before"] = law.before.wr2;
  j["wr2_after"] = law.after.wr2;
  j["significant"] = law.significant;
  j["overlap_radius"] = law.overlap_radius;
  j["partners_missing"] = law.partners_missing;
  j["shelx"] = shelx_lines(law, hklf4);
  if (law.refined) {
    const Model_law::Refined& r = *law.refined;
    nlohmann::ordered_json refined;
    refined["law"] = r.law;
    refined["rotation"] = {{"axis_direct", triple_json(r.rotation.axis_direct)},
                           {"axis_reciprocal", triple_json(r.rotation.axis_reciprocal)},
                           {"angle", r.rotation.angle}};
    // The figures of the refined fit are read only when it is ok. Otherwise these four keys are
    // left out, not set to null, while better is still written.
    if (r.after.ok) {
      refined["basf"] = r.after.fractions[0];
      refined["basf_su"] = r.after.fraction_su[0];
      refined["r1_after"] = r.after.r1;
      refined["wr2_after"] = r.after.wr2;
    }
    refined["better"] = r.better;
    j["refined"] = refined;
  }
  return j;
}

}  // namespace

nlohmann::ordered_json model_search_json(const Model_search_result& result,
                                         const Model_data& data,
                                         const Model_search_json_input& input) {
  nlohmann::ordered_json document = json_document("twin");
  document["file"] = input.file_name;
  if (!input.model_file.empty()) document["model"] = input.model_file;
  document["reflections"] = result.reflections;
  document["point_group"] = {{"number", data.point_group},
                             {"symbol", point_group_symbol(data.point_group)}};
  document["r1_untwinned"] = result.untwinned.r1;
  document["wr2_untwinned"] = result.untwinned.wr2;
  document["candidates"] = result.candidates;
  document["chance_inflation"] = result.chance_inflation;
  nlohmann::ordered_json laws = nlohmann::ordered_json::array();
  for (const Model_law& law : result.laws) laws.push_back(law_json(law, input.hklf4_data));
  document["model_laws"] = laws;
  document["model_verdict"] = model_verdict(result);
  if (result.second) {
    const Second_law& s = *result.second;
    // Assigning to a key that exists replaces its value and keeps its place, so the second law
    // prints its keys in the same order as the other laws.
    nlohmann::ordered_json second = law_json(s.law, input.hklf4_data);
    // Here basf and basf_su each hold two values, one per fraction read; if the fit is not ok, the
    // values from law_json stay.
    if (s.three.ok) {
      second["basf"] = {s.three.fractions[0], s.three.fractions[1]};
      second["basf_su"] = {s.three.fraction_su[0], s.three.fraction_su[1]};
    }
    // The second law is judged by s.two against s.three, so the figures before come from s.two and
    // not from law.before.
    second["wr2_before"] = s.two.wr2;
    second["wr2_after"] = s.three.wr2;
    second["r1_before"] = s.two.r1;
    second["r1_after"] = s.three.r1;
    second["significant"] = s.significant;
    document["second_law"] = second;
  } else {
    // No second law is an explicit null, whereas an empty model or output name leaves its key out.
    document["second_law"] = nullptr;
  }
  if (!input.output.empty()) document["output"] = input.output;
  return document;
}
