// The README's "Batch use": its pipeline runs as written, does what the text says, and its JSON
// example is what the program prints for the shipped example file.
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cstdlib>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "test_support.h"

namespace {

const std::filesystem::path source_dir(DRAVELKORN_SOURCE_DIR);

// The lines of the fenced block that follows the line <!-- marker --> in the README.
std::vector<std::string> readme_block(const std::string& marker) {
  const std::vector<std::string> lines = split_lines(read_file(source_dir / "README.md"));
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] != "<!-- " + marker + " -->" || lines[i + 1].rfind("```", 0) != 0) continue;
    std::vector<std::string> block;
    for (std::size_t j = i + 2; j < lines.size() && lines[j] != "```"; ++j) {
      block.push_back(lines[j]);
    }
    return block;
  }
  ADD_FAILURE() << "no block after <!-- " << marker << " -->";
  return {};
}

// A README line run by the shell in dir (or in work_dir), with the program first on PATH.
Run_result run_line(const std::string& line, const Temp_dir& dir,
                    const std::filesystem::path& work_dir = {}) {
  const std::filesystem::path program_dir = std::filesystem::path(DRAVELKORN_BINARY).parent_path();
  const std::filesystem::path cwd = work_dir.empty() ? dir.path() : work_dir;
  dir.write("line.sh", "cd '" + cwd.string() + "' && PATH='" + program_dir.string() +
                           "':\"$PATH\" && " + line + "\n");
  const std::string command = "sh '" + (dir.path() / "line.sh").string() + "' >'" +
                              (dir.path() / "line.out").string() + "' 2>'" +
                              (dir.path() / "line.err").string() + "' </dev/null";
  const int status = std::system(command.c_str());
  Run_result result;
#ifdef _WIN32
  result.status = status;
#else
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
  result.out = read_file(dir.path() / "line.out");
  result.err = read_file(dir.path() / "line.err");
  return result;
}

TEST(BatchReadme, PipelineRunsAndDoesWhatTheTextSays) {
#ifdef _WIN32
  GTEST_SKIP() << "the README's lines are POSIX shell lines";
#endif
  Temp_dir dir;
  dir.copy_examples({"twin_2fold.hkl"});
  const std::vector<std::string> commands = readme_block("batch: commands");
  ASSERT_FALSE(commands.empty());
  std::string single_info;
  std::string twinned_info;
  for (const std::string& line : commands) {
    SCOPED_TRACE(line);
    const Run_result run = run_line(line, dir);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    if (line == "dravelkorn info single.hkl") single_info = run.out;
    if (line == "dravelkorn info twinned.hkl --json") twinned_info = run.out;
  }
  // An HKLF 4 file, said to be one; made HKLF 5 of components 1 and 2, every line in a group.
  EXPECT_NE(single_info.find("Form: HKLF 4"), std::string::npos) << single_info;
  for (const std::string& line : split_lines(read_file(dir.path() / "single.hkl"))) {
    EXPECT_EQ(line.size(), 28u) << line;
  }
  ASSERT_NE(twinned_info, "");
  const nlohmann::json twinned = nlohmann::json::parse(twinned_info);
  EXPECT_EQ(twinned.at("hklf"), 5);
  EXPECT_EQ(twinned.at("component_labels"), nlohmann::json({1, 2}));
  EXPECT_EQ(twinned.at("non_overlapping"), 0);
  EXPECT_EQ(twinned.at("overlap_groups").get<int>() * 2, twinned.at("reflections").get<int>());
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "merged.hkl"));
  EXPECT_EQ(nlohmann::json::parse(read_file(dir.path() / "stats.json")).at("command"), "stats");
}

TEST(BatchReadme, JsonExampleIsTheProgramsOutput) {
#ifdef _WIN32
  GTEST_SKIP() << "the README's lines are POSIX shell lines";
#endif
  Temp_dir dir;
  dir.copy_examples({"twin_2fold.hkl"});
  std::string example;
  for (const std::string& line : readme_block("batch: stats json")) example += line + '\n';
  const Run_result run =
      run_binary({"stats", "examples/twin_2fold.hkl", "-p", "2/m", "--json"}, "", dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(nlohmann::json::parse(example), nlohmann::json::parse(run.out));
  EXPECT_EQ(example, run.out);  // also as printed
}

// The walk from HKLF 4 to HKLF 5 on the real non-merohedral twin, run from a folder beside
// which ../shared/realdata is the shared real data, as from the project's root.
TEST(BatchReadme, NonMerohedralTwinWalkthroughOnTheRealData) {
#ifdef _WIN32
  GTEST_SKIP() << "the README's lines are POSIX shell lines";
#else
  const std::filesystem::path hklf4 = realdata_file("hklf4_crystals_bruce_shelx4.hkl");
  if (hklf4.empty()) GTEST_SKIP() << "no real data";
  Temp_dir dir;
  std::filesystem::create_directories(dir.path() / "shared");
  std::filesystem::create_directory_symlink(hklf4.parent_path(),
                                            dir.path() / "shared" / "realdata");
  std::filesystem::create_directory(dir.path() / "work");
  // Lines that end in a backslash go on.
  std::vector<std::string> commands;
  bool continued = false;
  for (const std::string& line : readme_block("overlap: commands")) {
    if (continued) {
      commands.back() += '\n' + line;
    } else {
      commands.push_back(line);
    }
    continued = !line.empty() && line.back() == '\\';
  }
  ASSERT_EQ(commands.size(), 3u);
  std::string summary;
  for (const std::string& line : readme_block("overlap: summary")) summary += line + '\n';
  std::string report;
  for (const std::string& line : readme_block("overlap: twin")) report += line + '\n';

  const Run_result edit = run_line(commands[0], dir, dir.path() / "work");
  EXPECT_EQ(edit.status, 0);
  EXPECT_EQ(edit.err, summary);
  const Run_result info = run_line(commands[1], dir, dir.path() / "work");
  EXPECT_NE(info.out.find("Overlapping reflections: 4446 (in 2223 groups)"), std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find("Non-overlapping reflections: 3019"), std::string::npos) << info.out;
  const Run_result twin = run_line(commands[2], dir, dir.path() / "work");
  EXPECT_EQ(twin.status, 0);
  EXPECT_EQ(twin.out.substr(0, report.size()), report);
#endif
}

}  // namespace

namespace {

// The merge example of "Merging HKLF 5 data", run from a folder beside which ../shared/realdata
// is the shared real data: the report is the README's, and the file holds its groups.
TEST(BatchReadme, MergeExampleIsWhatTheProgramWrites) {
#ifdef _WIN32
  GTEST_SKIP() << "the README's lines are POSIX shell lines";
#else
  const std::filesystem::path hklf5 = realdata_file("hklf5_derived_gsas2_2b_merotwin.hkl");
  if (hklf5.empty()) GTEST_SKIP() << "no real data";
  Temp_dir dir;
  std::filesystem::create_directories(dir.path() / "shared");
  std::filesystem::create_directory_symlink(hklf5.parent_path(),
                                            dir.path() / "shared" / "realdata");
  std::filesystem::create_directory(dir.path() / "work");
  const std::vector<std::string> command = readme_block("merge: command");
  ASSERT_EQ(command.size(), 1u);
  std::string report;
  for (const std::string& line : readme_block("merge: report")) report += line + '\n';
  const Run_result run = run_line(command[0], dir, dir.path() / "work");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, report);
  EXPECT_EQ(split_lines(read_file(dir.path() / "work" / "2b_merged.hkl")).size(), 2u * 4553u);
#endif
}

}  // namespace
