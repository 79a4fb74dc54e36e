// Console operations: line fields, confirmation, free-form number reads, end of input.
#include <array>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// The 70-character line gives its first 64 characters and the other 6 are dropped, so the second
// call starts on the next line. That line holds only a carriage return, which counts as no text,
// and an empty answer comes back as 64 blanks, never as a shorter string.
TEST(Console, GetCommandKeepsSixtyFourCharacters) {
  Scripted_console s(std::string(70, 'x') + "\n\r\n");
  EXPECT_EQ(s.console.get_command(), std::string(64, 'x'));
  EXPECT_EQ(s.console.get_command(), std::string(64, ' '));
}

// Only the first character counts and it is upper-cased, so "yes", "Y" and "y" all give 'Y'. An
// empty line gives a blank, not 'N', so callers have to test for 'Y' rather than for the absence
// of 'N'.
TEST(Console, AskConfirmation) {
  Scripted_console s("yes\nY\ny\n\nn\n");
  EXPECT_EQ(s.console.ask_confirmation(), 'Y');
  EXPECT_EQ(s.console.ask_confirmation(), 'Y');
  EXPECT_EQ(s.console.ask_confirmation(), 'Y');
  EXPECT_EQ(s.console.ask_confirmation(), ' ');
  EXPECT_EQ(s.console.ask_confirmation(), 'N');
  EXPECT_EQ(s.screen(),
            " Please confirm Y/[N]:\n Please confirm Y/[N]:\n Please confirm Y/[N]:\n"
            " Please confirm Y/[N]:\n Please confirm Y/[N]:\n");
}

TEST(Console, ReadNumberTakesTheFirstTwoCharacters) {
  struct Case {
    const char* answer;
    int32_t expected;
  };
  // An answer is cut to two characters before it is judged: "123" is read as 12, while "1.5"
  // becomes "1." and is refused. "  5" is two blanks by then and counts as no answer. "0" shows
  // that a typed zero is stored, unlike an empty answer.
  const Case cases[] = {{"3", 3},    {"12", 12}, {"-1", -1}, {"+5", 5},   {" 7", 7},  {"7,", 7},
                        {"123", 12}, {"", 77},   {"a", 77},  {"1.5", 77}, {"/", 77},  {"  5", 77},
                        {"-", 77},   {"2*", 77}, {",3", 77}, {"5/", 5},   {"1a", 77}, {"0", 0}};
  for (const Case& c : cases) {
    Scripted_console s(std::string(c.answer) + "\n");
    // No answer in the table reads as 77, so finding it afterwards means that read_number left the
    // target alone.
    int32_t target = 77;
    s.console.read_number(target);
    EXPECT_EQ(target, c.expected) << '"' << c.answer << '"';
  }
}

TEST(Console, ReadIntegerList) {
  struct Case {
    const char* input;
    std::array<int32_t, 9> expected;
    const char* screen;
  };
  // Values are separated by blanks, commas or line ends. An empty place between commas gives 0,
  // "3*4" means 4 three times, "2*" skips two places, and "/" ends the list with the rest 0.
  // Surplus numbers such as the final 7 or 10 are ignored. A bad item discards the whole answer:
  // after "5 5 x", the reply ",3/" gives 0 3 0 and no 5 survives.
  const Case cases[] = {
      {"1 0 0 0 1 0 0 0 1\n", {1, 0, 0, 0, 1, 0, 0, 0, 1}, ""},
      {"0 1 0\n1 0 0\n0 0 -1 7\n", {0, 1, 0, 1, 0, 0, 0, 0, -1}, ""},
      {"1,0,0,0,1,0,0,0,-1\n", {1, 0, 0, 0, 1, 0, 0, 0, -1}, ""},
      {"1 2 /\n", {1, 2, 0, 0, 0, 0, 0, 0, 0}, ""},
      {"1,,3 3*4 2*-1 9\n", {1, 0, 3, 4, 4, 4, -1, -1, 9}, ""},
      {"1 2 1.0 5\n1 1 1 1 1 1 1 1 1\n",
       {1, 1, 1, 1, 1, 1, 1, 1, 1},
       " Invalid input. Type nine integers:\n"},
      {"a\n2/\n", {2, 0, 0, 0, 0, 0, 0, 0, 0}, " Invalid input. Type nine integers:\n"},
      {"5 5 x\n,3/\n", {0, 3, 0, 0, 0, 0, 0, 0, 0}, " Invalid input. Type nine integers:\n"},
      {"2*,1/\n", {0, 0, 1, 0, 0, 0, 0, 0, 0}, ""},
      {"9*7\n", {7, 7, 7, 7, 7, 7, 7, 7, 7}, ""},
      {"1 2 3\n\n4 5 6 7 8 9 10\n", {1, 2, 3, 4, 5, 6, 7, 8, 9}, ""},
  };
  for (const Case& c : cases) {
    Scripted_console s(c.input);
    // Earlier content must not show through where the answer leaves an element unset.
    std::array<int32_t, 9> values;
    values.fill(77);
    s.console.read_integer_list(values.data(), 9);
    EXPECT_EQ(values, c.expected) << c.input;
    EXPECT_EQ(s.screen(), c.screen) << c.input;
  }
}

TEST(Console, EndOfInputStopsWithStatusTwo) {
  Scripted_console s("1 2 3\n");
  std::array<int32_t, 9> values{};
  try {
    s.console.read_integer_list(values.data(), 9);
    // Reached only if the read returns normally with three of its nine numbers supplied.
    FAIL() << "no stop";
  } catch (const Program_stop& stop) {
    EXPECT_EQ(stop.status, 2);
    EXPECT_FALSE(stop.message.empty());
  }
}

TEST(Console, ClearScreenComesAfterPendingOutput) {
  Scripted_console s("");
  s.console.line(" before");
  s.console.clear_screen();
  // The text written before the clear has to precede the marker, otherwise the user would see it
  // after the screen was wiped.
  EXPECT_EQ(s.screen(), std::string(" before\n") + clear_marker + "\n");
}

}  // namespace
