// dravelkorn info FILE: what the menu's summary shows, the component labels present, whether
// the file carries component numbers at all, and how reading ended.
#include <iostream>
#include <optional>

#include "batch/batch.h"
#include "components/component_edit.h"
#include "report/info_report.h"
#include "stats/dataset_summary.h"
#include "text/number_forms.h"

namespace {

struct Info_options {
  std::string file_name;
  bool json = false;
  bool strict = false;
  // 0 asks for no form, so form_of leaves the choice to the data; 4 or 5 asks for that one.
  int32_t hklf = 0;
  // Only the marker is used here, since this verb never takes overloads out.
  Overload_options overloads;
};

// Turns the end of reading into JSON. The "reason" key is present in each case, but is null unless
// reading stopped, so that a consumer need not test for the key.
nlohmann::ordered_json reading_json(const Read_end& end) {
  nlohmann::ordered_json reading;
  reading["ended"] = read_end_kind_name(end.kind);
  reading["line"] = end.line;
  reading["reason"] = end.kind == Read_end::Kind::stopped
                          ? nlohmann::ordered_json(read_stop_reason_text(end.reason))
                          : nlohmann::ordered_json(nullptr);
  // The counts are given only if the rest of the input was counted; otherwise both are marked
  // undefined with an explanation, so that an unknown count is not taken for 0.
  if (end.rest_counted) {
    reading["lines_after"] = end.lines_after;
    reading["data_lines_after"] = end.data_lines_after;
  } else {
    put_undefined(reading, {"lines_after", "data_lines_after"},
                  "standard input is counted for no more than 64 MiB after this line");
  }
  reading["dropped_group_line"] = end.dropped_group_line;
  reading["dropped_group_lines"] = end.dropped_group_lines;
  reading["loses_data"] = read_end_loses_data(end);
  return reading;
}

// A form the user asked for comes first, whatever the groups say; otherwise the reason is whether
// overlap groups were found.
const char* form_reason_key(const File_form& form) {
  if (form.asked) return "asked";
  return form.batches() ? "no_overlap_groups" : "overlap_groups";
}

// The option that reads the data in the other form; none for data with overlap groups.
std::optional<std::string> form_override(const File_form& form) {
  // Overlap groups settle the form, so no option is offered. Without them, data read as batches
  // are offered "--hklf 5", and the others "--hklf 4".
  if (form.overlap_groups > 0) return std::nullopt;
  return form.batches() ? "--hklf 5" : "--hklf 4";
}

// Gathers all figures first, then prints them either as JSON or as text, so that both reports rest
// on the same values.
int run_info(const Info_options& options) {
  Data_set data = load_reflections(options.file_name, options.strict, List_order::file);
  // Counted, not taken out: info describes the file as it is.
  const Overload_report overloads = data.set_aside_overloads(options.overloads.marker, false);
  // Sorted only after the overloads are counted, because their line numbers belong to the order of
  // the file.
  data.sort();
  const File_form form = form_of(data, options.hklf);
  const Dataset_summary summary = summarize_dataset(data.head());
  const std::vector<uint32_t> labels = labels_in_use(data.head());
  const std::vector<uint32_t> batches = form.batch_labels();
  const std::optional<std::string> override_option = form_override(form);
  // Derived rather than counted: 10 reflections with 7 non-overlapping leave 3.
  const int32_t overlapping = data.reflection_count() - summary.non_overlapping;

  if (options.json) {
    nlohmann::ordered_json document = json_document("info");
    document["file"] = options.file_name;
    document["reflections"] = data.reflection_count();
    document["non_overlapping"] = summary.non_overlapping;
    document["overlapping"] = overlapping;
    document["overlap_groups"] = summary.groups;
    document["hklf"] = form.batches() ? 4 : 5;
    put_form(document, form);
    document["form_reason"] = form_reason_key(form);
    if (override_option) {
      document["form_override"] = *override_option;
    } else {
      put_undefined(document, {"form_override"},
                    "a file with overlap groups is HKLF 5 (batch numbers are never negative)");
    }
    // The form decides what the labels mean, so the document carries either the batch keys or the
    // component keys, never both.
    if (form.batches()) {
      document["batches"] = batches.size();
      document["batch_labels"] = batches;
      document["without_batch"] = form.unlabelled;
    } else {
      document["twin_components"] = summary.twin_components;
      document["component_labels"] = labels;
    }
    put_real(document, "mean_intensity", summary.average_intensity);
    put_real(document, "mean_i_over_sigma", summary.signal_to_noise);
    document["index_range"] = {{"h", {summary.h.low, summary.h.high}},
                               {"k", {summary.k.low, summary.k.high}},
                               {"l", {summary.l.low, summary.l.high}}};
    document["overloads"] = overload_json(overloads, true);
    document["reading"] = reading_json(data.read_end());
    // Must come before printing, since it adds its own keys to the document.
    warn_component_gaps(data.head(), form, &document);
    print_json(document);
    return exit_success;
  }
  // The overload text is passed empty when no reflection reached the marker.
  write_standard_output(info_text(options.file_name, data, form, summary,
                                  overloads.reflections > 0 ? overload_text(overloads) : ""));
  // No document is passed here, so a gap leads only to a warning, given after the report.
  warn_component_gaps(data.head(), form);
  return exit_success;
}

}  // namespace

// The parser fills the options after this function has returned. The shared pointer captured by
// the returned action keeps them alive until then.
Verb_action define_info_verb(CLI::App& app) {
  auto options = std::make_shared<Info_options>();
  add_reflection_file_argument(app, options->file_name);
  add_report_flags(app, options->json, options->strict, options->hklf);
  // Registers the marker alone instead of calling add_overload_options as the edit verb does.
  app.add_option("--overload", options->overloads.marker,
                 "intensity at or above which a line is an overload (default 999999)");
  return [options] { return run_info(*options); };
}
