// Well-formed UTF-8 and the repair of bytes that are not, for the texts of JSON and SVG files.
#include <gtest/gtest.h>

#include "text/utf8.h"

namespace {

TEST(Utf8, WellFormedSequencesAndTheirRepair) {
  const std::string replacement = "\xEF\xBF\xBD";
  const struct {
    std::string text;
    std::string repaired;  // equal to text when it is well-formed
  } cases[] = {
      {"plain.hkl", "plain.hkl"},
      {"Kristall \xC3\xA4 \xE2\x82\xAC \xF0\x9F\x92\x8E",
       "Kristall \xC3\xA4 \xE2\x82\xAC \xF0\x9F\x92\x8E"},
      {"bad\xFFname", "bad" + replacement + "name"},
      {"\xC3", replacement},                    // cut short at the end
      {"\xC3(", replacement + "("},             // no continuation byte
      {"\xC0\xAF", replacement + replacement},  // overlong form of '/'
      {"\xE0\x80\xAF", replacement + replacement + replacement},
      {"\xED\xA0\x80", replacement + replacement + replacement},  // a surrogate
      {"\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},
      {"\x80", replacement},
      {"latin-1 caf\xE9.hkl", "latin-1 caf" + replacement + ".hkl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(is_valid_utf8(c.text), c.text == c.repaired);
    EXPECT_EQ(valid_utf8(c.text), c.repaired);
    EXPECT_TRUE(is_valid_utf8(valid_utf8(c.text)));
  }
}

}  // namespace
