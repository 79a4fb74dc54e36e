// Number forms: shortest integers and reals, fixed fields with asterisk overflow.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "console/number_forms.h"

namespace {

// Values run through the formatters and the exact text is compared. format_real uses as many
// characters as it needs and drops a leading zero, while the field forms pad on the left to a
// given width and fill it with asterisks when the text is too long. Ties round away from zero:
// 0.125 gives .13 and -2.5 gives -3. A minus sign survives rounding to zero, as in -.00.
TEST(NumberForms, ShortestReal) {
  struct Case {
    float value;
    int decimals;
    const char* text;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {0.5f, 2, ".50"},       {-0.5f, 2, "-.50"},     {-0.001f, 2, "-.00"},  {0.0f, 2, ".00"},
      {150.0f, 2, "150.00"},  {1234.5f, 2, "1234.50"}, {0.999f, 2, "1.00"},  {12.345f, 2, "12.35"},
      {0.125f, 2, ".13"},     {-2.5f, 0, "-3"},        {4.0f, 2, "4.00"},
      {1e20f, 2, "100000002004087734272.00"},
      {inf, 2, "Inf"},        {-inf, 2, "-Inf"},       {std::nanf(""), 2, "NaN"},
      // 2^48 scaled by 10^5 no longer fits a 64-bit count: written from its exact value.
      {281474976710656.0f, 5, "281474976710656.00000"}, {-1.0e13f, 4, "-9999999827968.0000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_real(c.value, c.decimals), c.text) << c.value;
  }
}

TEST(NumberForms, IntegerFields) {
  EXPECT_EQ(format_int(-12), "-12");
  EXPECT_EQ(format_int_field(-12, 4), " -12");
  EXPECT_EQ(format_int_field(9999, 4), "9999");
  EXPECT_EQ(format_int_field(10000, 4), "****");
  EXPECT_EQ(format_int_field(-999, 4), "-999");
  EXPECT_EQ(format_int_field(-1000, 4), "****");
  // The smallest 32-bit integer has no positive counterpart, so its digits cannot come from plain
  // negation; its text takes 11 columns.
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
  // The leading zero stays when there is room and goes when there is not: 0.5 with 4 decimals is
  // .5000 in 5 columns. The sign takes a column too, so -Inf overflows a width of 3.
  const Case cases[] = {
      {0.5f, 8, 2, "    0.50"},      {-0.5f, 8, 2, "   -0.50"},  {-0.001f, 8, 2, "   -0.00"},
      {99999.99f, 8, 2, "99999.99"}, {100000.0f, 8, 2, "********"}, {-9999.99f, 8, 2, "-9999.99"},
      {-10000.0f, 8, 2, "********"}, {0.3333f, 7, 4, " 0.3333"},   {1.0f, 7, 5, "1.00000"},
      {0.39999998f, 7, 5, "0.40000"}, {0.5f, 5, 4, ".5000"},       {12.0f, 5, 4, "*****"},
      {std::numeric_limits<float>::infinity(), 7, 4, "    Inf"}, {std::nanf(""), 7, 4, "    NaN"},
      {-std::numeric_limits<float>::infinity(), 3, 1, "***"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_real_field(c.value, c.width, c.decimals), c.text) << c.value;
  }
}

}  // namespace
