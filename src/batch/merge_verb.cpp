// dravelkorn merge FILE -p PG -o OUT: symmetry-equivalent single reflections of each component
// and symmetry-equivalent overlap groups merged into one observation each, with an error model
// fitted or given and outliers left out (merge/hklf5_merge.h); the merged data saved as S
// saves, the figures as text or JSON.
#include <cmath>
#include <iostream>
#include <optional>

#include "batch/batch.h"
#include "batch/crystal_choice.h"
#include "files/file_replacement.h"
#include "report/hklf5_merge_report.h"
#include "symmetry/point_group_table.h"
#include "symmetry/space_group.h"

namespace {

using Json = nlohmann::ordered_json;

// The values as the command line gives them. The symmetry and the error model stay text until
// run_merge reads them, so their errors are raised there.
struct Merge_options {
  std::string file_name;
  std::string point_group;
  std::string space_group;
  std::string output;
  std::string error_model = "auto";
  float reject = 4.0f;
  bool json = false;
  bool strict = false;
  Overload_options overloads;
};

// auto, none or K,g (K above 0, g 0 or more).
void read_error_model(const std::string& text, Hklf5_merge_options& merge) {
  if (text == "auto") {
    merge.source = Error_model_source::fitted;
    return;
  }
  if (text == "none") {
    merge.source = Error_model_source::none;
    return;
  }
  // Splits at the first comma, so 1.2,0.03 gives K 1.2 and g 0.03. With 1,2,3 the second part is
  // 2,3, which number then refuses because it stops at the comma.
  const auto [k_text, g_text] = [&] {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) {
      fail_usage("--error-model " + text + ": auto, none or K,g (two numbers)");
    }
    return std::pair{text.substr(0, comma), text.substr(comma + 1)};
  }();
  // std::stod throws on text without a number and on a value out of range, and stops quietly at
  // trailing characters. The empty catch, the used count and the finite test lead all these cases,
  // and inf and nan, to the one message below. fail_usage stands outside the try so that the catch
  // cannot swallow it.
  const auto number = [&](const std::string& part) {
    try {
      std::size_t used = 0;
      const double value = std::stod(part, &used);
      if (used == part.size() && std::isfinite(value)) return value;
    } catch (const std::exception&) {
    }
    fail_usage("--error-model " + text + ": '" + part + "' is not a number");
  };
  const double k = number(k_text);
  const double g = number(g_text);
  // Both values also have an upper limit of 1e6. K = 0 would turn every sigma into 0, whereas g =
  // 0 is allowed and leaves a plain scaling: 1,0 keeps the sigmas as they are.
  if (!(k > 0.0) || !(g >= 0.0) || k > 1e6 || g > 1e6) {
    fail_usage("--error-model " + text + ": K must be above 0 and g 0 or more");
  }
  merge.source = Error_model_source::given;
  merge.given = {static_cast<float>(k), static_cast<float>(g)};
}

// Keeps the division away from a zero denominator, which would give infinity or NaN, neither of
// which JSON can hold. For example, 12 over 400 gives 0.03, and 0 over 0 gives null with the text
// in none.
void put_ratio(Json& object, const std::string& key, double numerator, double denominator,
               const char* none) {
  if (denominator == 0.0) {
    put_undefined(object, {key}, none);
    return;
  }
  put_real(object, key, static_cast<float>(numerator / denominator));
}

// Serves the singles of each component and the overlap groups alike. The label is left to the
// caller, because only the singles name a component.
Json block_json(const Merge_block& block) {
  Json object;
  object["in"] = block.in;
  object["absent"] = block.absent;
  object["rejected"] = block.rejected;
  object["out"] = block.out;
  put_ratio(object, "rint", block.rint_deviations, block.rint_intensities,
            "0/0: no set of two or more equivalents (or their intensities sum to 0)");
  put_ratio(object, "rsigma", block.rsigma_sigmas, block.rsigma_intensities,
            "0/0: the merged intensities sum to 0");
  return object;
}

// Builds the document from the finished merge: lines_out must be counted after merging, and the
// line numbers in result must already be those of the file as read.
Json merge_json(const Hklf5_merge_result& result, const Merge_options& options, int32_t point_group,
                const std::string& space_group, int32_t lines_out,
                const Overload_report& overloads) {
  Json document = json_document("merge");
  document["file"] = options.file_name;
  document["output"] = options.output;
  document["point_group"] = {{"number", point_group}, {"symbol", point_group_symbol(point_group)}};
  // A default-made Json is null, so the key is present even when no space group was chosen.
  document["space_group"] = space_group.empty() ? Json() : Json(space_group);
  Json model;
  // The last two cases both start from a request to fit: model_fitted tells whether the fit was
  // made, and if not, the reason stands in place of the source.
  const char* source = result.source == Error_model_source::none    ? "none"
                       : result.source == Error_model_source::given ? "given"
                       : result.model_fitted                        ? "fitted"
                                                                    : "too few equivalents";
  model["source"] = source;
  put_real(model, "k", result.model.k);
  put_real(model, "g", result.model.g);
  Json bins = Json::array();
  for (const Error_model_bin& bin : result.bins) {
    Json entry;
    // The outermost bins may be open to one side. JSON has no infinity, so an open limit is
    // written as null; a reader should take it as unbounded.
    if (std::isinf(bin.lower)) {
      entry["lower"] = Json();
    } else {
      put_real(entry, "lower", bin.lower);
    }
    if (std::isinf(bin.upper)) {
      entry["upper"] = Json();
    } else {
      put_real(entry, "upper", bin.upper);
    }
    entry["count"] = bin.count;
    put_real(entry, "variance_before", static_cast<float>(bin.variance_before));
    put_real(entry, "variance_after", static_cast<float>(bin.variance_after));
    bins.push_back(entry);
  }
  model["bins"] = bins;
  document["error_model"] = model;
  Json singles = Json::array();
  for (const Merge_block& block : result.singles) {
    Json entry;
    entry["component"] = block.label;
    // update adds the block's keys after "component", so the label stays first in the entry.
    entry.update(block_json(block));
    singles.push_back(entry);
  }
  document["singles"] = singles;
  document["groups"] = block_json(result.groups);
  Json rejected = Json::array();
  for (const Rejected_observation& observation : result.rejected) {
    Json entry;
    entry["line"] = observation.line;
    put_real(entry, "deviation", observation.deviation);
    rejected.push_back(entry);
  }
  document["rejected"] = rejected;
  document["unmerged_sets"] = result.unmerged_sets;
  document["lines_out"] = lines_out;
  // The key appears only when overloads were found; its absence means there were none, whether or
  // not --keep-overloads was given.
  if (overloads.reflections > 0) {
    document["overloads"] = overload_json(overloads, options.overloads.keep);
  }
  return document;
}

// Checks the options before any file is read, then reads, merges, saves and reports in that order.
// The report comes last so that it is printed only for data that were really written.
int run_merge(const Merge_options& options, bool point_group_given) {
  Hklf5_merge_options merge;
  read_error_model(options.error_model, merge);
  if (!std::isfinite(options.reject)) fail_usage("--reject: not a number");
  merge.reject = options.reject;
  // An absent -p is passed as no value, not as empty text, so that choose_symmetry can tell an
  // option left out from one given with nothing in it.
  const Symmetry_choice symmetry = choose_symmetry(
      point_group_given ? std::optional<std::string>(options.point_group) : std::nullopt,
      options.space_group, true);
  const std::optional<Space_group>& space_group = symmetry.space_group;
  merge.point_group = symmetry.point_group;
  // Both would write to the same stream and leave neither the JSON nor the reflection data
  // readable.
  if (options.json && options.output == "-") {
    fail_usage("--json prints to standard output; -o - cannot share it");
  }
  // This pointer reaches into symmetry, which must therefore outlive the call to merge_hklf5.
  if (space_group) merge.space_group = &*space_group;

  // Overloads are set aside on the list as read, unless kept: a marker such as 999999. is no
  // intensity to average, and kept it would scale the saved file. The rejected observations
  // are still named by their lines in the file as read.
  Data_set data = load_reflections(options.file_name, options.strict, List_order::file);
  // Taken before the overloads go, since a lower count afterwards is the only sign used that lines
  // were removed.
  const int32_t reflections_read = data.reflection_count();
  const Overload_report overloads = set_aside_overloads(data, options.overloads, options.file_name);
  const bool taken_out = data.reflection_count() < reflections_read;
  // Merges in place: from here on data holds the merged observations, and its count is the number
  // of lines out.
  Hklf5_merge_result result = data.merge_hklf5(merge);
  if (taken_out) restore_file_lines(result, overloads.lines);

  Save_outcome outcome;
  if (options.output == "-") {
    File_replacement out = File_replacement::standard_output();
    // Text still held in std::cout goes out first, so it cannot land behind or among the
    // reflection lines.
    std::cout.flush();
    outcome = data.save(out);
  } else {
    outcome = data.save(options.output);
  }
  // A failed save ends the run here, before the written file is reported or any figures are
  // printed.
  if (!outcome.error.empty()) {
    fail_file((options.output == "-" ? "standard output: could not be written" : options.output) +
              ": " + outcome.error);
  }
  report_written(options.output, outcome.coefficient, outcome.lines_out_of_columns,
                 outcome.lines_with_component_out_of_column, outcome.lines_with_zero_indices);
  // Empty text stands for no space group; merge_json turns it into null.
  const std::string space_group_symbol = space_group ? space_group->symbol() : std::string();
  if (options.json) {
    print_json(merge_json(result, options, merge.point_group, space_group_symbol,
                          data.reflection_count(), overloads));
    return exit_success;
  }
  const std::string text =
      hklf5_merge_text(
          result, {options.file_name, point_group_symbol(merge.point_group), space_group_symbol}) +
      "\n" + std::to_string(data.reflection_count()) + " lines written to " +
      (options.output == "-" ? std::string("standard output") : options.output) + '\n';
  // With the data on standard output, the report goes to standard error.
  if (options.output == "-") {
    std::cerr << text;
  } else {
    write_standard_output(text);
  }
  return exit_success;
}

}  // namespace

Verb_action define_merge_verb(CLI::App& app) {
  // CLI11 keeps references to these fields and fills them while parsing, after this function has
  // returned. The shared pointer captured by the returned action keeps them alive until the verb
  // runs.
  auto options = std::make_shared<Merge_options>();
  add_input_argument(app, options->file_name, "HKLF 5 or HKLF 4 reflection file");
  CLI::Option* point_group = add_point_group_option(app, options->point_group);
  app.add_option("--space-group", options->space_group,
                 "space group (P21/c, I41/a, P32, or its number): its systematic absences are "
                 "set aside; -p may then be left out");
  // The shared option is optional by itself; merge makes it required because it has no default
  // place for its data.
  add_output_option(app, options->output)->required();
  app.add_option("--error-model", options->error_model,
                 "auto (fitted, the default), none (the sigmas as read) or K,g: "
                 "sigma'^2 = K^2 (sigma^2 + (g I)^2)");
  app.add_option("--reject", options->reject,
                 "N  leave out an observation more than N sigma from the others (default 4; 0: "
                 "none)");
  add_json_flag(app, options->json)
      ->description("print the figures as one JSON object (the file goes to -o)");
  add_strict_flag(app, options->strict);
  add_overload_options(app, options->overloads);
  app.footer(
      "Equivalent single reflections of one component merge, and overlap groups whose lines,\n"
      "each reduced under the point group, give the same components and indices. The merged\n"
      "intensity is the weighted mean, its sigma the larger of the scatter and the error of\n"
      "the mean (as M), from the sigmas the error model corrects.");
  // The count is read when the action runs, not here, because nothing has been parsed yet at this
  // point.
  return [options, point_group] { return run_merge(*options, point_group->count() > 0); };
}
