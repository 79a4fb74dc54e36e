// Number forms: shortest integers and reals, fixed fields with asterisk overflow.
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/number_forms.h"

namespace {

TEST(NumberForms, ShortestReal) {
  struct Case {
    float value;
    int decimals;
    const char* text;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // Halves go away from zero: 0.125 is exact in binary and gives .13, and -2.5 with no decimals
  // gives -3, where rounding to even would give .12 and -2. The 0 before the point is dropped only
  // while the rounded integer part is zero, so 0.999 carries to 1.00. A negative value keeps its
  // sign when it rounds to zero, as in -.00.
  const Case cases[] = {
      {0.5f, 2, ".50"},
      {-0.5f, 2, "-.50"},
      {-0.001f, 2, "-.00"},
      {0.0f, 2, ".00"},
      {150.0f, 2, "150.00"},
      {1234.5f, 2, "1234.50"},
      {0.999f, 2, "1.00"},
      {12.345f, 2, "12.35"},
      {0.125f, 2, ".13"},
      {-2.5f, 0, "-3"},
      {4.0f, 2, "4.00"},
      {1e20f, 2, "100000002004087734272.00"},
      {inf, 2, "Inf"},
      {-inf, 2, "-Inf"},
      {std::nanf(""), 2, "NaN"},
      // 2^48 scaled by 10^5 no longer fits a 64-bit count: written from its exact value.
      {281474976710656.0f, 5, "281474976710656.00000"},
      {-1.0e13f, 4, "-9999999827968.0000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_real(c.value, c.decimals), c.text) << c.value;
  }
}

// The width counts the sign: -999 fills four columns, while -1000 needs five and turns the whole
// field to asterisks. INT32_MIN has no positive counterpart in 32 bits, so its digits cannot come
// from a plain 32-bit negation; with the sign they take 11 columns.
TEST(NumberForms, IntegerFields) {
  EXPECT_EQ(format_int(-12), "-12");
  EXPECT_EQ(format_int_field(-12, 4), " -12");
  EXPECT_EQ(format_int_field(9999, 4), "9999");
  EXPECT_EQ(format_int_field(10000, 4), "****");
  EXPECT_EQ(format_int_field(-999, 4), "-999");
  EXPECT_EQ(format_int_field(-1000, 4), "****");
  EXPECT_EQ(format_int_field(INT32_MIN, 4), "****");
  EXPECT_EQ(format_int_field(INT32_MIN, 11), "-2147483648");
}

TEST(NumberForms, RealFields) {
  struct Case {
    float value;
    int width;
    int decimals;
    const char* text;
  };
  // The 0 before the point gives way only for want of room: 0.5000 needs six columns, so width 5
  // gets .5000, while 12.0000 has no such 0 and overflows. Room is judged after rounding:
  // 0.39999998 becomes 0.40000 and fills all seven columns.
  const Case cases[] = {
      {0.5f, 8, 2, "    0.50"},
      {-0.5f, 8, 2, "   -0.50"},
      {-0.001f, 8, 2, "   -0.00"},
      {99999.99f, 8, 2, "99999.99"},
      {100000.0f, 8, 2, "********"},
      {-9999.99f, 8, 2, "-9999.99"},
      {-10000.0f, 8, 2, "********"},
      {0.3333f, 7, 4, " 0.3333"},
      {1.0f, 7, 5, "1.00000"},
      {0.39999998f, 7, 5, "0.40000"},
      {0.5f, 5, 4, ".5000"},
      {12.0f, 5, 4, "*****"},
      {std::numeric_limits<float>::infinity(), 7, 4, "    Inf"},
      {std::nanf(""), 7, 4, "    NaN"},
      {-std::numeric_limits<float>::infinity(), 3, 1, "***"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_real_field(c.value, c.width, c.decimals), c.text) << c.value;
  }
}

// A field is the shortest form, with its 0 before the point put back where the width leaves
// room, right-aligned, or asterisks: checked against that rule on values that round across
// powers of ten, halves, negative values that round to zero, and random values of every size.
TEST(NumberForms, RealFieldsFollowTheShortestForm) {
  const auto expected_field = [](float value, int width, int decimals) {
    const std::string shortest = format_real(value, decimals);
    const std::size_t digits_start = shortest[0] == '-' ? 1 : 0;
    // The 0 is missing when the point directly follows any sign: -.50 has its point at 1, where
    // its digits start, but 1.00 has it at 1 with digits starting at 0.
    const bool zero_dropped = shortest.find('.') == digits_start && decimals > 0;
    const std::size_t room = static_cast<std::size_t>(width);
    std::string text;
    if (zero_dropped && shortest.size() + 1 <= room) {
      text.append(shortest, 0, digits_start);
      text += '0';
      text.append(shortest, digits_start);
    } else {
      text = shortest;
    }
    // This must precede the subtraction below, which is unsigned and would wrap for a text longer
    // than the field.
    if (text.size() > room) return std::string(room, '*');
    std::string field(room - text.size(), ' ');
    field += text;
    return field;
  };
  std::vector<float> values = {0.0f,   -0.0f,    0.005f,  -0.005f, 0.995f,    9.995f,  99.995f,
                               0.125f, -0.125f,  0.5f,    -0.5f,   99999.99f, 1e7f,    -1e7f,
                               1e12f,  9.99e12f, 1.5e13f, 3.0e38f, 1e-30f,    -1e-30f, 2.5f};
  std::mt19937 random(5);
  for (int i = 0; i < 20000; ++i) {
    const float mantissa = std::uniform_real_distribution<float>(-10.0f, 10.0f)(random);
    // The exponent runs from -4 to 10, so magnitudes stay below about 10^11; the larger ones come
    // from the list above.
    values.push_back(mantissa * std::pow(10.0f, static_cast<float>(random() % 15) - 4.0f));
  }
  for (const float value : values) {
    for (int decimals = 0; decimals <= 6; ++decimals) {
      for (const int width : {1, 4, 5, 7, 8, 12}) {
        ASSERT_EQ(format_real_field(value, width, decimals), expected_field(value, width, decimals))
            << value << " in " << width << " columns with " << decimals << " decimals";
      }
    }
  }
}

}  // namespace
