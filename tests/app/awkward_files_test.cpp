// Reflection files as they come from other machines and editors: no final line feed, CR LF,
// tabs, very long lines, NUL bytes and non-ASCII bytes. The program never crashes; it reads
// what the column rules allow and says so in the summary, or says why nothing could be read.
#include <gtest/gtest.h>

#include "test_support.h"

namespace {

using namespace std::string_literals;

std::string reflections_shown(const std::string& screen) {
  const std::string label = " Number of reflections: ";
  const std::size_t at = screen.find(label);
  if (at == std::string::npos) return "";
  return screen.substr(at + label.size(), screen.find('\n', at) - at - label.size());
}

TEST(AwkwardFiles, OutcomesAUserCanUnderstand) {
  const std::string good = "   1   2   3  100.00   10.00   1";
  const std::string other = "   2   2   3  100.00   10.00   1";
  struct Case {
    const char* what;
    std::string content;
    int status;
    const char* shown;    // reflections in the summary, for a file that reads
    const char* message;  // standard error, for one that does not
  };
  const Case cases[] = {
      {"no final line feed", good + "\n" + other, 0, "2", ""},
      {"CR LF line ends", good + "\r\n" + other + "\r\n", 0, "2", ""},
      {"CR LF, no final line feed", good + "\r\n" + other, 0, "2", ""},
      {"tab inside a field ends the reading there",
       good + "\n   2\t  2   3  100.00   10.00   1\n" + other + "\n", 0, "1",
       "dravelkorn: in.hkl: reading stopped at line 2 (unreadable line); 1 line after it was "
       "not read.\n"},
      {"text after column 32 is ignored", good + "  \t\xc3\xa9 comment \x01\n" + other + "\n", 0,
       "2", ""},
      {"a very long line", good + std::string(200000, 'x') + "\n" + other + "\n", 0, "2", ""},
      {"NUL bytes in a field", good + "\n   2\0   2   3  100.00   10.00   1\n"s + other, 0, "1",
       "dravelkorn: in.hkl: reading stopped at line 2 (unreadable line); 1 line after it was "
       "not read.\n"},
      {"non-ASCII in a field", good + "\n   \xc3\xa9   2   3  100.00   10.00   1\n", 0, "1",
       "dravelkorn: in.hkl: reading stopped at line 2 (unreadable line); 0 lines after it were "
       "not read.\n"},
      {"only NUL bytes", std::string(64, '\0'), 2, "",
       "dravelkorn: in.hkl: reading stopped at line 1 (unreadable line); 0 lines after it were "
       "not read.\ndravelkorn: in.hkl: no reflections\n"},
      {"a tab first", "\t" + good + "\n", 2, "",
       "dravelkorn: in.hkl: reading stopped at line 1 (unreadable line); 0 lines after it were "
       "not read.\ndravelkorn: in.hkl: no reflections\n"},
      {"an empty file", "", 2, "", "dravelkorn: in.hkl: no reflections\n"},
  };
  for (const Case& c : cases) {
    Temp_dir dir;
    dir.write("in.hkl", c.content);
    const Run_result run = run_binary({"in.hkl"}, "e\ny\n", dir.path());
    EXPECT_EQ(run.status, c.status) << c.what;
    EXPECT_EQ(reflections_shown(run.out), c.shown) << c.what;
    EXPECT_EQ(run.err, c.message) << c.what;
  }
}

}  // namespace
