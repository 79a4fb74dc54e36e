// Reading numbers from text: the digit test, free-form integers, and the integer and real
// fields of fixed-column files (blanks ignored, implied decimals, E or D exponents).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// An optionally signed run of digits that fits 32 bits, and nothing else.
std::optional<int32_t> parse_integer(std::string_view text);

// An integer field (at most 9 digits): blanks anywhere are ignored, a sign may stand before
// the digits; a field of blanks is 0, a sign without digits is not a number.
std::optional<int32_t> parse_int_field(std::string_view field);

// A real field: blanks anywhere are ignored. Without a decimal point the last `decimals`
// digits (before any exponent) are decimals; E, D or a bare signed integer after the
// mantissa introduces an exponent (1.5+2 is 150). A field of blanks is 0; a sign, point or
// exponent without mantissa digits is not a number. The value is the float nearest to the
// decimal one; beyond the float range, the nearest of 0 or infinity with its sign.
std::optional<float> parse_real_field(std::string_view field, int decimals);

// mantissa / 10^scale as the nearest float, negated when negative. Exact rounding holds for a
// mantissa below 10^9 and a scale of 0 to 7, the range of the plain fields.
// The quotient m / 10^d of two exact doubles is rounded once to double and once to float;
// with m below 10^9 and d at most 7 the double lies so close to the exact quotient that it
// never lands on a float rounding boundary the quotient is not on, so the float is the
// nearest one, as from_chars gives it. Inline: the quick path of the line reader calls it for
// every intensity and sigma.
inline float plain_decimal(uint32_t mantissa, int scale, bool negative) {
  constexpr double divisors[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
  const float magnitude =
      static_cast<float>(static_cast<double>(mantissa) / divisors[static_cast<std::size_t>(scale)]);
  return negative ? -magnitude : magnitude;
}
