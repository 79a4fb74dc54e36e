// dravelkorn stats FILE [-p PG]: the figures of command T, per component and the three totals,
// as the T screen shows them or as JSON with the computed values.
#include <iostream>

#include "batch/batch.h"
#include "report/statistics_report.h"
#include "stats/statistics.h"
#include "symmetry/point_group_table.h"

namespace {

struct Stats_options {
  std::string file_name;
  std::string point_group;
  bool json = false;
  bool strict = false;
  int32_t hklf = 0;
};

using Json = nlohmann::ordered_json;

// The two means that every section has, under the same names everywhere; with no line to
// average (count 0) they are null, with the reason, where the T screen prints its zeros.
void put_means(Json& object, int32_t count, float mean_intensity, float mean_i_over_sigma,
               const char* none) {
  if (count == 0) {
    for (const char* key : {"mean_intensity", "mean_i_over_sigma"}) {
      put_undefined(object, {key}, none);
    }
    return;
  }
  put_real(object, "mean_intensity", mean_intensity);
  put_real(object, "mean_i_over_sigma", mean_i_over_sigma);
}

// Rmerge is the sum of the deviations over the sum of the intensities of the sets of two or
// more equivalents: without such a set (or with intensities that sum to 0) it is 0/0, null
// with the reason, where the T screen prints 0.
void put_rmerge(Json& object, const std::string& key, float rmerge, float intensity_sum) {
  if (intensity_sum == 0.0f) {
    put_undefined(object, {key},
                  "0/0: no set of two or more equivalent reflections (or their intensities sum "
                  "to 0)");
    return;
  }
  put_real(object, key, rmerge);
}

void put_rmerge(Json& object, const std::string& key, const Rmerge_sums& sums) {
  put_rmerge(object, key, sums.rmerge, sums.intensity_sum);
}

// The means and the Rmerge values of a block of single reflections (a component, a batch or
// their totals) of `count` lines; Rmerge in the chosen group only when there is one.
template <typename Block>
void put_means_and_rmerge(Json& object, const Block& block, int32_t count, bool other_group,
                          const char* none) {
  put_means(object, count, block.mean_intensity, block.mean_i_over_sigma, none);
  if (other_group) put_rmerge(object, "rmerge", block.current_group);
  put_rmerge(object, "rmerge_point_group_1", block.point_group_1);
}

Json statistics_json(const std::string& file_name, const Detailed_statistics& statistics,
                     int32_t point_group, const File_form& form,
                     const Merged_across_batches& merged) {
  // As on the T screen, the figures in a second point group appear only when one is chosen.
  const bool other_group = point_group >= 2;
  Json document = json_document("stats");
  document["file"] = file_name;
  document["point_group"] = {{"number", point_group}, {"symbol", point_group_symbol(point_group)}};

  put_form(document, form);

  Json components = Json::array();
  for (std::size_t c = 0; c < statistics.components.size(); ++c) {
    const Component_statistics& component = statistics.components[c];
    if (component.label == 0) continue;  // T shows no block for component 0
    Json block;
    if (form.batches()) {
      block["label"] = component.label;
      block["count"] = component.non_overlapping_count;
    } else {
      block["number"] = c + 1;
      block["label"] = component.label;
      block["non_overlapping"] = component.non_overlapping_count;
      block["overlapping"] = component.overlapping_count;
    }
    put_means_and_rmerge(
        block, component, component.non_overlapping_count, other_group,
        form.batches() ? "no reflection of this batch" : "no single reflection of this component");
    components.push_back(block);
  }
  if (form.batches()) {
    document["batches"] = components;
    Json across;
    across["count"] = merged.count;
    if (other_group) put_rmerge(across, "rmerge", merged.rmerge, merged.intensity_sum);
    put_rmerge(across, "rmerge_point_group_1", merged.rmerge_point_group_1,
               merged.intensity_sum_point_group_1);
    document["merged_across_batches"] = across;
  } else {
    document["components"] = components;
  }

  const Non_overlapping_totals& non_overlapping = statistics.non_overlapping;
  Json single;
  single["count"] = non_overlapping.count;
  put_means_and_rmerge(single, non_overlapping, non_overlapping.count, other_group,
                       "no single reflection");
  document["non_overlapping"] = single;

  const Overlapping_totals& overlapping = statistics.overlapping;
  Json groups;
  groups["count"] = overlapping.count;
  groups["groups"] = overlapping.groups;
  put_means(groups, overlapping.groups, overlapping.mean_intensity, overlapping.mean_i_over_sigma,
            "no overlap group");
  put_rmerge(groups, "rmerge_point_group_1", overlapping.point_group_1);
  document["overlapping"] = groups;

  const Overall_totals& overall = statistics.overall;
  Json all;
  all["count"] = overall.lines;
  all["spots"] = overall.spots;
  put_means(all, overall.spots, overall.mean_intensity, overall.mean_i_over_sigma, "no reflection");
  if (other_group) {
    put_rmerge(
        all, "rmerge", overall.rmerge_mixed,
        non_overlapping.current_group.intensity_sum + overlapping.point_group_1.intensity_sum);
  }
  put_rmerge(all, "rmerge_point_group_1", overall.rmerge_point_group_1,
             non_overlapping.point_group_1.intensity_sum + overlapping.point_group_1.intensity_sum);
  document["overall"] = all;
  return document;
}

int run_stats(const Stats_options& options) {
  const int32_t point_group =
      options.point_group.empty() ? 1 : parse_point_group(options.point_group);
  Data_set data = load_reflections(options.file_name, options.strict);
  const File_form form = form_of(data, options.hklf);
  if (!options.point_group.empty()) data.choose_point_group(point_group);
  const Detailed_statistics statistics = compute_detailed_statistics(data);
  Merged_across_batches merged;
  if (form.batches()) {
    // The same statistics with one label: T's Rmerge of the single component is the figure
    // merged across the batches (lines without a batch number included).
    data.drop_batches();
    const Detailed_statistics one = compute_detailed_statistics(data);
    const Component_statistics& all = one.components.front();
    merged = {all.non_overlapping_count, all.current_group.rmerge, all.point_group_1.rmerge,
              all.current_group.intensity_sum, all.point_group_1.intensity_sum};
  }
  if (options.json) {
    Json document = statistics_json(options.file_name, statistics, point_group, form, merged);
    warn_component_gaps(data.head(), form, &document);
    print_json(document);
    return exit_success;
  }
  if (!form.batches()) {
    write_standard_output(detailed_statistics_text(statistics, point_group));
    warn_component_gaps(data.head(), form);
    return exit_success;
  }
  write_standard_output(detailed_statistics_text(statistics, point_group, Label_kind::batches) +
                        merged_across_batches_text(merged, point_group));
  return exit_success;
}

}  // namespace

Verb_action define_stats_verb(CLI::App& app) {
  auto options = std::make_shared<Stats_options>();
  add_reflection_file_argument(app, options->file_name);
  add_point_group_option(app, options->point_group);
  add_report_flags(app, options->json, options->strict, options->hklf);
  app.footer(
      "Without -p the statistics are those of point group 1, as after reading the file in the\n"
      "menu; -p does what command C does first. JSON fields that T does not show for point\n"
      "group 1 (rmerge) are left out then.");
  return [options] { return run_stats(*options); };
}
