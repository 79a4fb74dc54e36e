// The words for the ways in which reading a reflection file can end, and which of them cost
// data.
#include "hklf5/read_end.h"

namespace {

// Only a count of exactly 1 takes the singular, so 0 gives "0 lines".
std::string count_of_lines(int64_t count) {
  return std::to_string(count) + (count == 1 ? " line" : " lines");
}

// A stream is counted only so far past the line that ended the reading (see rest_counted).
constexpr const char* rest_not_counted = "more than 64 MiB after it";

// Stopped early at a line, where that costs data: a blank line only when more than blank
// lines follow (or the rest was not counted).
bool stop_loses_data(const Read_end& end) {
  // A blank line followed by 3 blank lines costs nothing, as data_lines_after is 0. With
  // rest_counted false that 0 covers only the part read, so the stop counts as a loss.
  return end.kind == Read_end::Kind::stopped && (end.reason != Read_end::Reason::blank_line ||
                                                 end.data_lines_after > 0 || !end.rest_counted);
}

}  // namespace

const char* read_stop_reason_text(Read_end::Reason reason) {
  switch (reason) {
    case Read_end::Reason::blank_line:
      return "blank line";
    case Read_end::Reason::unreadable_line:
      return "unreadable line";
    case Read_end::Reason::value_out_of_range:
      return "value out of range";
    case Read_end::Reason::none:
      // Leaves the switch for the empty string below, so the result is never null and can be
      // appended to a std::string.
      break;
  }
  return "";
}

const char* read_end_kind_name(Read_end::Kind kind) {
  switch (kind) {
    case Read_end::Kind::zero_indices:
      return "zero_indices";
    case Read_end::Kind::stopped:
      return "stopped";
    case Read_end::Kind::end_of_file:
      break;
  }
  return "end_of_file";
}

bool read_end_loses_data(const Read_end& end) {
  // A dropped group counts whatever the kind, so reading that reached the end of the file can
  // still have lost data.
  return end.dropped_group_lines > 0 || stop_loses_data(end);
}

std::string read_end_report(const Read_end& end) {
  // Past this test at least one of the two parts below applies, so the closing point never stands
  // alone.
  if (!read_end_loses_data(end)) return {};
  std::string text;
  if (stop_loses_data(end)) {
    text = "reading stopped at line " + std::to_string(end.line) + " (" +
           read_stop_reason_text(end.reason) + "); " +
           (end.rest_counted ? count_of_lines(end.lines_after) + " after it " +
                                   (end.lines_after == 1 ? "was" : "were")
                             : std::string(rest_not_counted) + " were") +
           " not read";
  }
  // Both parts apply when reading stops inside an open group; the semicolon is added only then.
  if (end.dropped_group_lines > 0) {
    if (!text.empty()) text += "; ";
    text += "the overlap group from line " + std::to_string(end.dropped_group_line) +
            " has no closing line: its " + count_of_lines(end.dropped_group_lines) + " " +
            (end.dropped_group_lines == 1 ? "was" : "were") + " dropped";
  }
  return text + ".";
}

std::string data_after_end_report(const Read_end& end) {
  // The test is on reflection lines, not on data_lines_after: 5 lines of notes after the 0 0 0
  // line give an empty report.
  if (end.kind != Read_end::Kind::zero_indices || end.reflection_lines_after == 0) return {};
  return "reading ended at line " + std::to_string(end.line) + " (h = k = l = 0); " +
         (end.rest_counted
              ? std::to_string(end.reflection_lines_after) + " lines with data after it"
              : std::string(rest_not_counted)) +
         " were not read.";
}

std::string reading_account(const Read_end& end) {
  // The verb brings its own leading space, so an empty one leaves no gap. Partial counts are left
  // out of the text, since they would understate what follows.
  const auto after = [&end](const char* verb) {
    if (!end.rest_counted) return std::string(rest_not_counted) + verb;
    return count_of_lines(end.lines_after) + " after it" + verb + " (" +
           std::to_string(end.data_lines_after) + " with data)";
  };
  std::string text;
  switch (end.kind) {
    case Read_end::Kind::end_of_file:
      text = "to the end of the file";
      break;
    case Read_end::Kind::zero_indices:
      text = "ended at line " + std::to_string(end.line) + " (h = k = l = 0), " + after("");
      break;
    case Read_end::Kind::stopped:
      text = "stopped at line " + std::to_string(end.line) + " (" +
             read_stop_reason_text(end.reason) + "), " + after(" not read");
      break;
  }
  if (end.dropped_group_lines > 0) {
    text += "; the overlap group from line " + std::to_string(end.dropped_group_line) +
            " had no closing line: " + count_of_lines(end.dropped_group_lines) + " dropped";
  }
  return text;
}
