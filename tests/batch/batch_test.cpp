// What every verb shares: the values written on the command line, the dispatch on the first
// argument, and the exit statuses of usage errors and unreadable files.
#include <gtest/gtest.h>

#include "batch/batch.h"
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
      {"1", 1},      {"-1", 2},  {"2/m", 5},   {"4/mmm", 16}, {"-3m1", 23}, {"-31m", 24},
      {"m-3m", 37},  {"37", 37}, {"16", 16},   {"5", 5},      {"12", 12},
      // These numbers are also symbols, and the symbol wins.
      {"2", 3},      {"3", 17},  {"4", 9},     {"6", 25},     {"23", 33},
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

}  // namespace
