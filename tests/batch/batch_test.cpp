// What every verb shares: the values written on the command line, the dispatch on the first
// argument, and the exit statuses of usage errors and unreadable files.
#include <gtest/gtest.h>

#include "batch/batch.h"

#include <bit>
#include <charconv>
#include <cstdlib>
#include <random>
#include "test_support.h"

namespace {

const std::filesystem::path example =
    std::filesystem::path(DRAVELKORN_SOURCE_DIR) / "examples" / "twin_2fold.hkl";

int usage_status_of(const std::function<void()>& parse) {
  try {
    parse();
  } catch (const Batch_error& error) {
    EXPECT_NE(error.message, "");
    return error.status;
  }
  return exit_success;
}

TEST(BatchValues, PointGroupsBySymbolOrNumber) {
  const struct {
    const char* text;
    int32_t index;
  } cases[] = {
      {"1", 1},
      {"-1", 2},
      {"2/m", 5},
      {"4/mmm", 16},
      {"-3m1", 23},
      {"-31m", 24},
      {"m-3m", 37},
      {"37", 37},
      {"16", 16},
      {"5", 5},
      {"12", 12},
      // These numbers are also symbols, and the symbol wins.
      {"2", 3},
      {"3", 17},
      {"4", 9},
      {"6", 25},
      {"23", 33},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_point_group(c.text), c.index) << c.text;
  for (const char* bad : {"", "0", "38", "-2", "4/MMM", " 2/m", "2/m ", "1.0", "mm"}) {
    EXPECT_EQ(usage_status_of([&] { parse_point_group(bad); }), exit_usage) << bad;
  }
}

TEST(BatchValues, MatricesOfNineIntegers) {
  EXPECT_EQ(parse_matrix("-1 0 0 0 -1 0 0 0 1", "m"), (Index_matrix{-1, 0, 0, 0, -1, 0, 0, 0, 1}));
  EXPECT_EQ(parse_matrix(" 0,1,0, 1 0 0  0 0 -1 ", "m"),
            (Index_matrix{0, 1, 0, 1, 0, 0, 0, 0, -1}));
  EXPECT_EQ(parse_matrix("+2 0 0 0 2 0 0 0 2147483647", "m")[8], 2147483647);
  for (const char* bad : {"", "1 0 0 0 1 0 0 0", "1 0 0 0 1 0 0 0 1 0", "1 0 0 0 1 0 0 0 x",
                          "1 0 0 0 1 0 0 0 0.5", "1 0 0 0 1 0 0 0 2147483648", "1/2 0 0"}) {
    EXPECT_EQ(usage_status_of([&] { parse_matrix(bad, "m"); }), exit_usage) << bad;
  }
}

TEST(BatchJson, ComputedFloatsAndTheirUndefinedCases) {
  nlohmann::ordered_json object;
  put_real(object, "a", 0.1f);
  put_real(object, "b", 618.0735f);
  put_real(object, "c", std::numeric_limits<float>::quiet_NaN());
  put_real(object, "d", std::numeric_limits<float>::infinity());
  // The shortest decimal that reads back as the same 32-bit value.
  EXPECT_EQ(object["a"].dump(), "0.1");
  EXPECT_EQ(static_cast<float>(object["b"].get<double>()), 618.0735f);
  EXPECT_TRUE(object["c"].is_null());
  EXPECT_TRUE(object["d"].is_null());
  EXPECT_TRUE(object["undefined"]["c"].is_string());
  EXPECT_TRUE(object["undefined"]["d"].is_string());
  EXPECT_FALSE(object["undefined"].contains("a"));
}

// Every float32 figure is written as the shortest decimal that reads back as that float (the
// JSON library's own number printing gave 15.010046000000001 for one); the layout is the
// library's dump(2) otherwise.
TEST(BatchJson, FloatsInTheirShortestFormAndTheLayoutOfTheLibrary) {
  const auto number_text = [](float value) {
    nlohmann::ordered_json object;
    put_real(object, "x", value);
    int replaced = 0;
    const std::string text = json_text(object, replaced);
    const std::size_t start = text.find(": ") + 2;
    return text.substr(start, text.find('\n', start) - start);
  };
  EXPECT_EQ(number_text(15.010046f), "15.010046");
  EXPECT_EQ(number_text(0.0f), "0.0");
  EXPECT_EQ(number_text(618.0735f), "618.0735");
  EXPECT_EQ(number_text(1e20f), "1e+20");
  EXPECT_EQ(number_text(-2.5e-5f), "-2.5e-05");
  EXPECT_EQ(number_text(123456789.0f), "123456790.0");
  std::mt19937 random(7);
  std::uniform_int_distribution<uint32_t> bits(0, 0x7F7FFFFF);
  for (int i = 0; i < 200000; ++i) {
    const float value = std::bit_cast<float>(bits(random));
    const std::string text = number_text(value);
    char shortest[32];
    const auto end =
        std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific)
            .ptr;
    const std::string digits(shortest,
                             static_cast<std::size_t>(std::find(shortest, end, 'e') - shortest));
    const auto significant = [](const std::string& t) {
      std::string d;
      for (const char c : t.substr(0, t.find('e'))) {
        if (c >= '0' && c <= '9') d += c;
      }
      d.erase(0, d.find_first_not_of('0'));
      d.erase(d.find_last_not_of('0') + 1);
      return d;
    };
    ASSERT_EQ(std::strtof(text.c_str(), nullptr), value) << text;
    ASSERT_EQ(significant(text), significant(digits)) << text << " " << digits;
  }
  // Everything but the numbers is laid out as the library lays it out.
  nlohmann::ordered_json document = json_document("test");
  document["text"] = "quote \" backslash \\ tab \t control \x01 Kristall \xC3\xA4";
  document["empty_object"] = nlohmann::ordered_json::object();
  document["empty_array"] = nlohmann::ordered_json::array();
  document["nested"] = {{"list", {1, -2, 3000000000u, true, nullptr}}, {"x", 0.5}};
  document["reals"] = {0.25, -1.0, 1e-7, 1e300, 123456.789};
  int replaced = -1;
  EXPECT_EQ(json_text(document, replaced), document.dump(2) + '\n');
  EXPECT_EQ(replaced, 0);
  // A name that is not UTF-8 is carried with U+FFFD for its bad bytes, and counted.
  document["file"] = "caf\xE9.hkl";
  const std::string text = json_text(document, replaced);
  EXPECT_EQ(replaced, 1);
  EXPECT_EQ(nlohmann::json::parse(text).at("file"), "caf\xEF\xBF\xBD.hkl");
}

// Exit statuses and the one-line message on standard error, run on the real program.
TEST(BatchCommandLine, StatusesOfUsageErrorsAndUnreadableFiles) {
  Temp_dir dir;
  std::filesystem::copy_file(example, dir.path() / "data.hkl");
  dir.write("empty.hkl", "");
  std::filesystem::create_directory(dir.path() / "folder");
  const struct {
    std::vector<std::string> args;
    int status;
    const char* message;  // part of the one line on standard error
  } cases[] = {
      {{"info", "data.hkl"}, 0, ""},
      {{"info", "--help"}, 0, ""},
      {{"info"}, 1, "FILE is required"},
      {{"info", "data.hkl", "--bogus"}, 1, "--bogus"},
      {{"info", "data.hkl", "other.hkl"}, 1, "other.hkl"},
      {{"info", "missing.hkl"}, 2, "missing.hkl: No such file or directory"},
      {{"info", "empty.hkl"}, 2, "empty.hkl: no reflections"},
      {{"info", "folder"}, 2, "folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Run_result run = run_binary(c.args, "", dir.path());
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status == 0) {
      EXPECT_EQ(run.err, "");
      EXPECT_NE(run.out, "");
    } else {
      EXPECT_EQ(run.err.rfind("dravelkorn: " + c.args[0] + ": ", 0), 0u) << run.err;
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(run.out.find(clear_marker), std::string::npos);  // no screen is cleared
  }
}

// A verb's name as the first argument is the verb; ./NAME opens a file of that name in the menu,
// and "-" reads the data from standard input.
TEST(BatchCommandLine, VerbNamesFilesAndStandardInput) {
  Temp_dir dir;
  const std::string data = read_file(example);
  dir.write("info", data);
  const Run_result menu = run_binary({"./info"}, "E\ny\n", dir.path());
  EXPECT_EQ(menu.status, 0);
  EXPECT_NE(menu.out.find(" Dataset: ./info "), std::string::npos);

  const Run_result from_file = run_binary({"info", "info"}, "", dir.path());
  const Run_result from_stdin = run_binary({"info", "-"}, data, dir.path());
  EXPECT_EQ(from_file.status, 0);
  EXPECT_EQ(from_stdin.status, 0);
  EXPECT_NE(from_file.out.find("Reflections: 555\n"), std::string::npos) << from_file.out;
  EXPECT_EQ(from_stdin.out.substr(from_stdin.out.find('\n')),
            from_file.out.substr(from_file.out.find('\n')));
}

// Each verb has its help; the program's help lists the verbs beside the menu letters.
TEST(BatchCommandLine, HelpOfTheProgramAndOfEachVerb) {
  Temp_dir dir;
  const std::string program_help = run_binary({"--help"}, "", dir.path()).out;
  EXPECT_NE(program_help.find("  C  choose the point group"), std::string::npos);
  for (const char* verb : {"info", "stats", "edit", "fcf2hkl"}) {
    SCOPED_TRACE(verb);
    const Run_result run = run_binary({verb, "--help"}, "", dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find(std::string("Usage: dravelkorn ") + verb + " [OPTIONS]"),
              std::string::npos)
        << run.out;
    EXPECT_NE(program_help.find(std::string("\n  ") + verb + " "), std::string::npos);
  }
  const std::string edit_help = run_binary({"edit", "-h"}, "", dir.path()).out;
  for (const char* option : {"-p,--point-group", "-o,--output", "--delete", "--rename",
                             "--transform", "--add-twin", "--merge", "--strict"}) {
    EXPECT_NE(edit_help.find(option), std::string::npos) << option;
  }
}

// How reading ended: info says it, the other verbs warn, --strict refuses a file that stopped
// early.
TEST(BatchCommandLine, ReadingThatStoppedEarly) {
  Temp_dir dir;
  const std::string two = "   1   2   3  100.00   10.00   1\n   2   2   3  200.00   10.00   1\n";
  dir.write("whole.hkl", two);
  const std::string three = "   3   2   3  300.00   10.00   1\n";
  dir.write("stopped.hkl", two + "   x   2   3  300.00   10.00   1\n" + three);
  dir.write("ended.hkl", two + "   0   0   0    0.00    0.00   0\n" + three);

  const Run_result whole = run_binary({"info", "whole.hkl"}, "", dir.path());
  EXPECT_NE(whole.out.find("Reading: to the end of the file\n"), std::string::npos) << whole.out;
  EXPECT_EQ(whole.err, "");

  const Run_result stopped = run_binary({"info", "stopped.hkl", "--json"}, "", dir.path());
  EXPECT_EQ(stopped.status, 0);
  const nlohmann::json reading = nlohmann::json::parse(stopped.out).at("reading");
  EXPECT_EQ(reading.at("ended"), "stopped");
  EXPECT_EQ(reading.at("line"), 3);
  EXPECT_EQ(reading.at("reason"), "unreadable line");
  EXPECT_EQ(reading.at("lines_after"), 1);
  EXPECT_EQ(reading.at("loses_data"), true);
  EXPECT_EQ(stopped.err,
            "dravelkorn: info: stopped.hkl: reading stopped at line 3 (unreadable line); 1 line "
            "after it was not read.\n");

  for (const char* verb : {"info", "stats"}) {
    const Run_result strict = run_binary({verb, "stopped.hkl", "--strict"}, "", dir.path());
    EXPECT_EQ(strict.status, 2) << verb;
    EXPECT_EQ(strict.out, "") << verb;
    EXPECT_NE(strict.err.find("reading stopped at line 3"), std::string::npos) << strict.err;
  }
  const Run_result strict_edit =
      run_binary({"edit", "stopped.hkl", "--strict", "-o", "out.hkl"}, "", dir.path());
  EXPECT_EQ(strict_edit.status, 2);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.hkl"));

  // The usual last line, with data after it: a warning, and not refused by --strict.
  const Run_result ended = run_binary({"info", "ended.hkl", "--strict"}, "", dir.path());
  EXPECT_EQ(ended.status, 0);
  EXPECT_NE(
      ended.out.find("Reading: ended at line 3 (h = k = l = 0), 1 line after it (1 with data)"),
      std::string::npos)
      << ended.out;
  EXPECT_NE(ended.err.find("ended.hkl: reading ended at line 3 (h = k = l = 0)"), std::string::npos)
      << ended.err;
}

}  // namespace
