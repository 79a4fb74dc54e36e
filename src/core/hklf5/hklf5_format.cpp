// Fixed-column reading and writing of HKLF 5 lines, field by field after hklf5_layout: the
// general field readers, a quick path for the forms a writer puts in the columns, the writer.
#include "hklf5/hklf5_format.h"

#include <bit>
#include <cstring>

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

// The forms a writer puts in the columns: an integer field of blanks, an optional sign and
// digits; a real field with its point before the two decimals, and blanks, an optional sign
// and at least one digit before the point. They are read a whole field at a time, the
// characters as the bytes of one word (the first column in the lowest byte), without a branch
// per column; the result is what the general readers give. Anything else is left to those.

template <typename Word>
constexpr Word each_byte(uint8_t byte) {
  return static_cast<Word>(0x0101010101010101ull) * byte;
}

template <typename Word>
Word load_word(const char* text) {
  Word word;
  std::memcpy(&word, text, sizeof word);
  return word;
}

// 0x80 in every byte of the word that is no decimal digit, 0 in the others: no carry runs
// from byte to byte, since the top bit of each byte is cleared before the sum and added back
// after.
template <typename Word>
Word nondigit_bytes(Word text) {
  const Word x = text ^ each_byte<Word>('0');  // a digit becomes 0-9
  return (((x & each_byte<Word>(0x7f)) + each_byte<Word>(0x76)) | x) & each_byte<Word>(0x80);
}

// 0x80 in every byte that is no blank.
template <typename Word>
Word nonblank_bytes(Word text) {
  const Word x = text ^ each_byte<Word>(' ');
  return (((x & each_byte<Word>(0x7f)) + each_byte<Word>(0x7f)) | x) & each_byte<Word>(0x80);
}

// A field's columns as read: the mask of the columns before the digits that end it, whether
// their form holds (blanks, then at most a sign just before the digits) and the sign.
template <typename Word>
struct Field_start {
  Word before;
  bool holds;
  bool negative;
};

// The columns before the digits, given the field's nondigit bytes below its last digit: all
// bytes up to the last nondigit one (the top bits smeared down bytewise), which must be
// nondigits all. Worked out without a branch, since the sign and the number of digits change
// from line to line.
template <typename Word>
inline Field_start<Word> field_start(Word text, Word nondigit) {
  Word smeared = nondigit | nondigit >> 8;
  smeared |= smeared >> 16;
  if constexpr (sizeof(Word) == 8) smeared |= smeared >> 32;
  const Word before = (smeared >> 7) * 0xff;
  const Word marks = nonblank_bytes(text) & smeared;
  const Word last_before = smeared & ~(smeared >> 8);  // 0x80 in the column before the digits
  const Word sign_column = text & ((last_before >> 7) * 0xff);
  const bool minus = sign_column == (last_before >> 7) * '-';
  const bool plus = sign_column == (last_before >> 7) * '+';
  const bool holds =
      (nondigit == smeared) & ((marks == 0) | ((marks == last_before) & (minus | plus)));
  return {before, holds, (marks != 0) && minus};
}

// The value of the decimal digits in the bytes of a word (0-9 each, the most significant in
// the lowest byte): neighbouring digits combined pairwise, then the pairs, then the fours.
inline uint32_t four_digits(uint32_t digits) {
  digits = (digits * 2561u) >> 8;                    // 10 * 256 + 1
  return ((digits & 0x00ff00ffu) * 6553601u) >> 16;  // 100 * 65536 + 1
}
inline uint32_t eight_digits(uint64_t digits) {
  digits = (digits * 2561u) >> 8;
  digits = ((digits & 0x00ff00ff00ff00ffull) * 6553601u) >> 16;
  return static_cast<uint32_t>(((digits & 0x0000ffff0000ffffull) * 42949672960001ull) >> 32);
}

static_assert(std::endian::native == std::endian::little);  // every target of the program
static_assert(hklf5_layout.h.width == 4 && hklf5_layout.k.width == 4 && hklf5_layout.l.width == 4 &&
              hklf5_layout.component.width == 4);
static_assert(hklf5_layout.intensity.width == 8 && hklf5_layout.intensity.decimals == 2 &&
              hklf5_layout.sigma.width == 8 && hklf5_layout.sigma.decimals == 2);

// An I4 field; gives whether it has the plain form.
inline bool plain_int(const char* line, Hklf5_field at, int32_t& value) {
  const uint32_t text = load_word<uint32_t>(line + at.offset());
  const uint32_t nondigit = nondigit_bytes(text);
  const Field_start<uint32_t> start = field_start(text, nondigit);
  const int32_t magnitude = static_cast<int32_t>(four_digits(text & 0x0f0f0f0fu & ~start.before));
  value = start.negative ? -magnitude : magnitude;
  return start.holds & ((nondigit & 0x80000000u) == 0);  // a digit in the last column
}

// An F8.2 field: the digits before the point in columns 1-5, the point in 6, two decimals.
inline bool plain_real(const char* line, Hklf5_field at, float& value) {
  const uint64_t text = load_word<uint64_t>(line + at.offset());
  constexpr uint64_t point_column = 0xffull << 40;
  const bool point = (text & point_column) == uint64_t{'.'} << 40;
  const uint64_t nondigit = nondigit_bytes(text);
  // Digits in the last column before the point and in both decimals.
  const bool digits_around = (nondigit & 0x8080008000000000ull) == 0;
  const Field_start<uint64_t> start = field_start<uint64_t>(text, nondigit & 0xffffffffull);
  // The seven digits in a row behind a leading zero: the whole part moves up one byte over
  // the point's column.
  const uint64_t digits = text & 0x0f0f0f0f0f0f0f0full & ~start.before;
  const uint64_t in_row =
      ((digits & 0x000000ffffffffffull) << 8) | (digits & 0xffff000000000000ull);
  // As the general reader converts a plain field: the hundredths, then one division.
  value = plain_decimal(eight_digits(in_row), 2, start.negative);
  return point & digits_around & start.holds;
}

}  // namespace

bool parse_hklf5_line(std::string_view line, Hklf5_line& out) {
  if (line.size() >= static_cast<std::size_t>(layout.component.end())) {
    const char* text = line.data();
    Hklf5_line quick;
    // Every field is read; one test of all six afterwards.
    const auto read = [](bool plain_form) { return static_cast<unsigned>(plain_form); };
    const unsigned plain = read(plain_int(text, layout.h, quick.h)) &
                           read(plain_int(text, layout.k, quick.k)) &
                           read(plain_int(text, layout.l, quick.l)) &
                           read(plain_real(text, layout.intensity, quick.intensity)) &
                           read(plain_real(text, layout.sigma, quick.sigma)) &
                           read(plain_int(text, layout.component, quick.component));
    if (plain != 0) {
      out = quick;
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
