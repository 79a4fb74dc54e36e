// The HKLF 5 reader: fixed columns, implied decimals, exponents, stop rules, overlap chains.
#include <sys/stat.h>

#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <cstring>

#include "core_test_support.h"
#include "files/input_file.h"
#include "hklf5/hklf5_format.h"
#include "hklf5/hklf5_reader.h"
#include "list_check.h"
#include "text/number_reading.h"

namespace {

TEST(ReadFields, RealFieldForms) {
  struct Case {
    const char* field;
    float expected;
  };
  const Case cases[] = {
      {"    1234", 12.34f}, {"      12", 0.12f},  {"  150.00", 150.0f},   {"     150", 1.50f},
      {" 12.3400", 12.34f}, {"  1.5E+2", 150.0f}, {"   1.5D2", 150.0f},   {"   1.5+2", 150.0f},
      {"  1.5e-1", 0.15f},  {"        ", 0.0f},   {" -5.7644", -5.7644f}, {"126898. ", 126898.0f},
      {"1 2 . 5 ", 12.5f},  {"    15E1", 1.5f},   {"    -.5 ", -0.5f},    {"99998.01", 99998.01f},
  };
  for (const Case& c : cases) {
    const auto value = parse_real_field(c.field, 2);
    ASSERT_TRUE(value.has_value()) << c.field;
    EXPECT_EQ(*value, c.expected) << c.field;
  }
  // A sign, point or exponent needs mantissa digits; only an all-blank field reads as 0.
  for (const char* bad : {"  12.3x ", "\t  12.30", " 1.2.3  ", "  1.5E  ", "  --1.0 ", " 1.0E2.5",
                          "   -    ", "    .   ", "    E5  ", "   -.   "}) {
    EXPECT_FALSE(parse_real_field(bad, 2).has_value()) << bad;
  }
}

// Plain decimal fields are converted by a short route; it must give the float nearest to the
// decimal value, as the general route through from_chars does: every F8.2 value up to 99999.99
// in steps that cross many float rounding boundaries, and random fields of up to 9 digits with
// 0 to 7 decimals.
TEST(ReadFields, PlainFieldsRoundToTheNearestFloat) {
  const auto nearest = [](uint32_t mantissa, int decimals) {
    const std::string text = std::to_string(mantissa) + "e-" + std::to_string(decimals);
    float value = 0.0f;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
  };
  const auto field_text = [](uint32_t mantissa, int decimals, bool negative) {
    std::string digits = std::to_string(mantissa);
    const std::size_t least = static_cast<std::size_t>(decimals) + 1;
    if (digits.size() < least) digits = std::string(least - digits.size(), '0') + digits;
    const std::size_t point = digits.size() - static_cast<std::size_t>(decimals);
    std::string text = negative ? "-" : "";
    text.append(digits, 0, point);
    text += '.';
    text.append(digits, point);
    return text;
  };
  std::mt19937 random(8);
  for (uint32_t mantissa = 0; mantissa < 10000000u; mantissa += 1 + random() % 97) {
    const std::string field = field_text(mantissa, 2, false);
    const auto value = parse_real_field(field, 2);
    ASSERT_TRUE(value.has_value()) << field;
    ASSERT_EQ(*value, nearest(mantissa, 2)) << field;
  }
  for (int i = 0; i < 200000; ++i) {
    const uint32_t mantissa = static_cast<uint32_t>(random() % 1000000000u);
    const int decimals = static_cast<int>(random() % 8);
    const bool negative = random() % 2 == 0;
    const std::string field = field_text(mantissa, decimals, negative);
    const auto value = parse_real_field(field, 2);
    ASSERT_TRUE(value.has_value()) << field;
    const float magnitude = nearest(mantissa, decimals);
    ASSERT_EQ(*value, negative ? -magnitude : magnitude) << field;
    ASSERT_EQ(std::signbit(*value), negative) << field;
  }
}

// Whole lines take a short route when every field has the form a writer gives it; the result
// must be what the field readers give, for those forms and for the odd ones next to them.
TEST(ReadFields, LinesReadAsTheirFieldsRead) {
  const char* int_fields[] = {"   1", "  -3", "  12",  "-999", "9999", "   0",    "  -0",   "  +7",
                              " - 3", "1 2 ", "    ",  "   -", " 1-2", "  1x",    "0012",   "+  5",
                              " -12", "-+12", "\t  1", "  1/", "  :1", "\xb1  1", "  -\xb0"};
  const char* real_fields[] = {"   12.34",
                               "   -0.00",
                               "-1234.56",
                               "99999.99",
                               "    0.50",
                               "    -.50",
                               "   .5   ",
                               "  150.00",
                               "    1234",
                               " 12.3400",
                               "  1.5E+2",
                               "   1.5+2",
                               "1 2 . 5 ",
                               "  - 1.00",
                               "  +12.00",
                               "      .5",
                               "   12.3x",
                               "-0000.01",
                               "12345.67",
                               "+1234.56",
                               "1234-.56",
                               "  12:.34",
                               " 1 23.45",
                               "  -12.3 ",
                               "   12,34",
                               "  \xb1"
                               "12.34",
                               "   12.3\xb4"};
  std::mt19937 random(12);
  const auto pick = [&random](const auto& fields) {
    return std::string(fields[random() % std::size(fields)]);
  };
  for (int i = 0; i < 20000; ++i) {
    const std::string line = pick(int_fields) + pick(int_fields) + pick(int_fields) +
                             pick(real_fields) + pick(real_fields) + pick(int_fields);
    Hklf5_line parsed;
    Hklf5_line by_fields;
    const bool ok = parse_hklf5_line(line, parsed);
    ASSERT_EQ(ok, parse_hklf5_fields(line, by_fields)) << line;
    if (!ok) continue;
    ASSERT_EQ(parsed.h, by_fields.h) << line;
    ASSERT_EQ(parsed.k, by_fields.k) << line;
    ASSERT_EQ(parsed.l, by_fields.l) << line;
    ASSERT_EQ(std::bit_cast<uint32_t>(parsed.intensity),
              std::bit_cast<uint32_t>(by_fields.intensity))
        << line;
    ASSERT_EQ(std::bit_cast<uint32_t>(parsed.sigma), std::bit_cast<uint32_t>(by_fields.sigma))
        << line;
    ASSERT_EQ(parsed.component, by_fields.component) << line;
  }
}

TEST(ReadFields, IntFieldForms) {
  EXPECT_EQ(parse_int_field("  -2"), -2);
  EXPECT_EQ(parse_int_field(" 1 2"), 12);
  EXPECT_EQ(parse_int_field("    "), 0);
  EXPECT_FALSE(parse_int_field("  1-").has_value());
  EXPECT_FALSE(parse_int_field(" 1.0").has_value());
  EXPECT_FALSE(parse_int_field("   -").has_value());
  EXPECT_FALSE(parse_int_field(" +  ").has_value());
}

TEST(Reader, TouchingFieldsAndShortLines) {
  Hklf5_line line;
  ASSERT_TRUE(parse_hklf5_line("   2   0   099998.01 1234.56  -2 trailing text", line));
  EXPECT_EQ(line.h, 2);
  EXPECT_EQ(line.intensity, 99998.01f);
  EXPECT_EQ(line.sigma, 1234.56f);
  EXPECT_EQ(line.component, -2);
  ASSERT_TRUE(parse_hklf5_line("   1   2   3", line));
  EXPECT_EQ(line.intensity, 0.0f);
  EXPECT_EQ(line.sigma, 0.0f);
  EXPECT_EQ(line.component, 0);
}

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
      {"   1   0   0  100.00    1.00   1\n   0   0   0  garbage\n"
       "   2   0   0  100.00    1.00   1\n",
       1},
      // data ending inside a group: its members are dropped
      {"   1   0   0  100.00    1.00   1\n   2   0   0  100.00    1.00  -2\n", 1},
  };
  for (const Case& c : cases) {
    Test_list list(c.text);
    EXPECT_EQ(list.reflection_count, c.count) << c.text;
    EXPECT_EQ(list.check(), "") << c.text;
  }
}

// How reading ended, from the text and from a file alike: the kind, the reason, the line,
// the lines after it, and an overlap group dropped for want of its closing line.
TEST(Reader, RecordsHowReadingEnded) {
  using Kind = Read_end::Kind;
  using Reason = Read_end::Reason;
  const std::string a = "   1   0   0  100.00    1.00   1\n";
  const std::string b = "   2   0   0  100.00    1.00   1\n";
  const std::string member = "   3   0   0  100.00    1.00  -2\n";
  const std::string zeros = "   0   0   0    0.00    0.00   0\n";
  struct Case {
    std::string text;
    Kind kind;
    Reason reason;
    int64_t line;
    int64_t lines_after;
    int64_t data_lines_after;
    int64_t group_line;
    int64_t group_lines;
    const char* report;
  };
  const Case cases[] = {
      {a + b, Kind::end_of_file, Reason::none, 0, 0, 0, 0, 0, ""},
      {a + b + zeros + "CELL 1 2 3\n\n", Kind::zero_indices, Reason::none, 3, 2, 1, 0, 0, ""},
      // A letter O typed for a zero in line 2.
      {a + "   O   0   0  100.00    1.00   1\n" + b + b + "   4   4   4", Kind::stopped,
       Reason::unreadable_line, 2, 3, 3, 0, 0,
       "reading stopped at line 2 (unreadable line); 3 lines after it were not read."},
      {a + "\n" + b, Kind::stopped, Reason::blank_line, 2, 1, 1, 0, 0,
       "reading stopped at line 2 (blank line); 1 line after it was not read."},
      // Blank lines at the end cost nothing.
      {a + " \r\n\n\t\n", Kind::stopped, Reason::blank_line, 2, 2, 0, 0, 0, ""},
      {a + "   2   0   0  1.0E39    1.00   1\n" + b, Kind::stopped, Reason::value_out_of_range, 2,
       1, 1, 0, 0, "reading stopped at line 2 (value out of range); 1 line after it was not read."},
      {a + "   2   0   0  100.00  1.0E39   1\n", Kind::stopped, Reason::value_out_of_range, 2, 0, 0,
       0, 0, "reading stopped at line 2 (value out of range); 0 lines after it were not read."},
      {a + member + member, Kind::end_of_file, Reason::none, 0, 0, 0, 2, 2,
       "the overlap group from line 2 has no closing line: its 2 lines were dropped."},
      {a + member + zeros, Kind::zero_indices, Reason::none, 3, 0, 0, 2, 1,
       "the overlap group from line 2 has no closing line: its 1 line was dropped."},
      {a + member + "x\n" + b, Kind::stopped, Reason::unreadable_line, 3, 1, 1, 2, 1,
       "reading stopped at line 3 (unreadable line); 1 line after it was not read; the overlap "
       "group from line 2 has no closing line: its 1 line was dropped."},
  };
  Temp_dir dir;
  for (const Case& c : cases) {
    Read_result from_text = read_hklf5_text(c.text);
    Read_result from_file = read_hklf5_file(dir.write("end.hkl", c.text).string());
    for (const Read_result* result : {&from_text, &from_file}) {
      const Read_end& end = result->end;
      EXPECT_EQ(end.kind, c.kind) << c.text;
      EXPECT_EQ(end.reason, c.reason) << c.text;
      EXPECT_EQ(end.line, c.line) << c.text;
      EXPECT_EQ(end.lines_after, c.lines_after) << c.text;
      EXPECT_EQ(end.data_lines_after, c.data_lines_after) << c.text;
      EXPECT_EQ(end.dropped_group_line, c.group_line) << c.text;
      EXPECT_EQ(end.dropped_group_lines, c.group_lines) << c.text;
      EXPECT_EQ(read_end_report(end), c.report) << c.text;
    }
  }
}

// The lines after the stop are counted across the reader's 1 MiB blocks.
TEST(Reader, CountsTheLinesAfterTheStopAcrossBlocks) {
  std::string text = "   1   0   0  100.00    1.00   1\n   2   0   0  1x0.00    1.00   1\n";
  int64_t after = 0;
  while (text.size() < (3u << 20)) {
    text += "   3   0   0  100.00    1.00   1\n";
    ++after;
  }
  text += "last line without a line feed";
  ++after;
  Temp_dir dir;
  const Read_result result = read_hklf5_file(dir.write("long.hkl", text).string());
  EXPECT_EQ(result.reflection_count, 1);
  EXPECT_EQ(result.end.line, 2);
  EXPECT_EQ(result.end.lines_after, after);
  EXPECT_EQ(result.end.data_lines_after, after);
}

// A stream (standard input) is read as a file is, except that a line longer than any line of
// data stops the reading without being gathered whole, and the lines after the stop are
// counted for at most 64 MiB: the rest of a cut line is no line of its own.
TEST(Reader, StreamsStopAtOverlongLinesAndCountTheRestWithinALimit) {
  const std::string first = "   1   0   0  100.00    1.00   1\n";
  const std::string after = "   3   0   0  100.00    1.00   1\n   4   0   0  100.00    1.00   1\n";
  const struct {
    std::string text;
    int64_t line;
    int64_t lines_after;
    bool counted;
  } cases[] = {
      {first + after, 0, 0, true},
      {first + std::string(3 * stream_line_limit, ' ') + "x\n" + after, 2, 2, true},
      {first + std::string(stream_line_limit, 'x') + "\n" + after, 2, 2, true},
      {first + std::string(stream_line_limit + 1, '\0'), 2, 0, true},
      {first + "   0   0   0    0.00    0.00   0\n" + std::string(rest_count_limit + 10, '\n'), 2,
       static_cast<int64_t>(rest_count_limit), false},
  };
  for (const auto& c : cases) {
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    std::fwrite(c.text.data(), 1, c.text.size(), stream);
    std::rewind(stream);
    const Read_result result = read_hklf5_stream(stream);
    std::fclose(stream);
    SCOPED_TRACE(c.line);
    EXPECT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.end.line, c.line);
    EXPECT_EQ(result.end.lines_after, c.lines_after);
    EXPECT_EQ(result.end.rest_counted, c.counted);
    if (c.line == 2 && c.counted) {
      EXPECT_EQ(result.end.reason, Read_end::Reason::unreadable_line);
      EXPECT_EQ(read_end_report(result.end).empty(), false);
    }
  }
}

// A decimal number of any length is the float nearest to it: leading zeros and long fractions
// beyond 38 digits included, as from_chars reads the same digits.
TEST(ReadFields, LongNumbersRoundToTheNearestFloat) {
  EXPECT_EQ(parse_real_field("123.45000000000000000000000000000000000000000001", 0), 123.45f);
  EXPECT_EQ(parse_real_field("0000000000000000000000000000000000000000001.5", 0), 1.5f);
  EXPECT_EQ(parse_real_field("-.000000000000000000000000000000000000000000025E+40", 0), -0.00025f);
  std::mt19937 random(12);
  for (int i = 0; i < 2000; ++i) {
    // 30 to 80 digits with the point somewhere among them.
    const int digits = 30 + static_cast<int>(random() % 51);
    const int point = static_cast<int>(random() % static_cast<uint32_t>(digits));
    std::string text;
    for (int d = 0; d < digits; ++d) {
      if (d == point) text.push_back('.');
      text.push_back(static_cast<char>('0' + random() % 10));
    }
    float expected = 0.0f;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), expected);
    if (parsed.ec != std::errc()) continue;  // beyond the float range
    EXPECT_EQ(parse_real_field(text, 0), expected) << text;
  }
}

// Editors on Windows start a file with a UTF-8 byte-order mark; it is skipped before the
// first line, nowhere else.
TEST(Reader, ByteOrderMarkBeforeTheFirstLine) {
  const std::string mark = "\xEF\xBB\xBF";
  const std::string line = "   1   0   0  100.00    1.00   1\r\n";
  Temp_dir dir;
  for (const bool from_file : {false, true}) {
    const auto read = [&](const std::string& text) {
      return from_file ? read_hklf5_file(dir.write("bom.hkl", text).string())
                       : read_hklf5_text(text);
    };
    const Read_result first = read(mark + line + line);
    EXPECT_EQ(first.reflection_count, 2) << from_file;
    EXPECT_EQ(first.end.kind, Read_end::Kind::end_of_file) << from_file;
    const Read_result second = read(line + mark + line);
    EXPECT_EQ(second.reflection_count, 1) << from_file;
    EXPECT_EQ(second.end.reason, Read_end::Reason::unreadable_line) << from_file;
  }
}

// A device is refused (its bytes need not end); a pipe reads like a file.
TEST(Reader, DevicesAreRefusedPipesRead) {
#ifdef _WIN32
  GTEST_SKIP() << "/dev/zero and named pipes in the file system are POSIX";
#else
  const Read_result device = read_hklf5_file("/dev/zero");
  EXPECT_EQ(device.error, "not a regular file");
  Temp_dir dir;
  const auto pipe = dir.path() / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::thread writer([&] {
    std::ofstream(pipe) << "   1   0   0  100.00    1.00   1\n   2   0   0  100.00    1.00   1\n";
  });
  const Read_result piped = read_hklf5_file(pipe.string());
  writer.join();
  EXPECT_TRUE(piped.ok()) << piped.error;
  EXPECT_EQ(piped.reflection_count, 2);
#endif
}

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
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->component, -2);
  EXPECT_EQ(first->prev_overlap, nullptr);
  EXPECT_EQ(first->group_head, main);
  EXPECT_EQ(first->next_overlap->component, -3);
  EXPECT_EQ(first->next_overlap->group_head, main);
  EXPECT_EQ(first->next_overlap->min_h, 3);
  EXPECT_EQ(main->next->next_overlap, nullptr);
  EXPECT_EQ(list.max_intensity, 300.0f);
  // The standard walk visits the main node before its members.
  EXPECT_EQ(walk_next(main), first);
  EXPECT_EQ(walk_next(first->next_overlap), main->next);
}

TEST(Reader, AllNegativeIntensitiesKeepMaxAtZero) {
  Test_list list("   1   0   0  -10.00    1.00   1\n   2   0   0   -5.00    1.00   1\n");
  EXPECT_EQ(list.max_intensity, 0.0f);
}

TEST(Reader, MissingEmptyAndUnreadableFiles) {
  Temp_dir dir;
  Read_result missing = read_hklf5_file((dir.path() / "nothing.hkl").string());
  EXPECT_EQ(missing.error, "No such file or directory");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "nothing.hkl"));
  Read_result empty = read_hklf5_file(dir.write("empty.hkl", "").string());
  EXPECT_EQ(empty.error, "no reflections");
  Read_result directory = read_hklf5_file(dir.path().string());
  EXPECT_EQ(directory.error, "Is a directory");
}

// Every real reflection file of the shared data: the number of data lines before the end
// (terminator, blank line or end of file), the largest intensity, the overlap groups, and
// every list invariant. Among them: CRLF line ends, intensities touching the l field, a
// terminator without a final line feed, text after the terminator, five fields only.
TEST(Reader, RealDataFiles) {
  struct Case {
    const char* name;
    int32_t count;
    float max_intensity;
    int32_t groups;
  };
  const Case cases[] = {
      {"hklf5_crystals_bruce_shelx5.hkl", 11930, 9999.99f, 4261},
      {"hklf5_derived_gsas2_2b_merotwin.hkl", 16870, 3252.91f, 8435},
      {"hklf5_derived_crystals_hibflq_merotwin.hkl", 7226, 8617.96f, 3613},
      {"hklf5_synthetic_zucker2_partial_overlap.hkl", 158754, 9999.99f, 39689},
      {"hklf4_crystals_bruce_shelx4.hkl", 7667, 99998.01f, 0},
      {"hklf4_crystals_CCDC677069_batches.hkl", 33480, 999999.0f, 0},
      {"hklf4_crystals_hibflq_merotwin.hkl", 3613, 8617.96f, 0},
      {"hklf4_gsas2_2b_merotwin.hkl", 8435, 3252.91f, 0},
      {"hklf4_finalcif_DK_Zucker2_batches.hkl", 119065, 9999.99f, 0},
      {"hklf4_finalcif_SH2185_Cu.hkl", 17407, 999999.0f, 0},
      {"hklf4_finalcif_twinabs_twin4.hkl", 3952, 9999.99f, 0},
      {"hklf4_structurefinder_DK_NTD106c.hkl", 15742, 9999.99f, 0},
  };
  for (const Case& c : cases) {
    const auto path = realdata_file(c.name);
    if (path.empty()) GTEST_SKIP() << "no shared real data";
    Read_result result = read_hklf5_file(path.string());
    ASSERT_TRUE(result.ok()) << c.name << ": " << result.error;
    EXPECT_EQ(result.reflection_count, c.count) << c.name;
    EXPECT_EQ(result.max_intensity, c.max_intensity) << c.name;
    EXPECT_EQ(check_list(result.head, result.reflection_count), "") << c.name;
    int32_t groups = 0;
    int32_t own_triples = 0;
    for (const Reflection_list* x = result.head; x != nullptr; x = walk_next(x)) {
      if (x->next_overlap != nullptr) ++groups;
      if (x->min_h == x->h && x->min_k == x->k && x->min_l == x->l) ++own_triples;
    }
    EXPECT_EQ(groups, c.groups) << c.name;
    EXPECT_EQ(own_triples, c.count) << c.name << ": canonical triples under point group 1";
  }
}

// The file reader hands the reader the same lines as the text reader: line ends with and
// without CR, a last line without a line feed, a CR alone at the end.
TEST(Reader, FileAndTextGiveTheSameList) {
  const char* texts[] = {
      "   1   0   0  100.00    1.00   1\r\n   2   0   0   50.00    2.00  -2\r\n"
      "   3   0   0   50.00    2.00   1\r\n",
      "   1   0   0  100.00    1.00   1\n   2   0   0   50.00    2.00   2",
      "   1   0   0  100.00    1.00   1\r\n   2   0   0   50.00    2.00   2\r",
      "   1   0   0  100.00    1.00   1\r\n\r\n   2   0   0   50.00    2.00   2\r\n",
  };
  Temp_dir dir;
  for (const char* text : texts) {
    Read_result from_file = read_hklf5_file(dir.write("lines.hkl", text).string());
    Read_result from_text = read_hklf5_text(text);
    ASSERT_TRUE(from_file.ok()) << text;
    EXPECT_EQ(from_file.reflection_count, from_text.reflection_count) << text;
    EXPECT_EQ(list_lines(from_file.head), list_lines(from_text.head)) << text;
    EXPECT_EQ(check_list(from_file.head, from_file.reflection_count), "") << text;
  }
}

// A carriage return alone ends a line as a line feed does (CR-only files), mixed with the
// other line ends too; the lines after the 0 0 0 line are counted with the same ends.
TEST(Reader, LoneCarriageReturnsEndLines) {
  const std::string a = "   1   0   0  100.00    1.00   1";
  const std::string b = "   2   0   0   50.00    2.00   1";
  const std::string zeros = "   0   0   0    0.00    0.00   0";
  const struct {
    std::string text;
    int32_t reflections;
    int64_t lines_after;
  } cases[] = {
      {a + "\r" + b + "\r" + a + "\r", 3, 0},
      {a + "\r" + b + "\n" + a + "\r\n" + b, 4, 0},
      {a + "\r" + b + "\r" + zeros + "\r" + a + "\r" + b + "\r\n" + a, 2, 3},
      // CR CR LF: the second CR ends an empty line, where reading stops.
      {a + "\r\r\n" + b + "\r\n", 1, 1},
  };
  Temp_dir dir;
  for (const auto& c : cases) {
    Read_result from_file = read_hklf5_file(dir.write("cr.hkl", c.text).string());
    Read_result from_text = read_hklf5_text(c.text);
    for (const Read_result* result : {&from_file, &from_text}) {
      EXPECT_EQ(result->reflection_count, c.reflections) << c.text;
      EXPECT_EQ(result->end.lines_after, c.lines_after) << c.text;
    }
    EXPECT_EQ(list_lines(from_file.head), list_lines(from_text.head)) << c.text;
  }
}

// Files larger than the reader's 1 MiB block: lines that straddle block boundaries, a CR LF
// pair split between two blocks, and a lone CR as the last byte of a block, read like any
// other line.
TEST(Reader, LinesAcrossReadBlocks) {
  for (const char* end : {"\n", "\r\n", "\r"}) {
    const bool crlf = std::string(end) != "\n";  // a CR in the line end
    std::string text = "   1   1   1    1.00    1.00   1";
    // With CR LF the first line gets 17 characters more (ignored past column 32), with a CR
    // alone 1 more, so that the CR falls on the last byte of the first block.
    if (crlf) text += std::string(end) == "\r" ? " " : "  comment to pad.";
    text += end;
    int32_t lines = 1;
    while (text.size() < (1u << 20) + 200000) {
      std::string line;
      append_hklf5_line(line, {lines % 50 + 1, lines % 7, -(lines % 11)},
                        static_cast<float>(lines % 900), 1.0f, lines % 3 == 0 ? -2 : 1);
      if (crlf) {
        line.pop_back();
        line += end;
      }
      text += line;
      ++lines;
    }
    if (crlf) {
      ASSERT_EQ(text.substr((1u << 20) - 1, std::strlen(end)), end);
    }
    Temp_dir dir;
    Read_result from_file = read_hklf5_file(dir.write("big.hkl", text).string());
    Read_result from_text = read_hklf5_text(text);
    ASSERT_TRUE(from_file.ok()) << from_file.error;
    EXPECT_EQ(from_file.reflection_count, from_text.reflection_count) << end;
    EXPECT_EQ(from_file.reflection_count, lines) << end;
    EXPECT_TRUE(list_lines(from_file.head) == list_lines(from_text.head)) << end;
  }
}

}  // namespace

namespace {

// A file changed between its opening and the end of its reading (truncated, or rewritten in
// place with the same size) is a failed read with the reason; a file left alone reads.
TEST(Reader, AFileChangedWhileItIsReadIsAFailedRead) {
  namespace fs = std::filesystem;
  const std::string text = "   1   0   0  100.00    1.00   1\n   2   0   0   50.00    2.00   1\n";
  const struct {
    const char* change;
    const char* error;
  } cases[] = {
      {"none", ""},
      {"truncated", "the file changed while it was read (size 66 -> 33 bytes)"},
      {"rewritten", "the file changed while it was read (its modification time changed)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    Temp_dir dir;
    const fs::path path = dir.write("data.hkl", text);
    std::FILE* file = std::fopen(path.string().c_str(), "rb");
    ASSERT_NE(file, nullptr);
    const File_state at_open = file_state(file);
    if (std::string(c.change) == "truncated") fs::resize_file(path, 33);
    if (std::string(c.change) == "rewritten") {
      fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
    }
    const Read_result result = read_hklf5_opened(file, at_open);
    std::fclose(file);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.read_failed, *c.error != 0);
    EXPECT_EQ(result.head == nullptr, *c.error != 0);
  }
}

}  // namespace
