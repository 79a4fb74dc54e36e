// Reads a text file line by line in large blocks. A line is handed out without its line
// feed and without a carriage return before it, so files written on Windows read the same.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

class Line_reader {
 public:
  explicit Line_reader(std::FILE* file) : file_(file) {}

  // The next line, or false at the end of the file or on a read error (see failed()).
  bool next(std::string_view& line);
  bool failed() const { return error_ != 0; }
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
