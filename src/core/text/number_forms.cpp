// Number forms. Reals are rounded from their exact binary value: a float times 10^d
// (d <= 5) is exact in double precision, so rounding that product half away from zero
// gives the nearest d-decimal value without a detour through printf.
#include "text/number_forms.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr double powers_of_ten[] = {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0};

// Room for the longest text: the float range in fixed notation with its decimals.
constexpr std::size_t text_room = 400;

// Writes |value| rounded to d decimals as digits with a point into text (text_room characters),
// gives the length, and says whether the rounded value is below 1 (so that the caller may drop
// or keep the 0 before the point).
std::size_t rounded_magnitude(float value, int decimals, char* text, bool& below_one) {
  const double magnitude = std::fabs(static_cast<double>(value));
  // Below 1e13 the scaled value stays under 1e18 and fits the 64-bit unsigned count; for a
  // value of 0 or more, truncating x + 0.5 is rounding half up.
  if (decimals <= 5 && magnitude < 1.0e13) {
    uint64_t units = static_cast<uint64_t>(magnitude * powers_of_ten[decimals] + 0.5);
    // Digits from the last decimal backwards.
    char reversed[32];
    char* const end = reversed + sizeof reversed;
    char* first = end;
    for (int i = 0; i < decimals; ++i) {
      *--first = static_cast<char>('0' + units % 10);
      units /= 10;
    }
    if (decimals > 0) *--first = '.';
    below_one = units == 0;
    do {
      *--first = static_cast<char>('0' + units % 10);
      units /= 10;
    } while (units != 0);
    const std::size_t length = static_cast<std::size_t>(end - first);
    std::memcpy(text, first, length);
    return length;
  }
  below_one = false;
  const int written = std::snprintf(text, text_room, "%.*f", decimals, magnitude);
  return static_cast<std::size_t>(written);
}

// The real as the field shows it before padding: sign, digits, point; Inf, -Inf or NaN.
std::size_t real_text(float value, int decimals, std::size_t width, char* text) {
  if (std::isnan(value)) {
    std::memcpy(text, "NaN", 3);
    return 3;
  }
  if (std::isinf(value)) {
    if (value < 0) {
      std::memcpy(text, "-Inf", 4);
      return 4;
    }
    std::memcpy(text, "Inf", 3);
    return 3;
  }
  const std::size_t sign = value < 0 ? 1 : 0;
  bool below_one = false;
  std::size_t length = rounded_magnitude(value, decimals, text + sign, below_one);
  char* digits = text + sign;
  // Keep the 0 before the point only when the field has room for it.
  if (below_one && decimals > 0 && length + sign > width) {
    std::memmove(digits, digits + 1, length - 1);
    --length;
  }
  if (sign != 0) text[0] = '-';
  return length + sign;
}

}  // namespace

std::string format_int(int32_t value) { return std::to_string(value); }

std::string format_real(float value, int decimals) {
  char text[text_room + 2];
  // Width 0: a value below 1 never keeps its 0 (.50 rather than 0.50).
  return std::string(text, real_text(value, decimals, 0, text));
}

void put_int_field(char* field, int32_t value, int width) {
  // Right to left: digits, sign, blanks.
  char* p = field + width;
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  bool fits = true;
  do {
    if (p == field) fits = false;
    if (!fits) break;
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (fits && value < 0) {
    if (p == field) {
      fits = false;
    } else {
      *--p = '-';
    }
  }
  if (!fits) {
    std::memset(field, '*', static_cast<std::size_t>(width));
    return;
  }
  while (p > field) *--p = ' ';
}

void append_int_field(std::string& out, int32_t value, int width) {
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(width));
  put_int_field(out.data() + at, value, width);
}

std::string format_int_field(int32_t value, int width) {
  std::string out;
  append_int_field(out, value, width);
  return out;
}

void put_real_field(char* field, float value, int width, int decimals) {
  const double magnitude = std::fabs(static_cast<double>(value));
  // The usual case, written right to left into the field as rounded_magnitude rounds it
  // (NaN and the infinities fail the comparison).
  if (decimals <= 5 && magnitude < 1.0e13) {
    const uint64_t units = static_cast<uint64_t>(magnitude * powers_of_ten[decimals] + 0.5);
    const uint64_t whole = units / static_cast<uint64_t>(powers_of_ten[decimals]);
    int whole_digits = 1;
    for (uint64_t rest = whole; rest >= 10; rest /= 10) ++whole_digits;
    const bool negative = value < 0;
    int length = (negative ? 1 : 0) + whole_digits + (decimals > 0 ? 1 + decimals : 0);
    // Keep the 0 before the point only when the field has room for it.
    const bool drop_zero = whole == 0 && decimals > 0 && length > width;
    if (drop_zero) --length;
    if (length > width) {
      std::memset(field, '*', static_cast<std::size_t>(width));
      return;
    }
    char* p = field + width;
    uint64_t rest = units;
    for (int i = 0; i < decimals; ++i) {
      *--p = static_cast<char>('0' + rest % 10);
      rest /= 10;
    }
    if (decimals > 0) *--p = '.';
    if (!drop_zero) {
      do {
        *--p = static_cast<char>('0' + rest % 10);
        rest /= 10;
      } while (rest != 0);
    }
    if (negative) *--p = '-';
    while (p > field) *--p = ' ';
    return;
  }
  char text[text_room + 2];
  const std::size_t room = static_cast<std::size_t>(width);
  const std::size_t length = real_text(value, decimals, room, text);
  if (length > room) {
    std::memset(field, '*', room);
    return;
  }
  std::memset(field, ' ', room - length);
  std::memcpy(field + room - length, text, length);
}

void append_real_field(std::string& out, float value, int width, int decimals) {
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(width));
  put_real_field(out.data() + at, value, width, decimals);
}

std::string format_real_field(float value, int width, int decimals) {
  std::string out;
  append_real_field(out, value, width, decimals);
  return out;
}
