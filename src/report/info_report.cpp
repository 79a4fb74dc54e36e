/*
 * Builds the plain-text summary of a reflection file, one labelled fact per line. The File_form
 * decides most of the wording: its batches() picks batch numbers or twin components, and its asked
 * flag tells whether the user chose that reading, which changes the reason given and the hint on
 * the other one. info_text takes its figures from the summary, the data set and the form, and
 * leaves the wording of form and labels to the helpers above it.
 */
#include "report/info_report.h"

#include "components/component_edit.h"
#include "hklf5/read_end.h"
#include "text/number_forms.h"

namespace {

std::string label_list(const std::vector<uint32_t>& labels) {
  std::string text;
  for (const uint32_t label : labels) {
    if (!text.empty()) text += ' ';
    text += std::to_string(label);
  }
  return text;
}

// Why the data were read in their form, for people and for scripts.
std::string form_reason(const File_form& form) {
  // The user's choice is tested first, because it outranks what the labels would suggest. The two
  // returns after it therefore describe only forms that were not asked for.
  if (form.asked) {
    return std::string("asked for with --hklf ") + (form.batches() ? "4" : "5") +
           "; the file holds no overlap group";
  }
  if (form.batches()) return "the file holds no overlap group: no negative label";
  return "the file holds " + format_int(form.overlap_groups) + " overlap groups: negative labels";
}

// What the labels are, and how to read them otherwise.
std::string labels_text(const File_form& form) {
  std::string text = form.batches() ? "batch numbers, 0 meaning none" : "twin components";
  if (form.asked) {
    text += form.batches() ? " (without --hklf 4 they are twin components)"
                           : " (without --hklf 5 they are batch numbers)";
  } else if (form.batches()) {
    text += " (--hklf 5 reads them as twin components)";
  } else {
    // Reached only when the form was not asked for and is not batches, the case form_reason
    // explains by negative labels; hence no other reading is offered.
    text += " (--hklf 4 cannot apply: batch numbers are never negative)";
  }
  return text;
}

// Labels as runs: 1-15 17 20-22.
std::string label_runs(const std::vector<uint32_t>& labels) {
  std::string text;
  for (std::size_t i = 0; i < labels.size();) {
    // j moves to the last label of the run that starts at i. For 1 2 3 5 it stops at index 2,
    // giving "1-3", then i becomes 3 and "5" stands alone. A run of two is also joined, as "7-8".
    // Labels must come in ascending order for the runs to be found; a repeated label starts a new
    // entry.
    std::size_t j = i;
    while (j + 1 < labels.size() && labels[j + 1] == labels[j] + 1) ++j;
    if (!text.empty()) text += ' ';
    text += std::to_string(labels[i]);
    if (j > i) text += '-' + std::to_string(labels[j]);
    i = j + 1;
  }
  return text;
}

}  // namespace

std::string hklf_form_name(const File_form& form) { return form.batches() ? "HKLF 4" : "HKLF 5"; }

std::string info_text(const std::string& file_name, const Data_set& data, const File_form& form,
                      const Dataset_summary& summary, const std::string& overloads) {
  const std::vector<uint32_t> labels = labels_in_use(data.head());
  const std::vector<uint32_t> batches = form.batch_labels();
  // Taken as the difference, so the two counts printed below add up to the total.
  const int32_t overlapping = data.reflection_count() - summary.non_overlapping;
  std::string text;
  text += "File: " + file_name + '\n';
  text += "Reflections: " + format_int(data.reflection_count()) + '\n';
  text += "Non-overlapping reflections: " + format_int(summary.non_overlapping) + '\n';
  text += "Overlapping reflections: " + format_int(overlapping) + " (in " +
          format_int(summary.groups) + " groups)\n";
  text += "Form: " + hklf_form_name(form) + " (" + form_reason(form) + ")\n";
  text += "Labels: " + labels_text(form) + '\n';
  if (form.batches()) {
    text += "Batches: " + format_int(static_cast<int32_t>(batches.size()));
    // With no batch labels the line ends after the count 0, without an empty pair of brackets.
    text += batches.empty() ? "\n" : " (labels " + label_runs(batches) + ")\n";
    text += "Reflections without a batch number: " + format_int(form.unlabelled) + '\n';
    text += "One twin component (HKLF 5) from it: dravelkorn edit FILE --drop-batches -o OUT\n";
  } else {
    text += "Twin components: " + format_int(summary.twin_components) + '\n';
    text += "Component labels: " + label_list(labels) + '\n';
  }
  text += "I average: " + format_real(summary.average_intensity, 2) + '\n';
  text += "I/sigma average: " + format_real(summary.signal_to_noise, 2) + '\n';
  const auto range_text = [](const Index_range& range) {
    return format_int(range.low) + " to " + format_int(range.high) + '\n';
  };
  text += "h range: " + range_text(summary.h);
  text += "k range: " + range_text(summary.k);
  text += "l range: " + range_text(summary.l);
  if (!overloads.empty()) text += "Overloads: " + overloads + '\n';
  text += "Reading: " + reading_account(data.read_end()) + '\n';
  return text;
}
