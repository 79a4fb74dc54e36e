/*
 * Writes the outcome of adding a twin component by a non-integer law as one JSON object: the
 * request's law and thresholds, the counts, the quantiles of the measure and the reflections left
 * out. It returns an object without the head that json_document makes.
 */
#include "batch/json/overlap_twin_json.h"

#include "batch/batch.h"

nlohmann::ordered_json overlap_twin_json(const Overlap_twin_outcome& o,
                                         const Overlap_twin_request& request,
                                         const std::string& cell_source) {
  const Overlap_criterion& c = request.criterion;
  nlohmann::ordered_json object;
  object["component"] = request.component;
  object["law"] = request.law;
  object["integral"] = false;
  object["new_component"] = o.label;
  object["measure"] = measure_name(c.measure);
  object["unit"] = measure_unit(c.measure);
  object["full_overlap"] = c.full;
  object["partial_overlap"] = c.partial;
  if (cell_source.empty()) {
    object["cell"] = nullptr;
  } else {
    object["cell"] = cell_source;
  }
  object["lines_examined"] = o.examined;
  object["groups_made"] = o.groups_made;
  object["singles_kept"] = o.singles_kept;
  object["left_out"] = o.left_out;
  object["groups_joined"] = o.groups_joined;
  object["partly_in_groups"] = o.partly_in_groups;
  object["apart_in_groups"] = o.apart_in_groups;
  // The band just beyond the partial threshold, up to one and a half times its value: a threshold
  // of 2 gives above 2 and up_to 3.
  object["just_outside"] = {
      {"above", c.partial}, {"up_to", 1.5 * c.partial}, {"lines", o.just_outside}};
  nlohmann::ordered_json quantiles = nlohmann::ordered_json::array();
  for (const Measure_quantile& q : o.quantiles) {
    quantiles.push_back({{"fraction", q.fraction}, {"value", q.value}});
  }
  object["quantiles"] = quantiles;
  nlohmann::ordered_json left_out = nlohmann::ordered_json::array();
  for (const Left_out_reflection& r : o.left_out_list) {
    nlohmann::ordered_json entry;
    entry["indices"] = r.indices;
    entry["twin_position"] = r.x;
    entry["nearest"] = r.nearest;
    entry["measure"] = r.measure;
    // The intensity and sigma may be NaN or infinite; put_real then writes null and adds the
    // reason under "undefined" in this entry, not in the outer object.
    put_real(entry, "intensity", r.intensity);
    put_real(entry, "sigma", r.sigma);
    left_out.push_back(entry);
  }
  object["left_out_reflections"] = left_out;
  return object;
}
