// Line input, confirmation, pauses, screen clearing and the free-form number reads that
// every dialogue shares.
#include "console/console.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "console/terminal.h"
#include "text/number_reading.h"

namespace {

// get_command brings every answer to this length, so its callers can take the first character even
// of an empty answer.
constexpr std::size_t field_width = 64;

// These characters end a number in both number reads. A tab is not among them, so it stays part of
// the token.
bool is_separator(char c) { return c == ' ' || c == ',' || c == '/'; }

}  // namespace

// Leaves by an exception, so control does not come back to the caller and destructors run on the
// way out.
void stop_program(int status, std::string message) {
  throw Program_stop{status, std::move(message)};
}

// Changes ASCII letters only; other bytes pass through as they are.
std::string to_upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

// Drops the blanks that pad a field; leading and inner blanks stay, and an all-blank field gives
// an empty name.
std::string file_name_of(const std::string& field) {
  const std::size_t end = field.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : field.substr(0, end + 1);
}

Console::Console(std::istream& in, std::ostream& out, std::function<void()> clear_action,
                 std::ostream& err)
    : in_(in), out_(out), clear_action_(std::move(clear_action)), err_(err) {}

Console Console::standard() { return Console(std::cin, std::cout, clear_terminal); }

void Console::line(std::string_view text) { out_ << text << '\n'; }

void Console::empty_line() { out_ << '\n'; }

// The output stream is flushed first, so that lines already written appear ahead of the note when
// both streams share a terminal.
void Console::note(std::string_view text) {
  out_.flush();
  err_ << text << '\n';
  err_.flush();
}

// Flushes first so that the prompt is visible before the read waits. End of input stops the
// program with status 2; dialogues that repeat until a valid answer would otherwise loop forever.
std::string Console::get_line() {
  out_.flush();
  std::string text;
  if (!std::getline(in_, text)) {
    stop_program(2, "dravelkorn: end of standard input; the program stopped.");
  }
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return text;
}

std::string Console::get_command() {
  std::string text = get_line();
  text.resize(field_width, ' ');
  return text;
}

char Console::ask_confirmation() {
  line(" Please confirm Y/[N]:");
  const std::string answer = get_command();
  return to_upper(answer.substr(0, 1))[0];
}

void Console::clear_screen() {
  out_.flush();
  if (clear_action_) clear_action_();
}

void Console::wait_for_key() {
  line(" Press any key.");
  (void)get_command();
}

// The target keeps its value when the answer holds no number, so callers set their default
// beforehand. "123" gives 12, "-12" gives -1, "5," gives 5, and "5x" leaves the target alone.
void Console::read_number_from(std::string_view answer, int32_t& target) {
  // Only the first two characters count, as in a field of two.
  std::string_view text = answer.substr(0, 2);
  std::size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  text.remove_prefix(start);
  std::size_t end = 0;
  if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
  const std::size_t digits_start = end;
  while (end < text.size() && is_digit(text[end])) ++end;
  if (end == digits_start) return;
  if (end < text.size() && !is_separator(text[end])) return;
  if (const auto value = parse_integer(text.substr(0, end))) target = *value;
}

void Console::read_number(int32_t& target) { read_number_from(get_command(), target); }

// Reads on over as many lines as it takes to pass n elements; a slash ends the list early, and
// anything after the last element is ignored.
void Console::read_integer_list(int32_t* values, int n) {
  // Elements that a slash or an empty value leaves unset are 0, whatever they held before.
  std::fill(values, values + n, 0);
  int index = 0;
  // Tells a separating comma from an empty value: in "1,,3" the first comma closes the 1, the
  // second skips an element, giving 1 0 3. It carries over to the next line.
  bool after_value = false;  // a value was read and its separator is still to come
  std::string text = get_line();
  std::size_t pos = 0;
  while (index < n) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    if (pos >= text.size()) {
      text = get_line();
      pos = 0;
      continue;
    }
    const char c = text[pos];
    if (c == '/') return;
    if (c == ',') {
      if (!after_value) ++index;  // an empty value leaves its element as it is
      after_value = false;
      ++pos;
      continue;
    }
    std::size_t end = pos;
    while (end < text.size() && !is_separator(text[end])) ++end;
    const std::string_view token = std::string_view(text).substr(pos, end - pos);
    pos = end;
    // r*v stands for r copies of v; r* for r empty values.
    int32_t repeat = 1;
    std::string_view value_text = token;
    const std::size_t star = token.find('*');
    bool ok = true;
    if (star != std::string_view::npos) {
      const std::string_view count = token.substr(0, star);
      const auto count_value = parse_integer(count);
      // The count must be unsigned and above 0: "0*5" and "+2*1" are refused.
      ok = !count.empty() && count[0] != '+' && count[0] != '-' && count_value && *count_value > 0;
      if (ok) repeat = *count_value;
      value_text = token.substr(star + 1);
    }
    int32_t value = 0;
    const bool has_value = !value_text.empty();
    if (ok && has_value) {
      const auto parsed = parse_integer(value_text);
      ok = parsed.has_value();
      if (ok) value = *parsed;
    }
    // One bad token discards the whole list, including elements from earlier lines, and the rest
    // of its line.
    if (!ok) {
      line(" Invalid input. Type nine integers:");
      std::fill(values, values + n, 0);
      index = 0;
      after_value = false;
      text = get_line();
      pos = 0;
      continue;
    }
    // The bound on index keeps a large count inside the array: 20*1 with n = 9 sets nine elements.
    for (int32_t r = 0; r < repeat && index < n; ++r) {
      if (has_value) values[index] = value;
      ++index;
    }
    after_value = true;
  }
}
