// The JSON the verbs print: the document's head, figures that may be undefined, and the text of a
// document with numbers in their shortest exact form and every string valid UTF-8.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "batch/batch.h"
#include "text/utf8.h"

void to_json(nlohmann::ordered_json& json, const Miller_indices& indices) {
  json = {indices.h, indices.k, indices.l};
}

void to_json(nlohmann::ordered_json& json, const Index_matrix& matrix) { json = matrix.elements; }

nlohmann::ordered_json overload_json(const Overload_report& report, bool kept) {
  nlohmann::ordered_json object;
  object["marker"] = report.marker;
  object["reflections"] = report.reflections;
  object["lines"] = report.lines;
  object["kept"] = kept;
  return object;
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
