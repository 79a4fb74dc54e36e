// The HKLF 5 reader: fixed columns, implied decimals, exponents, stop rules, overlap chains.
#include <gtest/gtest.h>

#include "reflections/hklf5_format.h"
#include "reflections/hklf5_reader.h"
#include "reflections/list_check.h"
#include "test_support.h"

namespace {

// The call reads eight columns from column 1 with two implied decimals. Blanks inside the number
// are skipped, and a written point overrides the implied decimals: "    1234" gives 12.34, but "
// 150.00" gives 150.
TEST(ReadFields, RealFieldForms) {
  struct Case {
    const char* field;
    float expected;
  };
  // The implied decimals hold with an exponent too: "    15E1" is 0.15 times 10, so 1.5. The
  // exponent may start with E, e, D or just its sign, as in "   1.5+2" for 150.
  const Case cases[] = {
      {"    1234", 12.34f}, {"      12", 0.12f}, {"  150.00", 150.0f}, {"     150", 1.50f},
      {" 12.3400", 12.34f}, {"  1.5E+2", 150.0f}, {"   1.5D2", 150.0f}, {"   1.5+2", 150.0f},
      {"  1.5e-1", 0.15f},  {"        ", 0.0f},   {" -5.7644", -5.7644f}, {"126898. ", 126898.0f},
      {"1 2 . 5 ", 12.5f},  {"    15E1", 1.5f},   {"    -.5 ", -0.5f},  {"99998.01", 99998.01f},
  };
  for (const Case& c : cases) {
    const auto value = read_real_field(c.field, 1, 8, 2);
    // The assertion guards the dereference below: an unreadable field gives an empty optional, and
    // the test returns here.
    ASSERT_TRUE(value.has_value()) << c.field;
    // The comparison is exact, so the reader must round to the same float as the compiler does for
    // the literal.
    EXPECT_EQ(*value, c.expected) << c.field;
  }
  // A sign, point or exponent needs mantissa digits; only an all-blank field reads as 0.
  for (const char* bad : {"  12.3x ", "\t  12.30", " 1.2.3  ", "  1.5E  ", "  --1.0 ", " 1.0E2.5",
                          "   -    ", "    .   ", "    E5  ", "   -.   "}) {
    // A malformed field gives no value at all, not the number read up to the bad character. A tab
    // counts as a bad character, not as a blank.
    EXPECT_FALSE(read_real_field(bad, 1, 8, 2).has_value()) << bad;
  }
}

// An optional compared with a plain number is equal only if it holds that number, so these checks
// also fail on an unreadable field.
TEST(ReadFields, IntFieldForms) {
  EXPECT_EQ(read_int_field("  -2", 1, 4), -2);
  EXPECT_EQ(read_int_field(" 1 2", 1, 4), 12);
  EXPECT_EQ(read_int_field("    ", 1, 4), 0);
  EXPECT_EQ(read_int_field("ab", 5, 4), 0);  // beyond the line: blanks
  EXPECT_FALSE(read_int_field("  1-", 1, 4).has_value());
  EXPECT_FALSE(read_int_field(" 1.0", 1, 4).has_value());
  // A lone sign is an error, although a field of blanks reads as 0.
  EXPECT_FALSE(read_int_field("   -", 1, 4).has_value());
  EXPECT_FALSE(read_int_field(" +  ", 1, 4).has_value());
}

TEST(Reader, TouchingFieldsAndShortLines) {
  Hklf5_line line;
  // Fields are cut by column, not at blanks: three indices of 4 columns, two reals of 8 and a
  // component of 4. So l = 0 and 99998.01 part correctly though they touch, and text after column
  // 32 is ignored.
  ASSERT_TRUE(parse_hklf5_line("   2   0   099998.01 1234.56  -2 trailing text", line));
  EXPECT_EQ(line.h, 2);
  EXPECT_EQ(line.intensity, 99998.01f);
  EXPECT_EQ(line.sigma, 1234.56f);
  EXPECT_EQ(line.component, -2);
  // The same object is used again, so the zeros below show that fields past the end of a short
  // line overwrite the earlier 99998.01, 1234.56 and -2.
  ASSERT_TRUE(parse_hklf5_line("   1   2   3", line));
  EXPECT_EQ(line.intensity, 0.0f);
  EXPECT_EQ(line.sigma, 0.0f);
  EXPECT_EQ(line.component, 0);
}

// Reading ends quietly at the first line that is blank, unreadable or has three zero indices, and
// keeps what came before. In the "garbage" case the zero indices or the bad field would each end
// it, and the good third line is not reached.
TEST(Reader, StopRules) {
  struct Case {
    const char* text;
    int32_t count;
  };
  const Case cases[] = {
      {"   1   0   0  100.00    1.00   1\n   2   0   0  100.00    1.00   1\n"
       "   3   0   0  100.00    1.00   1\n   0   0   0    0.00    0.00   0\n",
       3},
      {"   1   0   0  100.00    1.00   1\n   2   0   0  100.00    1.00   1\n"
       "   3   0   0  100.00    1.00   1",
       3},
      {"   1   0   0  100.00    1.00   1\n\n   2   0   0  100.00    1.00   1\n", 1},
      {"   1   0   0  100.00    1.00   1\n   2   0   0  1x0.00    1.00   1\n"
       "   3   0   0  100.00    1.00   1\n",
       1},
      {"   1   0   0  100.00    1.00   1\r\n   2   0   0  100.00    1.00   1\r\n", 2},
      {"   1   0   0  100.00    1.00   1\n   0   0   0  garbage\n   2   0   0  100.00    1.00   1\n", 1},
      // data ending inside a group: its members are dropped
      {"   1   0   0  100.00    1.00   1\n   2   0   0  100.00    1.00  -2\n", 1},
  };
  for (const Case& c : cases) {
    Test_list list(c.text);
    EXPECT_EQ(list.reflection_count, c.count) << c.text;
    EXPECT_EQ(list.check(), "") << c.text;
  }
}

// Negative components open a group and the next positive one closes it, so the third line becomes
// the main node and the two before it its members, in file order.
TEST(Reader, GroupOfThreeLines) {
  Test_list list(
      "   1   2   3  100.00    1.00  -2\n   3   2   1  200.00    2.00  -3\n"
      "   1   1   1  300.00    3.00   1\n   4   4   4  -50.00    3.00   1\n");
  ASSERT_EQ(list.check(), "");
  EXPECT_EQ(list.reflection_count, 4);
  const Reflection_list* main = list.head;
  EXPECT_EQ(main->component, 1);
  EXPECT_EQ(main->h, 1);
  const Reflection_list* first = main->next_overlap;
  // The lines below dereference the member, so the test has to stop here if the chain is missing.
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->component, -2);
  // The first member has no prev_overlap; the way back to the main node is group_head.
  EXPECT_EQ(first->prev_overlap, nullptr);
  EXPECT_EQ(first->group_head, main);
  EXPECT_EQ(first->next_overlap->component, -3);
  EXPECT_EQ(first->next_overlap->group_head, main);
  // The member's min_h comes from its own line, 3 2 1, and not from the main node's 1 1 1.
  EXPECT_EQ(first->next_overlap->min_h, 3);
  EXPECT_EQ(main->next->next_overlap, nullptr);
  EXPECT_EQ(list.max_intensity, 300.0f);
  // The standard walk visits the main node before its members.
  EXPECT_EQ(walk_next(main), first);
  EXPECT_EQ(walk_next(first->next_overlap), main->next);
}

// The maximum does not go below 0: here it is 0, not the largest value read, -5.
TEST(Reader, AllNegativeIntensitiesKeepMaxAtZero) {
  Test_list list("   1   0   0  -10.00    1.00   1\n   2   0   0   -5.00    1.00   1\n");
  EXPECT_EQ(list.max_intensity, 0.0f);
}

TEST(Reader, MissingEmptyAndUnreadableFiles) {
  Temp_dir dir;
  Read_result missing = read_hklf5_file((dir.path() / "nothing.hkl").string());
  EXPECT_EQ(missing.error, "No such file or directory");
  // A failed read must not leave a new file behind.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "nothing.hkl"));
  Read_result empty = read_hklf5_file(dir.write("empty.hkl", "").string());
  // A file that opens but holds no reflection is an error, not an empty list.
  EXPECT_EQ(empty.error, "no reflections");
  Read_result directory = read_hklf5_file(dir.path().string());
  EXPECT_EQ(directory.error, "Is a directory");
}

TEST(Reader, RealDataFiles) {
  struct Case {
    const char* name;
    int32_t count;
  };
  const Case cases[] = {
      {"hklf5_crystals_bruce_shelx5.hkl", 11930},
      {"hklf4_gsas2_2b_merotwin.hkl", 8435},
      {"hklf4_crystals_bruce_shelx4.hkl", 7667},
      {"hklf4_crystals_CCDC677069_batches.hkl", 33480},
  };
  for (const Case& c : cases) {
    const auto path = realdata_file(c.name);
    // The skip returns from the whole test, so the first file not found also leaves out those
    // after it.
    if (path.empty()) GTEST_SKIP() << "no shared real data";
    Read_result result = read_hklf5_file(path.string());
    ASSERT_TRUE(result.ok()) << c.name << ": " << result.error;
    EXPECT_EQ(result.reflection_count, c.count) << c.name;
    EXPECT_EQ(check_list(result.head, result.reflection_count), "") << c.name;
  }
}

}  // namespace
