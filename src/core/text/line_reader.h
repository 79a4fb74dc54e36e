// Reads a text file line by line in large blocks. A line is handed out without its line
// feed and without a carriage return before it, so files written on Windows read the same.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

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
