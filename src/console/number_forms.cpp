// Number forms. Reals are rounded from their exact binary value: a float times 10^d
// (d <= 5) is exact in double precision, so rounding that product half away from zero
// gives the nearest d-decimal value without a detour through printf.
#include "console/number_forms.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double powers_of_ten[] = {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0};

// Writes |value| rounded to d decimals as digits with a point, and says whether the
// rounded value is below 1 (so that the caller may drop or keep the 0 before the point).
std::string rounded_magnitude(float value, int decimals, bool& below_one) {
  const double magnitude = std::fabs(static_cast<double>(value));
  std::string text;
  // Below 1e13 the scaled value stays under 1e18 and fits the 64-bit unsigned count.
  if (decimals <= 5 && magnitude < 1.0e13) {
    const double scaled = std::floor(magnitude * powers_of_ten[decimals] + 0.5);
    const uint64_t units = static_cast<uint64_t>(scaled);
    const uint64_t unit = static_cast<uint64_t>(powers_of_ten[decimals]);
    const uint64_t whole = units / unit;
    uint64_t fraction = units % unit;
    below_one = whole == 0;
    text = std::to_string(whole);
    if (decimals > 0) {
      std::string digits(static_cast<std::size_t>(decimals), '0');
      for (int i = decimals - 1; i >= 0; --i) {
        digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
      }
      text += '.';
      text += digits;
    }
    return text;
  }
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, magnitude);
  below_one = false;
  return buffer;
}

}  // namespace

std::string format_int(int32_t value) { return std::to_string(value); }

std::string format_real(float value, int decimals) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Inf" : "Inf";
  bool below_one = false;
  std::string digits = rounded_magnitude(value, decimals, below_one);
  if (below_one && decimals > 0) digits.erase(0, 1);  // .50 rather than 0.50
  return value < 0 ? "-" + digits : digits;
}

void append_int_field(std::string& out, int32_t value, int width) {
  char buffer[16];
  int length = 0;
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    buffer[length++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) buffer[length++] = '-';
  if (length > width) {
    out.append(static_cast<std::size_t>(width), '*');
    return;
  }
  out.append(static_cast<std::size_t>(width - length), ' ');
  while (length > 0) out += buffer[--length];
}

std::string format_int_field(int32_t value, int width) {
  std::string out;
  append_int_field(out, value, width);
  return out;
}

void append_real_field(std::string& out, float value, int width, int decimals) {
  std::string text;
  if (std::isnan(value)) {
    text = "NaN";
  } else if (std::isinf(value)) {
    text = value < 0 ? "-Inf" : "Inf";
  } else {
    bool below_one = false;
    text = rounded_magnitude(value, decimals, below_one);
    const std::size_t sign = value < 0 ? 1 : 0;
    // Keep the 0 before the point only when the field has room for it.
    if (below_one && decimals > 0 && text.size() + sign > static_cast<std::size_t>(width)) {
      text.erase(0, 1);
    }
    if (value < 0) text.insert(0, 1, '-');
  }
  if (text.size() > static_cast<std::size_t>(width)) {
    out.append(static_cast<std::size_t>(width), '*');
    return;
  }
  out.append(static_cast<std::size_t>(width) - text.size(), ' ');
  out += text;
}

std::string format_real_field(float value, int width, int decimals) {
  std::string out;
  append_real_field(out, value, width, decimals);
  return out;
}
