// The HKLF 5 reader: a main node per spot, and for each run of negative-component lines an
// overlap chain hanging from the line that closes it.
#include "hklf5/hklf5_reader.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "files/input_file.h"
#include "hklf5/hklf5_format.h"
#include "text/line_reader.h"

namespace {

// A line after the end that would have given a reflection: what the reader takes, other than
// the 0 0 0 line.
bool reads_as_reflection_line(std::string_view text) {
  if (text.find_first_not_of(" \t") == std::string_view::npos) return false;
  Hklf5_line line;
  return parse_hklf5_line(text, line) && !(line.h == 0 && line.k == 0 && line.l == 0);
}

// Builder state kept while one file is read. The lines of an open group wait as values; when
// the closing line comes, its node is made first and then the members', so that the nodes lie
// in memory in the order of the standard walk.
class List_builder {
 public:
  explicit List_builder(Read_result& result) : result_(result) {}

  // False when the line ends the reading; result_.end then says why.
  bool add_line(std::string_view text) {
    if (++line_number_ == 1) text = without_byte_order_mark(text);
    Hklf5_line line;
    if (!parse_hklf5_line(text, line)) {
      return stop(is_blank(text) ? Read_end::Reason::blank_line
                                 : Read_end::Reason::unreadable_line);
    }
    if (line.h == 0 && line.k == 0 && line.l == 0) {
      // A blank line reads as 0 0 0 too, but it is no terminator a writer put there.
      if (is_blank(text)) return stop(Read_end::Reason::blank_line);
      result_.end.kind = Read_end::Kind::zero_indices;
      result_.end.line = line_number_;
      return false;
    }
    // Beyond the 32-bit range a value would be infinite: no value of the line can be trusted.
    if (!std::isfinite(line.intensity) || !std::isfinite(line.sigma)) {
      return stop(Read_end::Reason::value_out_of_range);
    }
    if (line.intensity > result_.max_intensity) result_.max_intensity = line.intensity;
    // A member waits in the open group until a non-negative line closes it.
    if (line.component < 0) {
      if (pending_members_.empty()) first_member_line_ = line_number_;
      pending_members_.push_back(line);
      return true;
    }
    // Linked at once, so that the result owns every node made, also if making the next fails.
    Reflection_list* node = node_of(line);
    if (last_main_ == nullptr) {
      result_.head = node;
    } else {
      last_main_->next = node;
      node->prev = last_main_;
    }
    last_main_ = node;
    ++result_.reflection_count;
    Reflection_list* last_member = nullptr;
    for (const Hklf5_line& member_line : pending_members_) {
      Reflection_list* member = node_of(member_line);
      member->group_head = node;
      if (last_member == nullptr) {
        node->next_overlap = member;
      } else {
        last_member->next_overlap = member;
        member->prev_overlap = last_member;
      }
      last_member = member;
      ++result_.reflection_count;
    }
    pending_members_.clear();
    return true;
  }

  // A line longer than any line of reflection data ends the reading as unreadable.
  void add_overlong_line() {
    ++line_number_;
    stop(Read_end::Reason::unreadable_line);
  }

  // A group that the data left open has no closing line: its members are dropped.
  void finish() {
    if (!pending_members_.empty()) {
      result_.end.dropped_group_line = first_member_line_;
      result_.end.dropped_group_lines = static_cast<int64_t>(pending_members_.size());
    }
    pending_members_.clear();
    if (result_.head == nullptr) result_.error = "no reflections";
  }

 private:
  static bool is_blank(std::string_view text) {
    return text.find_first_not_of(" \t") == std::string_view::npos;
  }

  bool stop(Read_end::Reason reason) {
    result_.end.kind = Read_end::Kind::stopped;
    result_.end.reason = reason;
    result_.end.line = line_number_;
    return false;
  }

  static Reflection_list* node_of(const Hklf5_line& line) {
    Reflection_list* node = new_node();
    node->h = node->min_h = line.h;
    node->k = node->min_k = line.k;
    node->l = node->min_l = line.l;
    node->intensity = line.intensity;
    node->sigma = line.sigma;
    node->component = line.component;
    return node;
  }

  Read_result& result_;
  Reflection_list* last_main_ = nullptr;
  std::vector<Hklf5_line> pending_members_;
  int64_t line_number_ = 0;
  int64_t first_member_line_ = 0;
};

}  // namespace

Read_result::Read_result(Read_result&& other) noexcept
    : head(std::exchange(other.head, nullptr)),
      reflection_count(other.reflection_count),
      max_intensity(other.max_intensity),
      error(std::move(other.error)),
      read_failed(other.read_failed),
      end(other.end) {}

Read_result& Read_result::operator=(Read_result&& other) noexcept {
  if (this != &other) {
    free_list(head);
    head = std::exchange(other.head, nullptr);
    reflection_count = other.reflection_count;
    max_intensity = other.max_intensity;
    error = std::move(other.error);
    read_failed = other.read_failed;
    end = other.end;
  }
  return *this;
}

Read_result::~Read_result() { free_list(head); }

Reflection_list* Read_result::release() { return std::exchange(head, nullptr); }

Read_result read_hklf5_text(std::string_view text) {
  Read_result result;
  List_builder builder(result);
  const std::size_t rest = for_each_line(
      text, [&](std::string_view line) { return builder.add_line(strip_carriage_return(line)); });
  if (rest < text.size()) {
    Line_tally tally(reads_as_reflection_line);
    tally.add(text.substr(rest));
    result.end.lines_after = tally.lines();
    result.end.data_lines_after = tally.data_lines();
    result.end.reflection_lines_after = tally.passing_lines();
  }
  builder.finish();
  return result;
}

namespace {

// Reads the lines of an open file into result; a line longer than line_limit stops the
// reading, and at most rest_limit bytes after the line that ended it are counted.
void read_lines(std::FILE* file, Read_result& result, std::size_t line_limit, uint64_t rest_limit) {
  Line_reader reader(file, line_limit);
  List_builder builder(result);
  std::string_view line;
  while (reader.next(line)) {
    // A line cut at the limit is longer than any line of reflection data.
    const bool too_long = line_limit != Line_reader::no_limit && line.size() > line_limit;
    if (too_long) {
      builder.add_overlong_line();
      break;
    }
    if (!builder.add_line(line)) break;
  }
  const bool failed = reader.failed();
  if (!failed && result.end.kind != Read_end::Kind::end_of_file) {
    // The lines after the one that ended the reading are counted, not read; a read error
    // among them changes nothing of what was read.
    Line_tally rest(reads_as_reflection_line);
    result.end.rest_counted = reader.count_rest(rest, rest_limit);
    result.end.lines_after = rest.lines();
    result.end.data_lines_after = rest.data_lines();
    result.end.reflection_lines_after = rest.passing_lines();
  }
  builder.finish();
  if (failed) {
    free_list(result.release());
    result.reflection_count = 0;
    result.error = std::strerror(reader.error());
    result.read_failed = true;
  }
}

}  // namespace

Read_result read_hklf5_file(const std::string& file_name) {
  Read_result result;
  std::FILE* file = open_input_file(file_name, result.error);
  if (file == nullptr) {
    result.read_failed = true;
    return result;
  }
  result = read_hklf5_opened(file, file_state(file));
  std::fclose(file);
  return result;
}

Read_result read_hklf5_opened(std::FILE* file, const File_state& at_open) {
  Read_result result;
  {
    // About a node per written line of the file (32 columns and a line feed): their pages are
    // made ready while the lines are read.
    struct Expected_nodes {
      explicit Expected_nodes(std::size_t count) { expect_nodes(count); }
      ~Expected_nodes() { done_expecting_nodes(); }
    };
    const std::size_t line_bytes = static_cast<std::size_t>(hklf5_layout.component.end()) + 1;
    const Expected_nodes expected(at_open.known && at_open.size > 0
                                      ? static_cast<std::size_t>(at_open.size) / line_bytes
                                      : 0);
    read_lines(file, result, Line_reader::no_limit, static_cast<uint64_t>(-1));
  }
  if (result.read_failed) return result;
  if (const std::string change = file_change(at_open, file_state(file)); !change.empty()) {
    free_list(result.release());
    result.reflection_count = 0;
    result.error = change;
    result.read_failed = true;
  }
  return result;
}

Read_result read_hklf5_stream(std::FILE* stream) {
  Read_result result;
  read_lines(stream, result, stream_line_limit, rest_count_limit);
  return result;
}
