// A whole scripted session of the real binary on a generated data set: every screen and every
// saved file must match the stored expected files byte for byte. The data set (bench_generate
// 1200 FILE 8) is dense enough that runs of equal sort keys, merges and identical overlap
// groups abound, so any change in the order of equal keys shows.
//
// After a deliberate change of output, DRAVELKORN_UPDATE_GOLDEN=1 writes the expected files
// anew from the binary (then look at the diff before committing it).
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

const std::filesystem::path golden_dir =
    std::filesystem::path(DRAVELKORN_SOURCE_DIR) / "tests" / "app" / "golden";

// The first line in which two texts differ, with both versions; empty when they are equal.
std::string first_difference(const std::string& expected, const std::string& actual) {
  if (expected == actual) return "";
  const std::vector<std::string> want = split_lines(expected);
  const std::vector<std::string> got = split_lines(actual);
  std::size_t i = 0;
  while (i < want.size() && i < got.size() && want[i] == got[i]) ++i;
  const auto line_or_end = [](const std::vector<std::string>& lines, std::size_t n) {
    return n < lines.size() ? "\"" + lines[n] + "\"" : std::string("(end)");
  };
  return "line " + std::to_string(i + 1) + ": expected " + line_or_end(want, i) + ", got " +
         line_or_end(got, i) + " (" + std::to_string(want.size()) + " lines expected, " +
         std::to_string(got.size()) + " got)";
}

void write_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// C 4/mmm, T, M, S, D, A, I, R, C m-3m, T, M, T, C 1, T, S with the default name, X, C 4/m,
// M, T, E: each command's screen and both saved files.
TEST(GoldenSession, ScreensAndSavedFilesAreUnchanged) {
  const bool update = std::getenv("DRAVELKORN_UPDATE_GOLDEN") != nullptr;
  Temp_dir dir;
  dir.write("session.hkl", read_file(golden_dir / "session.hkl"));
  const std::string answers = read_file(golden_dir / "session_answers.txt");
  ASSERT_FALSE(answers.empty());
  const Run_result run = run_binary({"session.hkl"}, answers, dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");

  struct Output {
    const char* produced;  // in the working directory; nullptr for the screen
    const char* expected;  // in the golden folder
  };
  const Output outputs[] = {
      {nullptr, "session_screen.txt"},
      {"merged_4mmm.hkl", "session_merged_4mmm.hkl"},
      {"result1.hkl", "session_result1.hkl"},
  };
  for (const Output& output : outputs) {
    const std::string actual =
        output.produced == nullptr ? run.out : read_file(dir.path() / output.produced);
    if (update) write_text(golden_dir / output.expected, actual);
    const std::string expected = read_file(golden_dir / output.expected);
    EXPECT_FALSE(expected.empty()) << output.expected;
    EXPECT_EQ(first_difference(expected, actual), "") << output.expected;
  }
}

}  // namespace
