// dravelkorn info FILE: what the menu's summary shows, the component labels present, whether
// the file carries component numbers at all, and how reading ended.
#include <iostream>

#include "batch/batch.h"
#include "components/component_edit.h"
#include "stats/dataset_summary.h"
#include "text/number_forms.h"

namespace {

struct Info_options {
  std::string file_name;
  bool json = false;
  bool strict = false;
};

std::string label_list(const std::vector<uint32_t>& labels) {
  std::string text;
  for (const uint32_t label : labels) {
    if (!text.empty()) text += ' ';
    text += std::to_string(label);
  }
  return text;
}

nlohmann::ordered_json reading_json(const Read_end& end) {
  nlohmann::ordered_json reading;
  reading["ended"] = read_end_kind_name(end.kind);
  reading["line"] = end.line;
  reading["reason"] = end.kind == Read_end::Kind::stopped
                          ? nlohmann::ordered_json(read_stop_reason_text(end.reason))
                          : nlohmann::ordered_json(nullptr);
  if (end.rest_counted) {
    reading["lines_after"] = end.lines_after;
    reading["data_lines_after"] = end.data_lines_after;
  } else {
    reading["lines_after"] = nullptr;
    reading["data_lines_after"] = nullptr;
    const char* reason = "standard input is counted for no more than 64 MiB after this line";
    reading["undefined"]["lines_after"] = reason;
    reading["undefined"]["data_lines_after"] = reason;
  }
  reading["dropped_group_line"] = end.dropped_group_line;
  reading["dropped_group_lines"] = end.dropped_group_lines;
  reading["loses_data"] = read_end_loses_data(end);
  return reading;
}

int run_info(const Info_options& options) {
  const Data_set data = load_reflections(options.file_name, options.strict);
  const Dataset_summary summary = summarize_dataset(data.head());
  const std::vector<uint32_t> labels = labels_in_use(data.head());
  // Without a component column every line reads as component 0, a file in HKLF 4 form.
  const bool hklf4 = labels.size() == 1 && labels[0] == 0;
  const int32_t overlapping = data.reflection_count() - summary.non_overlapping;

  if (options.json) {
    nlohmann::ordered_json document = json_document("info");
    document["file"] = options.file_name;
    document["reflections"] = data.reflection_count();
    document["non_overlapping"] = summary.non_overlapping;
    document["overlapping"] = overlapping;
    document["overlap_groups"] = summary.groups;
    document["twin_components"] = summary.twin_components;
    document["component_labels"] = labels;
    document["hklf"] = hklf4 ? 4 : 5;
    put_real(document, "mean_intensity", summary.average_intensity);
    put_real(document, "mean_i_over_sigma", summary.signal_to_noise);
    document["index_range"] = {{"h", {summary.h.low, summary.h.high}},
                               {"k", {summary.k.low, summary.k.high}},
                               {"l", {summary.l.low, summary.l.high}}};
    document["reading"] = reading_json(data.read_end());
    print_json(document);
    return exit_success;
  }
  std::string text;
  text += "File: " + options.file_name + '\n';
  text += "Reflections: " + format_int(data.reflection_count()) + '\n';
  text += "Non-overlapping reflections: " + format_int(summary.non_overlapping) + '\n';
  text += "Overlapping reflections: " + format_int(overlapping) + " (in " +
          format_int(summary.groups) + " groups)\n";
  text += "Twin components: " + format_int(summary.twin_components) + '\n';
  text += "Component labels: " + label_list(labels) + '\n';
  if (hklf4) {
    text += "Form: HKLF 4 (no component numbers: every reflection reads as component 0;\n"
            "      dravelkorn edit FILE --rename 0:1 -o OUT.hkl makes it HKLF 5)\n";
  } else {
    text += "Form: HKLF 5\n";
  }
  text += "I average: " + format_real(summary.average_intensity, 2) + '\n';
  text += "I/sigma average: " + format_real(summary.signal_to_noise, 2) + '\n';
  const auto range_text = [](const Index_range& range) {
    return format_int(range.low) + " to " + format_int(range.high) + '\n';
  };
  text += "h range: " + range_text(summary.h);
  text += "k range: " + range_text(summary.k);
  text += "l range: " + range_text(summary.l);
  text += "Reading: " + reading_account(data.read_end()) + '\n';
  write_standard_output(text);
  return exit_success;
}

}  // namespace

Verb_action define_info_verb(CLI::App& app) {
  auto options = std::make_shared<Info_options>();
  add_input_argument(app, options->file_name, "HKLF 5 or HKLF 4 reflection file");
  add_json_flag(app, options->json);
  add_strict_flag(app, options->strict);
  return [options] { return run_info(*options); };
}
