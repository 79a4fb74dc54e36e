// Fixed-column reading and writing of HKLF 5 lines. Fields are normalised by hand and
// converted with std::from_chars, which rounds a decimal text to the nearest float.
#include "hklf5/hklf5_format.h"

#include <charconv>

#include "text/number_forms.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view field_of(std::string_view line, int col, int width) {
  const std::size_t start = static_cast<std::size_t>(col - 1);
  if (start >= line.size()) return {};
  return line.substr(start, static_cast<std::size_t>(width));
}

std::optional<int32_t> int_field(std::string_view field) {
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
      value = value * 10 + (c - '0');  // at most 4 digits: no overflow
    } else {
      return std::nullopt;
    }
  }
  // A sign must be followed by digits; only a field of blanks reads as 0.
  if (sign_seen && !digit_seen) return std::nullopt;
  return negative ? -value : value;
}

constexpr double decimal_divisors[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};

// The common form of a real field: a sign, at most 9 digits, at most one point, at most 7
// decimals, blanks anywhere. The quotient m / 10^d of two exact doubles is rounded once to
// double and once to float; with m below 10^9 and d at most 7 the double lies so close to the
// exact quotient that it never lands on a float rounding boundary the quotient is not on, so
// the float is the nearest one, as from_chars gives it. False for every other form.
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
  const float magnitude = static_cast<float>(static_cast<double>(mantissa) /
                                             decimal_divisors[static_cast<std::size_t>(scale)]);
  value = negative ? -magnitude : magnitude;
  return true;
}

// Every other form: sign, mantissa digits, point and exponent gathered into a plain decimal
// text for from_chars.
std::optional<float> general_real_field(std::string_view field, int decimals) {
  // Gather sign, mantissa digits, point and exponent into a plain decimal text.
  char mantissa[40];
  int mantissa_length = 0;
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
        if (mantissa_length < 38) mantissa[mantissa_length++] = c;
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
  char text[64];
  int length = 0;
  if (negative) text[length++] = '-';
  for (int i = 0; i < mantissa_length; ++i) text[length++] = mantissa[i];
  text[length++] = 'e';
  const auto result = std::to_chars(text + length, text + sizeof text, exponent + scale);
  length = static_cast<int>(result.ptr - text);
  float value = 0.0f;
  const auto parsed = std::from_chars(text, text + length, value);
  if (parsed.ec == std::errc::result_out_of_range) {
    // Beyond the float range: the nearest of 0 or infinity, with its sign.
    const bool tiny = exponent + scale + mantissa_length < 0;
    const float magnitude = tiny ? 0.0f : __builtin_huge_valf();
    return negative ? -magnitude : magnitude;
  }
  if (parsed.ec != std::errc()) return std::nullopt;
  return value;
}

std::optional<float> real_field(std::string_view field, int decimals) {
  float plain = 0.0f;
  if (read_plain_real(field, decimals, plain)) return plain;
  return general_real_field(field, decimals);
}

}  // namespace

std::optional<int32_t> read_int_field(std::string_view line, int col, int width) {
  return int_field(field_of(line, col, width));
}

std::optional<float> read_real_field(std::string_view line, int col, int width, int decimals) {
  return real_field(field_of(line, col, width), decimals);
}

namespace {

// The forms a writer puts in the columns, read without a loop over character classes: an I4
// field of blanks, an optional sign and digits; an F8.2 field with its point in the sixth
// column, two decimals, and blanks, an optional sign and at least one digit before the point.
// They give what the general readers give; anything else is left to those.
bool plain_int_4(const char* field, int32_t& value) {
  int i = 3;
  int32_t magnitude = 0;
  int32_t scale = 1;
  while (i >= 0 && is_digit(field[i])) {
    magnitude += (field[i] - '0') * scale;
    scale *= 10;
    --i;
  }
  if (i == 3) return false;  // no digit at the right end
  bool negative = false;
  if (i >= 0 && (field[i] == '-' || field[i] == '+')) {
    negative = field[i] == '-';
    --i;
  }
  for (; i >= 0; --i) {
    if (field[i] != ' ') return false;
  }
  value = negative ? -magnitude : magnitude;
  return true;
}

bool plain_real_8_2(const char* field, float& value) {
  if (field[5] != '.' || !is_digit(field[6]) || !is_digit(field[7])) return false;
  int i = 4;
  uint32_t whole = 0;
  uint32_t scale = 1;
  while (i >= 0 && is_digit(field[i])) {
    whole += static_cast<uint32_t>(field[i] - '0') * scale;
    scale *= 10;
    --i;
  }
  if (i == 4) return false;
  bool negative = false;
  if (i >= 0 && (field[i] == '-' || field[i] == '+')) {
    negative = field[i] == '-';
    --i;
  }
  for (; i >= 0; --i) {
    if (field[i] != ' ') return false;
  }
  const uint32_t tenths = static_cast<uint32_t>(field[6] - '0');
  const uint32_t hundredths = whole * 100 + tenths * 10 + static_cast<uint32_t>(field[7] - '0');
  // As read_plain_real converts it: one division of exact doubles, then to float.
  const float magnitude = static_cast<float>(static_cast<double>(hundredths) / 100.0);
  value = negative ? -magnitude : magnitude;
  return true;
}

}  // namespace

bool parse_hklf5_line(std::string_view line, Hklf5_line& out) {
  if (line.size() >= 32) {
    const char* text = line.data();
    Hklf5_line plain;
    if (plain_int_4(text, plain.h) && plain_int_4(text + 4, plain.k) &&
        plain_int_4(text + 8, plain.l) && plain_real_8_2(text + 12, plain.intensity) &&
        plain_real_8_2(text + 20, plain.sigma) && plain_int_4(text + 28, plain.component)) {
      out = plain;
      return true;
    }
  }
  return parse_hklf5_fields(line, out);
}

bool parse_hklf5_fields(std::string_view line, Hklf5_line& out) {
  const auto h = int_field(field_of(line, 1, 4));
  const auto k = int_field(field_of(line, 5, 4));
  const auto l = int_field(field_of(line, 9, 4));
  const auto intensity = real_field(field_of(line, 13, 8), 2);
  const auto sigma = real_field(field_of(line, 21, 8), 2);
  const auto component = int_field(field_of(line, 29, 4));
  if (!h || !k || !l || !intensity || !sigma || !component) return false;
  out = Hklf5_line{*h, *k, *l, *intensity, *sigma, *component};
  return true;
}

void append_hklf5_line(std::string& out, int32_t h, int32_t k, int32_t l, float intensity,
                       float sigma, std::optional<int32_t> component) {
  // The whole line in a buffer, then one append.
  char line[33];
  put_int_field(line, h, 4);
  put_int_field(line + 4, k, 4);
  put_int_field(line + 8, l, 4);
  put_real_field(line + 12, intensity, 8, 2);
  put_real_field(line + 20, sigma, 8, 2);
  std::size_t length = 28;
  if (component) {
    put_int_field(line + 28, *component, 4);
    length = 32;
  }
  line[length++] = '\n';
  out.append(line, length);
}
