// The data set and the files: reading the reflections and deciding their form, the overloads and
// component gaps that reading brings to light, and writing what a verb produces.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iostream>
#include <utility>
#include <vector>

#include "batch/batch.h"
#include "components/component_gaps.h"
#include "files/file_names.h"
#include "files/file_replacement.h"
#include "hklf5/hklf5_reader.h"
#include "report/info_report.h"
#include "report/twin_answers.h"
#include "report/written_file.h"
#include "text/number_text.h"

// The error number may be 0, because a stream can fail without errno being set; EIO then stands
// in, so that the message names an error rather than strerror's text for success.
[[noreturn]] void fail_standard_output(int error_number) {
  fail_file(std::string("standard output: could not be written: ") +
            std::strerror(error_number != 0 ? error_number : EIO));
}

// The two plurals are chosen separately: "overload" follows the count of reflections, "line" the
// length of the list of lines.
std::string overload_text(const Overload_report& report) {
  constexpr std::size_t named = 20;
  std::string text = std::to_string(report.reflections) +
                     (report.reflections == 1 ? " overload" : " overloads") +
                     " (intensity at or above " + general_text(static_cast<double>(report.marker)) +
                     "): line" + (report.lines.size() == 1 ? " " : "s ");
  // At most the first 20 line numbers are written out, which keeps the message short for a file
  // with many overloads.
  for (std::size_t i = 0; i < report.lines.size() && i < named; ++i) {
    text += (i == 0 ? "" : ", ") + std::to_string(report.lines[i]);
  }
  // With 23 lines, 20 are named and the text ends in "and 3 more"; with exactly 20 nothing is
  // added.
  if (report.lines.size() > named) {
    text += " and " + std::to_string(report.lines.size() - named) + " more";
  }
  return text;
}

// Checks the marker, lets the data set find the overloads and take them out unless they are to be
// kept, then warns with the outcome. The report names lines, so the edit verb calls this on the
// list in file order and sorts only afterwards.
Overload_report set_aside_overloads(Data_set& data, const Overload_options& options,
                                    const std::string& file_name, Data_set* taken) {
  // Written as a negated comparison so that NaN, which compares false with everything, is refused
  // along with 0 and negative values; isfinite then excludes infinity.
  if (!(options.marker > 0.0f) || !std::isfinite(options.marker)) {
    fail_usage("--overload: the overload intensity must be a positive number");
  }
  // Counted before the call below, which may shorten the list; the comparison with the overload
  // lines needs the original number.
  const int32_t before = data.reflection_count();
  const Overload_report report = data.set_aside_overloads(options.marker, !options.keep, taken);
  if (report.reflections == 0) return report;
  // Nothing is taken out where every line is an overload's.
  const bool kept = options.keep || std::ssize(report.lines) == before;
  // The option has precedence in the wording. Without it, 5 overload lines among 5 reflections
  // give "every reflection is one", and 2 among 5 give "left out".
  warn(file_name + ": " + overload_text(report) +
       (options.keep ? "; kept (--keep-overloads)"
        : kept       ? "; kept: every reflection is one"
                     : "; left out (--keep-overloads keeps them)"));
  return report;
}

// Reads a file, or standard input for "-", and settles how reading ended before the result becomes
// a data set. Each failure leaves through fail_file, so a caller only ever receives data that were
// read successfully.
Data_set load_reflections(const std::string& file_name, bool strict, List_order order) {
  Read_result result;
  if (file_name == "-") {
    // Line by line, as a file is read: an endless stream ends where a file would.
    result = read_hklf5_stream(stdin);
    if (result.read_failed) {
      fail_file("standard input: could not be read: " + result.error);
    }
  } else {
    result = read_hklf5_file(file_name);
  }
  // A reference into result, so it must not be used after result is moved into the data set below.
  const Read_end& end = result.end;
  const std::string report = read_end_report(end);
  if (!report.empty()) {
    // Only this kind of ending becomes a failure with --strict; data after the usual last line
    // stay a warning either way.
    if (strict) fail_file(file_name + ": " + report + " (--strict)");
    warn(file_name + ": " + report);
  } else if (const std::string after = data_after_end_report(end); !after.empty()) {
    // The usual last line, but data follow it: worth a word, not a failure.
    warn(file_name + ": " + after);
  }
  // Tested after the report on the ending, so that a warning about where reading ended still
  // appears before this failure.
  if (!result.ok()) fail_file(file_name + ": " + result.error);
  Data_set data(std::move(result));
  // With List_order::file the list stays as read, for callers that need line numbers first and
  // sort later themselves.
  if (order == List_order::sorted) data.sort();
  return data;
}

// Only 4 and 5 ask for a form. Any other number, such as the default 0, leaves the optional empty
// and the decision to the data set.
File_form form_of(const Data_set& data, int32_t asked) {
  std::optional<Hklf_form> form;
  if (asked == 4) form = Hklf_form::hklf4;
  if (asked == 5) form = Hklf_form::hklf5;
  File_form decided = data.form(form);
  if (!decided.refusal.empty())
    fail_file("--hklf " + std::to_string(asked) + ": " + decided.refusal);
  return decided;
}

std::string form_name(const File_form& form) { return hklf_form_name(form); }

void refuse_output_over_input(const std::string& output, const std::string& input,
                              std::string_view option) {
  // A "-" on either side is a standard stream, not a file of that name, so there is nothing to
  // compare.
  if (output == "-" || input == "-" || !same_existing_file(output, input)) return;
  fail_usage(std::string(option) + ": '" + output + "' is the input file " + input +
             "; writing there would replace it with another kind of file");
}

void write_standard_output(std::string_view text) {
  // Cleared first, so that a leftover value from an earlier call is not reported as the cause of a
  // failed write.
  errno = 0;
  std::cout << text;
  // Flushed before the test: buffered text may fail only when it is really written, which would
  // otherwise go unnoticed here.
  std::cout.flush();
  if (!std::cout) fail_standard_output(errno);
}

void write_output(const std::string& file_name, const std::string& text) {
  if (file_name == "-") {
    write_standard_output(text);
    return;
  }
  // The text goes into the replacement's buffer and counts as written only once commit succeeds. A
  // replacement that is not ok and a failed commit both reach the one failure below.
  File_replacement file(file_name);
  if (file.ok()) {
    file.buffer() = text;
    if (file.commit()) return;
  }
  fail_file(file_name + ": " + file.error());
}

// Called once the output has been written; it only warns, so the verb still succeeds.
void report_written(const std::string& output, float coefficient, int32_t lines_out_of_columns,
                    int32_t lines_with_component_out_of_column, int32_t lines_with_zero_indices) {
  const std::string name = output == "-" ? "standard output" : output;
  if (const std::string scaling = scaling_warning(coefficient); !scaling.empty()) {
    warn(name + ": " + scaling);
  }
  for (const std::string& warning : written_line_warnings(
           lines_out_of_columns, lines_with_component_out_of_column, lines_with_zero_indices)) {
    warn(name + ": " + warning);
  }
}

// With HKLF 4 the labels are batch numbers, so gaps between them say nothing about components, and
// neither a warning nor a JSON key results.
void warn_component_gaps(const Reflection_list* head, const File_form& form,
                         nlohmann::ordered_json* document) {
  if (form.batches()) return;
  const std::vector<uint32_t> labels = labels_in_use(head);
  const std::vector<uint32_t> missing = missing_component_numbers(labels);
  // An empty list needs its own case, since max_element would return the end iterator, which must
  // not be dereferenced.
  const uint32_t largest = labels.empty() ? 0 : *std::max_element(labels.begin(), labels.end());
  const std::string warning = component_gap_warning(missing, largest);
  if (!warning.empty()) warn(warning);
  // A null document means a text report. Otherwise the list of missing numbers is entered even
  // when empty, the warning only when there is one.
  if (document == nullptr) return;
  (*document)["missing_component_numbers"] = missing;
  if (!warning.empty()) (*document)["component_gap_warning"] = warning;
}
