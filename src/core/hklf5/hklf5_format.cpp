// Fixed-column reading and writing of HKLF 5 lines, field by field after hklf5_layout: the
// general field readers, a quick path for the forms a writer puts in the columns, the writer.
#include "hklf5/hklf5_format.h"

#include "text/number_forms.h"
#include "text/number_reading.h"

namespace {

constexpr Hklf5_layout layout = hklf5_layout;

// The field's columns of the line; a field beyond the end of the line reads as blanks.
std::string_view field_of(std::string_view line, Hklf5_field field) {
  const std::size_t start = static_cast<std::size_t>(field.column - 1);
  if (start >= line.size()) return {};
  return line.substr(start, static_cast<std::size_t>(field.width));
}

// The forms a writer puts in the columns, read without a loop over character classes: an
// integer field of blanks, an optional sign and digits; a real field with its point before
// the decimals, and blanks, an optional sign and at least one digit before the point. They
// give what the general readers give; anything else is left to those.

// Digits leftwards from field[last], then an optional sign, then blanks to the field's start.
bool right_aligned_digits(const char* field, int last, uint32_t& magnitude, bool& negative) {
  int i = last;
  uint32_t scale = 1;
  magnitude = 0;
  while (i >= 0 && is_digit(field[i])) {
    magnitude += static_cast<uint32_t>(field[i] - '0') * scale;
    scale *= 10;
    --i;
  }
  if (i == last) return false;  // no digit at the right end
  negative = false;
  if (i >= 0 && (field[i] == '-' || field[i] == '+')) {
    negative = field[i] == '-';
    --i;
  }
  for (; i >= 0; --i) {
    if (field[i] != ' ') return false;
  }
  return true;
}

bool plain_int(const char* line, Hklf5_field at, int32_t& value) {
  uint32_t magnitude = 0;
  bool negative = false;
  if (!right_aligned_digits(line + at.offset(), at.width - 1, magnitude, negative)) return false;
  const int32_t signed_magnitude = static_cast<int32_t>(magnitude);
  value = negative ? -signed_magnitude : signed_magnitude;
  return true;
}

bool plain_real(const char* line, Hklf5_field at, float& value) {
  const char* field = line + at.offset();
  const int point = at.width - at.decimals - 1;
  if (field[point] != '.') return false;
  uint32_t fraction = 0;
  uint32_t fraction_scale = 1;
  for (int i = point + 1; i < at.width; ++i) {
    if (!is_digit(field[i])) return false;
    fraction = fraction * 10 + static_cast<uint32_t>(field[i] - '0');
    fraction_scale *= 10;
  }
  uint32_t whole = 0;
  bool negative = false;
  if (!right_aligned_digits(field, point - 1, whole, negative)) return false;
  // As the general reader converts a plain field.
  value = plain_decimal(whole * fraction_scale + fraction, at.decimals, negative);
  return true;
}

}  // namespace

bool parse_hklf5_line(std::string_view line, Hklf5_line& out) {
  if (line.size() >= static_cast<std::size_t>(layout.component.end())) {
    const char* text = line.data();
    Hklf5_line plain;
    if (plain_int(text, layout.h, plain.h) && plain_int(text, layout.k, plain.k) &&
        plain_int(text, layout.l, plain.l) && plain_real(text, layout.intensity, plain.intensity) &&
        plain_real(text, layout.sigma, plain.sigma) &&
        plain_int(text, layout.component, plain.component)) {
      out = plain;
      return true;
    }
  }
  return parse_hklf5_fields(line, out);
}

bool parse_hklf5_fields(std::string_view line, Hklf5_line& out) {
  const auto h = parse_int_field(field_of(line, layout.h));
  const auto k = parse_int_field(field_of(line, layout.k));
  const auto l = parse_int_field(field_of(line, layout.l));
  const auto intensity =
      parse_real_field(field_of(line, layout.intensity), layout.intensity.decimals);
  const auto sigma = parse_real_field(field_of(line, layout.sigma), layout.sigma.decimals);
  const auto component = parse_int_field(field_of(line, layout.component));
  if (!h || !k || !l || !intensity || !sigma || !component) return false;
  out = Hklf5_line{*h, *k, *l, *intensity, *sigma, *component};
  return true;
}

void append_hklf5_line(std::string& out, Miller_indices hkl, float intensity, float sigma,
                       std::optional<int32_t> component) {
  // The whole line in a buffer, then one append.
  char line[layout.component.end() + 1];
  put_int_field(line + layout.h.offset(), hkl.h, layout.h.width);
  put_int_field(line + layout.k.offset(), hkl.k, layout.k.width);
  put_int_field(line + layout.l.offset(), hkl.l, layout.l.width);
  put_real_field(line + layout.intensity.offset(), intensity, layout.intensity.width,
                 layout.intensity.decimals);
  put_real_field(line + layout.sigma.offset(), sigma, layout.sigma.width, layout.sigma.decimals);
  std::size_t length = static_cast<std::size_t>(layout.sigma.end());
  if (component) {
    put_int_field(line + layout.component.offset(), *component, layout.component.width);
    length = static_cast<std::size_t>(layout.component.end());
  }
  line[length++] = '\n';
  out.append(line, length);
}
