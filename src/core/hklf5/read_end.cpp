// The words for the ways in which reading an HKLF 5 file can end early.
#include "hklf5/read_end.h"

namespace {

std::string count_of_lines(int64_t count) {
  return std::to_string(count) + (count == 1 ? " line" : " lines");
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
      break;
  }
  return "";
}

bool read_end_loses_data(const Read_end& end) {
  if (end.dropped_group_lines > 0) return true;
  if (end.kind != Read_end::Kind::stopped) return false;
  return end.reason != Read_end::Reason::blank_line || end.data_lines_after > 0 ||
         !end.rest_counted;
}

std::string lines_after_text(const Read_end& end) {
  if (!end.rest_counted) return "more than 64 MiB after it were not read";
  return count_of_lines(end.lines_after) + " after it " + (end.lines_after == 1 ? "was" : "were") +
         " not read";
}

std::string read_end_report(const Read_end& end) {
  if (!read_end_loses_data(end)) return {};
  std::string text;
  const bool stopped_with_loss = end.kind == Read_end::Kind::stopped &&
                                 (end.reason != Read_end::Reason::blank_line ||
                                  end.data_lines_after > 0 || !end.rest_counted);
  if (stopped_with_loss) {
    text = "reading stopped at line " + std::to_string(end.line) + " (" +
           read_stop_reason_text(end.reason) + "); " + lines_after_text(end);
  }
  if (end.dropped_group_lines > 0) {
    if (!text.empty()) text += "; ";
    text += "the overlap group from line " + std::to_string(end.dropped_group_line) +
            " has no closing line: its " + count_of_lines(end.dropped_group_lines) + " " +
            (end.dropped_group_lines == 1 ? "was" : "were") + " dropped";
  }
  return text + ".";
}
