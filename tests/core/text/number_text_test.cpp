// Numbers in free form: what printf would write, of any length, and the two alignments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "text/number_text.h"

namespace {

std::string printed(const char* format, int digits, double value) {
  std::vector<char> text(512);
  std::snprintf(text.data(), text.size(), format, digits, value);
  return text.data();
}

TEST(NumberText, AsPrintfWritesThem) {
  const double values[] = {0.0,
                           -0.0,
                           1.0,
                           -1.5,
                           2.5,
                           0.125,
                           1.0 / 3.0,
                           1e-7,
                           123456789.0,
                           6.02214076e23,
                           -9.87654321e-12,
                           0.00005,
                           99999.995,
                           std::numeric_limits<double>::denorm_min()};
  for (const double value : values) {
    for (int digits = 0; digits <= 6; ++digits) {
      EXPECT_EQ(fixed_text(value, digits), printed("%.*f", digits, value)) << value;
      if (digits > 0) {
        EXPECT_EQ(general_text(value, digits), printed("%.*g", digits, value)) << value;
      }
    }
  }
}

// A buffer of fixed size cut such numbers short.
TEST(NumberText, LargeValuesInFull) {
  // The double nearest 1e200 lies just below it: 200 digits before the point.
  const std::string text = fixed_text(1e200, 4);
  EXPECT_EQ(text.size(), 200u + 5u);
  EXPECT_EQ(text, printed("%.*f", 4, 1e200));
  EXPECT_EQ(text.substr(text.size() - 5), ".0000");
  EXPECT_EQ(general_text(1e200), "1e+200");
  EXPECT_EQ(fixed_text(-std::numeric_limits<double>::max(), 0).size(), 310u);
}

TEST(NumberText, SignOfZeroAndAlignment) {
  EXPECT_EQ(fixed_text(-0.00001, 4), "-0.0000");
  EXPECT_EQ(fixed_text_unsigned_zero(-0.00001, 4), "0.0000");
  EXPECT_EQ(fixed_text_unsigned_zero(-0.5, 0), "0");
  EXPECT_EQ(fixed_text_unsigned_zero(-0.6, 0), "-1");
  EXPECT_EQ(right_aligned("1.5", 6), "   1.5");
  EXPECT_EQ(right_aligned("123456", 6), " 123456");  // neighbours never touch
  EXPECT_EQ(padded("1.5", 6), "   1.5");
  EXPECT_EQ(padded("1234567", 6), "1234567");
}

}  // namespace
