// Splitting text into lines: a file read in large blocks, or a text held in memory. A line ends
// at a line feed, a carriage return and line feed (files written on Windows), or a carriage
// return alone (files written on old Macintosh systems, and by some scaling programs); it is
// handed out without them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

// Counts lines given in pieces of any size, with the line ends above: all lines, those holding
// more than blanks (spaces, tabs), and, when given a test, those that pass it (reflection lines,
// say). A last line without a line end counts. A line longer than the test's limit is not
// tested (it fails).
class Line_tally {
 public:
  using Line_test = bool (*)(std::string_view line);
  Line_tally() = default;
  explicit Line_tally(Line_test test, std::size_t longest_tested = 256)
      : test_(test), longest_tested_(longest_tested) {}
  void add(std::string_view text);
  int64_t lines() const { return lines_ + (in_line_ ? 1 : 0); }
  int64_t data_lines() const { return data_lines_ + (in_line_ && line_has_data_ ? 1 : 0); }
  // Lines that pass the test (0 without one).
  int64_t passing_lines() const { return passing_lines_ + (in_line_ && current_passes() ? 1 : 0); }

 private:
  void end_line();
  bool current_passes() const {
    return test_ != nullptr && line_has_data_ && current_.size() <= longest_tested_ &&
           test_(current_);
  }

  int64_t lines_ = 0;
  int64_t data_lines_ = 0;
  int64_t passing_lines_ = 0;
  bool in_line_ = false;
  bool line_has_data_ = false;
  bool after_carriage_return_ = false;
  Line_test test_ = nullptr;
  std::size_t longest_tested_ = 0;
  std::string current_;  // the line so far, up to one byte past longest_tested_, for the test
};

// The file is read in blocks into one buffer that is kept for the whole file and never
// cleared: the lines are handed out from it as they stand, so reading costs one copy of each
// byte and the memory of a block or two, whatever the size of the file.
class Line_reader {
 public:
  // With a line limit, a line longer than that is handed out cut at the limit plus one byte
  // (so the caller sees that it is too long) and its rest is passed over: a stream without
  // line feeds (standard input from /dev/zero) is never gathered into memory whole.
  explicit Line_reader(std::FILE* file, std::size_t line_limit = no_limit)
      : file_(file), line_limit_(line_limit) {}

  static constexpr std::size_t no_limit = static_cast<std::size_t>(-1);

  // The next line, or false at the end of the file or on a read error (see failed()).
  bool next(std::string_view& line);
  bool failed() const { return error_ != 0; }
  // Counts the lines not yet handed out, without keeping them: to the end of the file, or
  // until byte_limit bytes have been counted. False when the limit stopped the count.
  bool count_rest(Line_tally& tally, uint64_t byte_limit = static_cast<uint64_t>(-1));
  int error() const { return error_; }

 private:
  bool refill();
  // Passes over the rest of a line that was handed out cut; false while no line feed came.
  bool skip_cut_line();

  std::string_view held(std::size_t from) const {
    return std::string_view(buffer_.get() + from, size_ - from);
  }
  // Where the next line end (line feed or carriage return) at or after `from` lies, or size_.
  std::size_t line_feed(std::size_t from);
  // Hands out the line from start_ to its end at `end` and moves past the end; false when the
  // end is a carriage return as the last byte read, where a line feed may follow in the next
  // block.
  bool take_line(std::size_t end, std::string_view& line);

  std::FILE* file_;
  std::size_t line_limit_;
  std::unique_ptr<char[]> buffer_;  // not value-initialized: only what was read is looked at
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;   // bytes read and not yet moved out
  std::size_t start_ = 0;  // where the next line begins
  bool at_end_ = false;
  bool in_cut_line_ = false;
  // Where the next carriage return at or after carriage_from_ lies (size_: none), so that a
  // file without one is searched for it once per block.
  std::size_t next_carriage_return_ = 0;
  std::size_t carriage_from_ = static_cast<std::size_t>(-1);
  int error_ = 0;
};

// Drops one carriage return at the end of a line.
inline std::string_view strip_carriage_return(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Calls on_line with each line of text, without its line end, in order; a last line without a
// line end counts, an empty text has no line. When on_line returns a bool, false stops. Gives
// where the text not handed out begins: after the line that stopped, or the end of the text.
template <typename On_line>
std::size_t for_each_line(std::string_view text, On_line on_line) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++start;
    if constexpr (std::is_same_v<decltype(on_line(line)), bool>) {
      if (!on_line(line)) break;
    } else {
      on_line(line);
    }
  }
  return start < text.size() ? start : text.size();
}
