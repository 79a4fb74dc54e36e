// Number reading. Plain decimal fields are converted by one division of exact doubles; every
// other form is normalised by hand and converted with std::from_chars, which rounds a decimal
// text to the nearest float.
#include "text/number_reading.h"

#include <charconv>
#include <string>

namespace {

// The common form of a real field: a sign, at most 9 digits, at most one point, at most 7
// decimals, blanks anywhere. False for every other form.
bool read_plain_real(std::string_view field, int decimals, float& value) {
  uint32_t mantissa = 0;
  int digits = 0;
  int digits_after_point = 0;
  bool negative = false;
  bool sign_seen = false;
  bool point_seen = false;
  for (const char c : field) {
    if (is_digit(c)) {
      if (++digits > 9) return false;
      mantissa = mantissa * 10 + static_cast<uint32_t>(c - '0');
      if (point_seen) ++digits_after_point;
    } else if (c == ' ') {
      continue;
    } else if (c == '.' && !point_seen) {
      point_seen = true;
    } else if ((c == '+' || c == '-') && !sign_seen && digits == 0 && !point_seen) {
      sign_seen = true;
      negative = c == '-';
    } else {
      return false;
    }
  }
  const int scale = point_seen ? digits_after_point : decimals;
  if (digits == 0 || scale < 0 || scale > 7) return false;
  value = plain_decimal(mantissa, scale, negative);
  return true;
}

// Every other form: sign, mantissa digits, point and exponent gathered into a plain decimal
// text for from_chars. Every significant digit goes in, however many there are, so that the
// value is the float nearest to the whole decimal number; leading zeros are left out.
std::optional<float> general_real_field(std::string_view field, int decimals) {
  std::string mantissa;
  bool negative = false;
  bool sign_seen = false;
  bool point_seen = false;
  int digits_after_point = 0;
  bool digit_seen = false;
  bool in_exponent = false;
  bool exponent_negative = false;
  bool exponent_sign_seen = false;
  bool exponent_digit_seen = false;
  int32_t exponent = 0;
  for (const char c : field) {
    if (c == ' ') continue;
    if (!in_exponent) {
      if ((c == '+' || c == '-') && !sign_seen && !digit_seen && !point_seen) {
        sign_seen = true;
        negative = c == '-';
      } else if (is_digit(c)) {
        digit_seen = true;
        if (c != '0' || !mantissa.empty()) mantissa += c;
        if (point_seen) ++digits_after_point;
      } else if (c == '.' && !point_seen) {
        point_seen = true;
      } else if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
        in_exponent = true;
      } else if ((c == '+' || c == '-') && (digit_seen || point_seen)) {
        // A bare signed integer after the mantissa is an exponent (1.5+2 is 150).
        in_exponent = true;
        exponent_sign_seen = true;
        exponent_negative = c == '-';
      } else {
        return std::nullopt;
      }
    } else {
      if ((c == '+' || c == '-') && !exponent_sign_seen && !exponent_digit_seen) {
        exponent_sign_seen = true;
        exponent_negative = c == '-';
      } else if (is_digit(c)) {
        exponent_digit_seen = true;
        if (exponent < 100000) exponent = exponent * 10 + (c - '0');
      } else {
        return std::nullopt;
      }
    }
  }
  if (in_exponent && !exponent_digit_seen) return std::nullopt;
  // A sign, point or exponent without mantissa digits is not a number; blanks alone are 0.
  if (!digit_seen) {
    if (sign_seen || point_seen || in_exponent) return std::nullopt;
    return 0.0f;
  }
  if (exponent_negative) exponent = -exponent;
  // Without a point the last digits are decimals, as the F descriptor implies.
  const int32_t scale = point_seen ? -digits_after_point : -decimals;
  if (mantissa.empty()) return negative ? -0.0f : 0.0f;
  const int32_t mantissa_length = static_cast<int32_t>(mantissa.size());
  std::string text;
  text.reserve(mantissa.size() + 16);
  if (negative) text += '-';
  text += mantissa;
  text += 'e';
  text += std::to_string(exponent + scale);
  float value = 0.0f;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
  if (parsed.ec == std::errc::result_out_of_range) {
    // Beyond the float range: the nearest of 0 or infinity, with its sign. The value lies
    // between 10^(p-1) and 10^p with p = digits + exponent.
    const bool tiny = exponent + scale + mantissa_length < 0;
    const float magnitude = tiny ? 0.0f : __builtin_huge_valf();
    return negative ? -magnitude : magnitude;
  }
  if (parsed.ec != std::errc()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<int32_t> parse_integer(std::string_view text) {
  const std::size_t first = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (first >= text.size() || !is_digit(text[first])) return std::nullopt;
  if (text[0] == '+') text.remove_prefix(1);
  int32_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<int32_t> parse_int_field(std::string_view field) {
  bool negative = false;
  bool sign_seen = false;
  bool digit_seen = false;
  int32_t value = 0;
  for (const char c : field) {
    if (c == ' ') continue;
    if ((c == '+' || c == '-') && !sign_seen && !digit_seen) {
      sign_seen = true;
      negative = c == '-';
    } else if (is_digit(c)) {
      digit_seen = true;
      value = value * 10 + (c - '0');  // fields are narrow: no overflow
    } else {
      return std::nullopt;
    }
  }
  // A sign must be followed by digits; only a field of blanks reads as 0.
  if (sign_seen && !digit_seen) return std::nullopt;
  return negative ? -value : value;
}

std::optional<float> parse_real_field(std::string_view field, int decimals) {
  float plain = 0.0f;
  if (read_plain_real(field, decimals, plain)) return plain;
  return general_real_field(field, decimals);
}
