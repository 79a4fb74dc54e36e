// Free-form numbers through {fmt}, which rounds from the exact binary value as printf does and
// sizes its output to the number.
#include "text/number_text.h"

#include <fmt/format.h>

std::string fixed_text(double value, int decimals) {
  return fmt::format("{:.{}f}", value, decimals);
}

std::string fixed_text_unsigned_zero(double value, int decimals) {
  std::string text = fixed_text(value, decimals);
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

std::string general_text(double value, int digits) { return fmt::format("{:.{}g}", value, digits); }

std::string right_aligned(std::string_view text, std::size_t width) {
  return std::string(text.size() < width ? width - text.size() : 1, ' ') + std::string(text);
}

std::string padded(std::string_view text, std::size_t width) {
  return std::string(text.size() < width ? width - text.size() : 0, ' ') + std::string(text);
}
