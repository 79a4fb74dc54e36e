// Block-wise line reading for the reflection and FCF readers.
#include "text/line_reader.h"

#include <cerrno>
#include <cstring>

namespace {
constexpr std::size_t block_size = 1 << 20;
}

bool Line_reader::refill() {
  if (at_end_) return false;
  buffer_.erase(0, start_);
  start_ = 0;
  const std::size_t old_size = buffer_.size();
  buffer_.resize(old_size + block_size);
  errno = 0;
  const std::size_t got = std::fread(buffer_.data() + old_size, 1, block_size, file_);
  buffer_.resize(old_size + got);
  if (got < block_size) {
    at_end_ = true;
    if (std::ferror(file_)) error_ = errno != 0 ? errno : EIO;
  }
  return got > 0;
}

bool Line_reader::skip_cut_line() {
  const std::size_t end = buffer_.find('\n', start_);
  if (end == std::string::npos) {
    start_ = buffer_.size();
    return false;
  }
  start_ = end + 1;
  in_cut_line_ = false;
  return true;
}

bool Line_reader::next(std::string_view& line) {
  for (;;) {
    if (in_cut_line_ && !skip_cut_line()) {
      if (!refill()) return false;
      continue;
    }
    const std::size_t end = buffer_.find('\n', start_);
    if (end == std::string::npos && line_limit_ != no_limit &&
        buffer_.size() - start_ > line_limit_) {
      line = std::string_view(buffer_).substr(start_, line_limit_ + 1);
      start_ += line_limit_ + 1;
      in_cut_line_ = true;
      return true;
    }
    if (end != std::string::npos) {
      line = strip_carriage_return(std::string_view(buffer_).substr(start_, end - start_));
      start_ = end + 1;
      return true;
    }
    if (!refill()) {
      if (error_ != 0) return false;
      if (start_ < buffer_.size()) {  // a last line without a line feed
        line = strip_carriage_return(std::string_view(buffer_).substr(start_));
        start_ = buffer_.size();
        return true;
      }
      return false;
    }
  }
}

void Line_tally::add(std::string_view text) {
  for (const char c : text) {
    if (c == '\n') {
      ++lines_;
      if (line_has_data_) ++data_lines_;
      in_line_ = false;
      line_has_data_ = false;
      continue;
    }
    in_line_ = true;
    if (c != ' ' && c != '\t' && c != '\r') line_has_data_ = true;
  }
}

bool Line_reader::count_rest(Line_tally& tally, uint64_t byte_limit) {
  uint64_t counted = 0;
  for (;;) {
    // The rest of a line handed out cut belongs to that line, not to the lines after it.
    std::size_t from = start_;
    if (in_cut_line_) {
      const std::size_t end = buffer_.find('\n', start_);
      in_cut_line_ = end == std::string::npos;
      from = in_cut_line_ ? buffer_.size() : end + 1;
    }
    const std::string_view rest = std::string_view(buffer_).substr(from);
    const uint64_t size = buffer_.size() - start_;
    if (counted + size > byte_limit) {
      const uint64_t room = byte_limit - counted;
      const uint64_t skipped = from - start_;
      if (room > skipped) tally.add(rest.substr(0, static_cast<std::size_t>(room - skipped)));
      start_ = buffer_.size();
      return false;
    }
    tally.add(rest);
    counted += size;
    start_ = buffer_.size();
    if (!refill()) return true;
  }
}
