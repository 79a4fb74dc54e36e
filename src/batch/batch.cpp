// The verb table and what the verbs share: dispatch, the common options, the command-line
// values (point group, matrix, pairs), loading the data set, writing files and JSON.
#include "batch/batch.h"
#include "report/info_report.h"

#include "components/component_gaps.h"
#include "report/twin_answers.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <utility>
#include <vector>

#include "files/file_names.h"
#include "files/file_replacement.h"
#include "hklf5/hklf5_reader.h"
#include "report/written_file.h"
#include "symmetry/point_group_table.h"
#include "text/number_reading.h"
#include "text/number_text.h"
#include "text/utf8.h"

namespace {

struct Verb {
  const char* name;
  const char* summary;
  Verb_action (*define)(CLI::App& app);
};

const Verb verbs[] = {
#define DRAVELKORN_VERB(name, summary) {#name, summary, define_##name##_verb},
#include "batch/verb_list.h"
#undef DRAVELKORN_VERB
};

const Verb* find_verb(std::string_view word) {
  for (const Verb& verb : verbs) {
    if (word == verb.name) return &verb;
  }
  return nullptr;
}

const char* current_verb = "";

// CLI11's messages name the verb as "dravelkorn VERB"; the program's prefix comes first.
int report(int status, const std::string& message) {
  std::cout.flush();
  std::cerr << "dravelkorn: " << message << '\n';
  return status;
}

}  // namespace

[[noreturn]] void fail_standard_output(int error_number) {
  fail_file(std::string("standard output: could not be written: ") +
            std::strerror(error_number != 0 ? error_number : EIO));
}

void fail_usage(std::string message) { throw Batch_error{exit_usage, std::move(message)}; }
void fail_file(std::string message) { throw Batch_error{exit_file, std::move(message)}; }

void warn(const std::string& message) {
  std::cout.flush();
  std::cerr << "dravelkorn: " << current_verb << ": " << message << '\n';
}

bool is_verb_name(std::string_view word) { return find_verb(word) != nullptr; }

namespace {

// Edits (a letter inserted, left out, changed, or two neighbours swapped) that turn a into b.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::string verb_near(std::string_view word) {
  if (word.empty() || word.size() > 16) return {};
  std::string lower;
  for (const char c : word) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && !(c >= '0' && c <= '9')) return {};
    lower += letter && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (!(lower[0] >= 'a' && lower[0] <= 'z')) return {};
  // One edit in a short word, two from five letters on.
  const std::size_t allowed = lower.size() >= 5 ? 2 : 1;
  std::string best;
  std::size_t best_distance = allowed + 1;
  for (const Verb& verb : verbs) {
    const std::size_t distance = edit_distance(lower, verb.name);
    if (distance < best_distance) {
      best = verb.name;
      best_distance = distance;
    }
  }
  return best;
}

std::string verb_help_lines() {
  std::string text;
  for (const Verb& verb : verbs) {
    std::string name = verb.name;
    name.resize(9, ' ');
    text += "  " + name + verb.summary + '\n';
  }
  return text;
}

namespace {

// The verb's long option names, --help included.
std::vector<std::string> long_option_names(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
  }
  return names;
}

// The option a word names: --NAME or --NAME=VALUE.
const CLI::Option* option_named(const CLI::App& app, std::string_view word) {
  if (word.substr(0, 2) != "--") return nullptr;
  const std::string name(word.substr(
      2, word.find('=') == std::string_view::npos ? std::string_view::npos : word.find('=') - 2));
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& long_name : option->get_lnames()) {
      if (long_name == name) return option;
    }
  }
  return nullptr;
}

// Every value-taking option (and the file argument) refuses an empty value and a value that
// names an option of the verb: `-o --merge` would otherwise write a file named --merge and
// merge nothing. A file of such a name is given as ./--merge.
void guard_option_values(CLI::App& app) {
  const std::vector<std::string> names = long_option_names(app);
  for (CLI::Option* option : app.get_options()) {
    if (option->get_items_expected_max() == 0) continue;  // a flag
    option->check(CLI::Validator(
        [names](std::string& value) -> std::string {
          if (value.empty()) return "an empty value";
          if (value.substr(0, 2) != "--") return {};
          const std::string name = value.substr(0, value.find('='));
          for (const std::string& known : names) {
            if (known == name) {
              return "'" + value + "' names an option, not a value (give ./" + value +
                     " for a file of that name)";
            }
          }
          return {};
        },
        ""));
  }
}

// A flag takes no value: --merge=false must not merge, nor be read as anything but an error.
void refuse_flag_values(const CLI::App& app, int argc, char** argv) {
  for (int i = 2; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--") break;
    if (word.find('=') == std::string_view::npos) continue;
    const CLI::Option* option = option_named(app, word);
    if (option != nullptr && option->get_items_expected_max() == 0) {
      fail_usage(std::string(word.substr(0, word.find('='))) + " is a flag and takes no value: '" +
                 std::string(word) + "'");
    }
  }
}

}  // namespace

int run_verb(int argc, char** argv) {
  const Verb& verb = *find_verb(argv[1]);
  current_verb = verb.name;
  CLI::App app{verb.summary, std::string("dravelkorn ") + verb.name};
  app.set_help_flag("-h,--help", "print this help and exit");
  // Options are -x and --name on every system: a file name that starts with a slash is a file
  // name, never a Windows-style /option.
  app.allow_windows_style_options(false);
  app.get_formatter()->column_width(28);
  try {
    const Verb_action action = verb.define(app);
    guard_option_values(app);
    refuse_flag_values(app, argc, argv);
    try {
      app.parse(argc - 1, argv + 1);
    } catch (const CLI::Success&) {
      write_standard_output(app.help());
      return exit_success;
    } catch (const CLI::ParseError& error) {
      return report(exit_usage, std::string(verb.name) + ": " + error.what() + " (see dravelkorn " +
                                    verb.name + " --help)");
    }
    const int status = action();
    // What is still buffered goes out now; a full disk or a closed pipe is a failure.
    errno = 0;
    std::cout.flush();
    if (!std::cout) fail_standard_output(errno);
    return status;
  } catch (const Batch_error& error) {
    return report(error.status, std::string(verb.name) + ": " + error.message);
  }
}

CLI::Option* add_input_argument(CLI::App& app, std::string& file_name, const std::string& what) {
  return app.add_option("FILE", file_name, what + " (- reads standard input)")->required();
}

CLI::Option* add_point_group_option(CLI::App& app, std::string& text) {
  return app.add_option("-p,--point-group", text,
                        "point group by symbol (2/m, -3m1, m-3m) or number 1-37");
}

Cell_options add_cell_options(CLI::App& app, std::vector<double>& cell, std::string& ins_file) {
  CLI::Option* by_numbers =
      app.add_option("--cell", cell, "unit cell: a b c alpha beta gamma")->expected(6);
  CLI::Option* by_file = app.add_option(
      "--ins", ins_file, "file with a CELL line (.ins, .res, .p4p) or CIF _cell_ items");
  by_numbers->excludes(by_file);
  by_file->excludes(by_numbers);
  return {by_numbers, by_file};
}

CLI::Option* add_output_option(CLI::App& app, std::string& file_name) {
  return app.add_option("-o,--output", file_name, "file to write (- for standard output)");
}

CLI::Option* add_json_flag(CLI::App& app, bool& json) {
  return app.add_flag("--json", json, "print one JSON object instead of text");
}

CLI::Option* add_strict_flag(CLI::App& app, bool& strict) {
  return app.add_flag("--strict", strict, "fail when reading stopped before the end of the data");
}

CLI::Option* add_hklf_option(CLI::App& app, int32_t& form) {
  return app
      .add_option("--hklf", form,
                  "4 or 5: read the labels as batch numbers (4) or twin components (5); by "
                  "default a file with overlap groups is HKLF 5, one without is HKLF 4")
      ->check(CLI::IsMember({4, 5}));
}

CLI::Option* add_reflection_file_argument(CLI::App& app, std::string& file_name) {
  return add_input_argument(app, file_name, "HKLF 5 or HKLF 4 reflection file");
}

void add_report_flags(CLI::App& app, bool& json, bool& strict, int32_t& form) {
  add_json_flag(app, json);
  add_strict_flag(app, strict);
  add_hklf_option(app, form);
}

int32_t parse_point_group(std::string_view text) {
  // A symbol comes first: 2, 3, 4, 6 and 23 are point groups as well as list numbers, and a
  // crystallographer who writes -p 2 means the monoclinic group. Every group has a symbol.
  if (const std::optional<int32_t> index = point_group_of_symbol(text)) return *index;
  int32_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error == std::errc() && end == text.data() + text.size() && number >= 1 &&
      number <= point_group_count) {
    return number;
  }
  fail_usage("--point-group: unknown point group '" + std::string(text) +
             "' (a symbol such as 2/m, -3m1, m-3m, or a number 1-37)");
}

int32_t parse_integer(std::string_view text, std::string_view what) {
  const std::optional<int32_t> value = ::parse_integer(text);
  if (!value) {
    fail_usage(std::string(what) + ": '" + std::string(text) + "' is not a whole number");
  }
  return *value;
}

Index_matrix parse_matrix(std::string_view text, std::string_view what) {
  Index_matrix matrix{};
  std::size_t count = 0;
  std::size_t position = 0;
  for (;;) {
    position = text.find_first_not_of(" ,\t", position);
    if (position == std::string_view::npos) break;
    std::size_t end = text.find_first_of(" ,\t", position);
    if (end == std::string_view::npos) end = text.size();
    if (count == matrix.size()) break;
    matrix[count++] = parse_integer(text.substr(position, end - position), what);
    position = end;
  }
  if (count != matrix.size() || position != std::string_view::npos) {
    fail_usage(std::string(what) + ": '" + std::string(text) +
               "' is not a matrix of nine integers (m1 ... m9, row by row)");
  }
  return matrix;
}

void to_json(nlohmann::ordered_json& json, const Miller_indices& indices) {
  json = {indices.h, indices.k, indices.l};
}

void to_json(nlohmann::ordered_json& json, const Index_matrix& matrix) { json = matrix.elements; }

std::pair<std::string, std::string> split_pair(std::string_view text, std::string_view what) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    fail_usage(std::string(what) + ": '" + std::string(text) + "' has no ':'");
  }
  return {std::string(text.substr(0, colon)), std::string(text.substr(colon + 1))};
}

void add_overload_options(CLI::App& app, Overload_options& options) {
  app.add_option("--overload", options.marker,
                 "intensity at or above which a line is an overload (default 999999): counted, "
                 "named and left out");
  app.add_flag("--keep-overloads", options.keep, "keep the overloads in every figure");
}

std::string overload_text(const Overload_report& report) {
  constexpr std::size_t named = 20;
  std::string text = std::to_string(report.reflections) +
                     (report.reflections == 1 ? " overload" : " overloads") +
                     " (intensity at or above " + general_text(static_cast<double>(report.marker)) +
                     "): line" + (report.lines.size() == 1 ? " " : "s ");
  for (std::size_t i = 0; i < report.lines.size() && i < named; ++i) {
    text += (i == 0 ? "" : ", ") + std::to_string(report.lines[i]);
  }
  if (report.lines.size() > named) {
    text += " and " + std::to_string(report.lines.size() - named) + " more";
  }
  return text;
}

nlohmann::ordered_json overload_json(const Overload_report& report, bool kept) {
  nlohmann::ordered_json object;
  object["marker"] = report.marker;
  object["reflections"] = report.reflections;
  object["lines"] = report.lines;
  object["kept"] = kept;
  return object;
}

Overload_report set_aside_overloads(Data_set& data, const Overload_options& options,
                                    const std::string& file_name, Data_set* taken) {
  if (!(options.marker > 0.0f) || !std::isfinite(options.marker)) {
    fail_usage("--overload: the overload intensity must be a positive number");
  }
  const int32_t before = data.reflection_count();
  const Overload_report report = data.set_aside_overloads(options.marker, !options.keep, taken);
  if (report.reflections == 0) return report;
  const bool kept = options.keep || report.reflections == before;
  warn(file_name + ": " + overload_text(report) +
       (options.keep ? "; kept (--keep-overloads)"
        : kept       ? "; kept: every reflection is one"
                     : "; left out (--keep-overloads keeps them)"));
  return report;
}

Data_set load_reflections(const std::string& file_name, bool strict, List_order order) {
  Read_result result;
  if (file_name == "-") {
    // Line by line, as a file is read: an endless stream ends where a file would.
    result = read_hklf5_stream(stdin);
    if (result.read_failed) {
      fail_file("standard input: could not be read: " + result.error);
    }
  } else {
    result = read_hklf5_file(file_name);
  }
  const Read_end& end = result.end;
  const std::string report = read_end_report(end);
  if (!report.empty()) {
    if (strict) fail_file(file_name + ": " + report + " (--strict)");
    warn(file_name + ": " + report);
  } else if (const std::string after = data_after_end_report(end); !after.empty()) {
    // The usual last line, but data follow it: worth a word, not a failure.
    warn(file_name + ": " + after);
  }
  if (!result.ok()) fail_file(file_name + ": " + result.error);
  Data_set data(std::move(result));
  if (order == List_order::sorted) data.sort();
  return data;
}

File_form form_of(const Data_set& data, int32_t asked) {
  std::optional<Hklf_form> form;
  if (asked == 4) form = Hklf_form::hklf4;
  if (asked == 5) form = Hklf_form::hklf5;
  File_form decided = data.form(form);
  if (!decided.refusal.empty())
    fail_file("--hklf " + std::to_string(asked) + ": " + decided.refusal);
  return decided;
}

std::string form_name(const File_form& form) { return hklf_form_name(form); }

void refuse_output_over_input(const std::string& output, const std::string& input,
                              std::string_view option) {
  if (output == "-" || input == "-" || !same_existing_file(output, input)) return;
  fail_usage(std::string(option) + ": '" + output + "' is the input file " + input +
             "; writing there would replace it with another kind of file");
}

void write_standard_output(std::string_view text) {
  errno = 0;
  std::cout << text;
  std::cout.flush();
  if (!std::cout) fail_standard_output(errno);
}

void write_output(const std::string& file_name, const std::string& text) {
  if (file_name == "-") {
    write_standard_output(text);
    return;
  }
  File_replacement file(file_name);
  if (file.ok()) {
    file.buffer() = text;
    if (file.commit()) return;
  }
  fail_file(file_name + ": " + file.error());
}

void report_written(const std::string& output, float coefficient, int32_t lines_out_of_columns,
                    int32_t lines_with_component_out_of_column, int32_t lines_with_zero_indices) {
  const std::string name = output == "-" ? "standard output" : output;
  if (const std::string scaling = scaling_warning(coefficient); !scaling.empty()) {
    warn(name + ": " + scaling);
  }
  for (const std::string& warning : written_line_warnings(
           lines_out_of_columns, lines_with_component_out_of_column, lines_with_zero_indices)) {
    warn(name + ": " + warning);
  }
}

nlohmann::ordered_json json_document(std::string_view verb) {
  nlohmann::ordered_json document;
  document["format"] = json_format_version;
  document["command"] = std::string(verb);
  return document;
}

void put_undefined(nlohmann::ordered_json& object, std::initializer_list<std::string> keys,
                   const std::string& reason) {
  for (const std::string& key : keys) object[key] = nullptr;
  for (const std::string& key : keys) object["undefined"][key] = reason;
}

void put_real(nlohmann::ordered_json& object, const std::string& key, float value) {
  if (std::isnan(value)) {
    put_undefined(object, {key}, "NaN: 0/0 or another undefined operation (the screen shows NaN)");
    return;
  }
  if (std::isinf(value)) {
    put_undefined(object, {key},
                  value > 0 ? "+Inf: a division by zero (the screen shows Inf)"
                            : "-Inf: a division by zero (the screen shows -Inf)");
    return;
  }
  // The shortest decimal that reads back as this float; as a double it prints the same way.
  // Scientific form: the plain form writes a large integral float with all its exact digits
  // (123456792 for the float nearest 123456789), not the shortest ones (1.2345679e+08).
  char buffer[32];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  object[key] = std::strtod(std::string(buffer, result.ptr).c_str(), nullptr);
}

void warn_component_gaps(const Reflection_list* head, const File_form& form,
                         nlohmann::ordered_json* document) {
  if (form.batches()) return;
  const std::vector<uint32_t> labels = labels_in_use(head);
  const std::vector<uint32_t> missing = missing_component_numbers(labels);
  const uint32_t largest = labels.empty() ? 0 : *std::max_element(labels.begin(), labels.end());
  const std::string warning = component_gap_warning(missing, largest);
  if (!warning.empty()) warn(warning);
  if (document == nullptr) return;
  (*document)["missing_component_numbers"] = missing;
  if (!warning.empty()) (*document)["component_gap_warning"] = warning;
}

void put_form(nlohmann::ordered_json& document, const File_form& form) {
  document["form"] = form_name(form);
  document["labels"] = form.batches() ? "batches" : "components";
}

namespace {

// A double as the shortest decimal that reads back as the same double (std::to_chars), laid
// out as the JSON library lays out its numbers: fixed notation with at least one decimal
// ("0.0", "618.0735") for decimal exponents from -4 to 15, else "1.5e+20" or "1e-05".
void append_json_number(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  if (value == 0.0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t e = text.find('e');
  std::string digits;
  bool negative = false;
  for (const char c : text.substr(0, e)) {
    if (c == '-') negative = true;
    if (c >= '0' && c <= '9') digits += c;
  }
  const int exponent = std::stoi(std::string(text.substr(e + 1)));
  const int k = static_cast<int>(digits.size());
  const int n = exponent + 1;  // the decimal point stands after n digits
  if (negative) out += '-';
  if (k <= n && n <= 15) {
    out += digits + std::string(static_cast<std::size_t>(n - k), '0') + ".0";
  } else if (0 < n && n <= 15) {
    out += digits.substr(0, static_cast<std::size_t>(n)) + '.' +
           digits.substr(static_cast<std::size_t>(n));
  } else if (-4 < n && n <= 0) {
    out += "0." + std::string(static_cast<std::size_t>(-n), '0') + digits;
  } else {
    out += digits.substr(0, 1);
    if (k > 1) out += '.' + digits.substr(1);
    const int shown = n - 1;
    out += shown < 0 ? "e-" : "e+";
    const int size = shown < 0 ? -shown : shown;
    if (size < 10) out += '0';
    out += std::to_string(size);
  }
}

// A string with JSON's escapes; bytes that are no UTF-8 become U+FFFD (counted in replaced).
void append_json_string(std::string& out, const std::string& text, int& replaced) {
  const std::string valid = is_valid_utf8(text) ? text : valid_utf8(text);
  if (valid.size() != text.size() || valid != text) ++replaced;
  out += '"';
  for (const char c : valid) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// The document indented by two blanks per level, as the JSON library's dump(2) writes it, but
// with numbers in their shortest exact form and every string valid UTF-8.
void append_json(std::string& out, const nlohmann::ordered_json& value, int depth, int& replaced) {
  const std::string indent(static_cast<std::size_t>(2 * (depth + 1)), ' ');
  const std::string closing(static_cast<std::size_t>(2 * depth), ' ');
  switch (value.type()) {
    case nlohmann::ordered_json::value_t::object:
    case nlohmann::ordered_json::value_t::array: {
      // An object's members and an array's elements alike: one a line, indented one level
      // deeper; an empty one as {} or [].
      const bool object = value.is_object();
      if (value.empty()) {
        out += object ? "{}" : "[]";
        return;
      }
      out += object ? "{\n" : "[\n";
      for (auto element = value.begin(); element != value.end(); ++element) {
        if (element != value.begin()) out += ",\n";
        out += indent;
        if (object) {
          append_json_string(out, element.key(), replaced);
          out += ": ";
        }
        append_json(out, element.value(), depth + 1, replaced);
      }
      out += '\n' + closing + (object ? '}' : ']');
      return;
    }
    case nlohmann::ordered_json::value_t::string:
      append_json_string(out, value.get_ref<const std::string&>(), replaced);
      return;
    case nlohmann::ordered_json::value_t::number_float:
      append_json_number(out, value.get<double>());
      return;
    default:
      out += value.dump();
  }
}

}  // namespace

std::string json_text(const nlohmann::ordered_json& document, int& replaced) {
  std::string out;
  replaced = 0;
  append_json(out, document, 0, replaced);
  return out + '\n';
}

void print_json(const nlohmann::ordered_json& document) {
  int replaced = 0;
  const std::string text = json_text(document, replaced);
  write_standard_output(text);
  if (replaced > 0) {
    warn(
        "a text of the JSON (a file name) is not valid UTF-8: its other bytes are given as "
        "U+FFFD");
  }
}
