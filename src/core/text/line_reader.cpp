// Block-wise line reading for the reflection and FCF readers.
#include "text/line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {
constexpr std::size_t block_size = 1 << 20;
constexpr std::size_t block_margin = 1 << 16;
}  // namespace

std::size_t Line_reader::line_feed(std::size_t from) {
  if (from >= size_) return size_;
  const auto position = [this, from](char c) {
    const void* found = std::memchr(buffer_.get() + from, c, size_ - from);
    return found == nullptr
               ? size_
               : static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.get());
  };
  // The cached position answers for any from between carriage_from_ and next_carriage_return_;
  // past that carriage return, or after a refill, the search runs again.
  if (carriage_from_ > from || next_carriage_return_ < from) {
    next_carriage_return_ = position('\r');
    carriage_from_ = from;
  }
  const std::size_t feed = next_carriage_return_ == from ? size_ : position('\n');
  return std::min(feed, next_carriage_return_);
}

bool Line_reader::take_line(std::size_t end, std::string_view& line) {
  std::size_t next = end + 1;
  if (buffer_[end] == '\r') {
    // start_ stays put, so after a refill the same line is found again with the byte after its
    // carriage return in view; otherwise a line feed opening the next block would count as an
    // empty line.
    if (next == size_ && !at_end_) return false;
    if (next < size_ && buffer_[next] == '\n') ++next;
  }
  // The view points into buffer_, which a later refill shifts or replaces, so it holds only until
  // the next call that reads.
  line = held(start_).substr(0, end - start_);
  start_ = next;
  return true;
}

bool Line_reader::refill() {
  if (at_end_) return false;
  // The unfinished line moves to the front; the buffer grows only for a line longer than it.
  const std::size_t kept = size_ - start_;
  if (kept > 0 && start_ > 0) std::memmove(buffer_.get(), buffer_.get() + start_, kept);
  size_ = kept;
  start_ = 0;
  // The bytes have moved, so the cached offset is stale; the largest value lies above any from and
  // forces a new search.
  carriage_from_ = static_cast<std::size_t>(-1);
  // The first buffer has 1114112 bytes, so up to 65536 kept bytes still leave room for a block;
  // with 70000 kept it grows to 2 * (70000 + 1048576) = 2237152.
  if (capacity_ - size_ < block_size) {
    // A block and room for the unfinished line of the one before it, as a rule.
    const std::size_t capacity =
        capacity_ == 0 ? block_size + block_margin : 2 * (size_ + block_size);
    std::unique_ptr<char[]> larger(new char[capacity]);
    if (size_ > 0) std::memcpy(larger.get(), buffer_.get(), size_);
    buffer_ = std::move(larger);
    capacity_ = capacity;
  }
  errno = 0;
  const std::size_t got = std::fread(buffer_.get() + size_, 1, block_size, file_);
  size_ += got;
  if (got < block_size) {
    at_end_ = true;
    // EIO stands in where errno was left at 0, since failed() recognizes an error by a nonzero
    // error_.
    if (std::ferror(file_)) error_ = errno != 0 ? errno : EIO;
  }
  return got > 0;
}

bool Line_reader::skip_cut_line() {
  const std::size_t end = line_feed(start_);
  std::string_view passed;
  if (end == size_ || !take_line(end, passed)) {
    // A carriage return as the last byte is kept to be paired with a line feed after the refill;
    // otherwise everything is dropped, so the passed-over line takes no room.
    start_ = end == size_ ? size_ : end;
    return false;
  }
  in_cut_line_ = false;
  return true;
}

bool Line_reader::next(std::string_view& line) {
  for (;;) {
    if (in_cut_line_ && !skip_cut_line()) {
      if (!refill()) return false;
      continue;
    }
    const std::size_t end = line_feed(start_);
    // Only a line whose end is not yet in the buffer is cut; one whose end is in view goes out
    // whole, even beyond the limit.
    if (end == size_ && line_limit_ != no_limit && size_ - start_ > line_limit_) {
      line = held(start_).substr(0, line_limit_ + 1);
      start_ += line_limit_ + 1;
      in_cut_line_ = true;
      return true;
    }
    if (end != size_ && take_line(end, line)) return true;
    if (!refill()) {
      // After a read error the unfinished line is withheld, as its text may be incomplete.
      if (error_ != 0) return false;
      if (start_ < size_) {  // a last line without a line end, or one ended by a last CR
        const std::size_t last = line_feed(start_);
        if (last != size_ && take_line(last, line)) return true;
        line = held(start_);
        start_ = size_;
        return true;
      }
      return false;
    }
  }
}

void Line_tally::end_line() {
  ++lines_;
  if (line_has_data_) ++data_lines_;
  // The test reads line_has_data_ and current_, so it must run before they are reset.
  if (current_passes()) ++passing_lines_;
  in_line_ = false;
  line_has_data_ = false;
  current_.clear();
}

void Line_tally::add(std::string_view text) {
  for (const char c : text) {
    // The flag is a member, so a CR LF split between two pieces still ends one line.
    const bool after_carriage_return = after_carriage_return_;
    after_carriage_return_ = c == '\r';
    if (c == '\n' && after_carriage_return) continue;  // CR LF: the CR ended the line
    if (c == '\n' || c == '\r') {
      end_line();
      continue;
    }
    in_line_ = true;
    if (c != ' ' && c != '\t') line_has_data_ = true;
    // With a limit of 256 at most 257 bytes are kept, enough for current_passes() to see that the
    // line is too long.
    if (test_ != nullptr && current_.size() <= longest_tested_) current_.push_back(c);
  }
}

bool Line_reader::count_rest(Line_tally& tally, uint64_t byte_limit) {
  uint64_t counted = 0;
  for (;;) {
    // The rest of a line handed out cut belongs to that line, not to the lines after it.
    std::size_t from = start_;
    if (in_cut_line_) {
      const std::size_t end = line_feed(start_);
      in_cut_line_ = end == size_;
      from = in_cut_line_ ? size_ : end + 1;
    }
    const std::string_view rest = held(from);
    const uint64_t size = size_ - start_;
    if (counted + size > byte_limit) {
      const uint64_t room = byte_limit - counted;
      // Passed-over bytes use up the limit too: with room for 20 bytes and 5 skipped, 15 are
      // tallied.
      const uint64_t skipped = from - start_;
      if (room > skipped) tally.add(rest.substr(0, static_cast<std::size_t>(room - skipped)));
      start_ = size_;
      return false;
    }
    tally.add(rest);
    counted += size;
    start_ = size_;
    // A read error also ends the count with true; failed() tells it from the end of the file.
    if (!refill()) return true;
  }
}
