// Splitting text into lines: a file read in large blocks, or a text held in memory. A file's
// line is handed out without its line feed and without a carriage return before it, so files
// written on Windows read the same.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

// Counts lines given in pieces of any size: all lines, and those holding more than blanks
// (spaces, tabs, a carriage return). A last line without a line feed counts.
class Line_tally {
 public:
  void add(std::string_view text);
  int64_t lines() const { return lines_ + (in_line_ ? 1 : 0); }
  int64_t data_lines() const { return data_lines_ + (in_line_ && line_has_data_ ? 1 : 0); }

 private:
  int64_t lines_ = 0;
  int64_t data_lines_ = 0;
  bool in_line_ = false;
  bool line_has_data_ = false;
};

class Line_reader {
 public:
  explicit Line_reader(std::FILE* file) : file_(file) {}

  // The next line, or false at the end of the file or on a read error (see failed()).
  bool next(std::string_view& line);
  bool failed() const { return error_ != 0; }
  // Counts the lines not yet handed out, to the end of the file, without keeping them.
  void count_rest(Line_tally& tally);
  int error() const { return error_; }

 private:
  bool refill();

  std::FILE* file_;
  std::string buffer_;
  std::size_t start_ = 0;
  bool at_end_ = false;
  int error_ = 0;
};

// Drops one carriage return at the end of a line.
inline std::string_view strip_carriage_return(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Calls on_line with each line of text, without its line feed, in order; a last line without a
// line feed counts, an empty text has no line. When on_line returns a bool, false stops. Gives
// where the text not handed out begins: after the line that stopped, or the end of the text.
template <typename On_line>
std::size_t for_each_line(std::string_view text, On_line on_line) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if constexpr (std::is_same_v<decltype(on_line(line)), bool>) {
      if (!on_line(line)) break;
    } else {
      on_line(line);
    }
  }
  return start < text.size() ? start : text.size();
}
