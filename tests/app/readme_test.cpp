// The README's worked session and scripted session, replayed through the real binary: the
// answers, the screens and the start of the saved file are taken from README.md itself, so a
// change of the program or of the example that makes the manual untrue fails here.
#include <algorithm>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "batch/batch.h"
#include "console/menu.h"
#include "hklf5/hklf5_reader.h"
#include "test_support.h"

namespace {

const std::filesystem::path source_dir(DRAVELKORN_SOURCE_DIR);

// The fenced blocks that follow a marker comment such as <!-- example: screen -->, in order.
std::vector<std::vector<std::string>> blocks_after(const std::vector<std::string>& lines,
                                                   const std::string& marker) {
  std::vector<std::vector<std::string>> blocks;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] != "<!-- " + marker + " -->" || lines[i + 1].rfind("```", 0) != 0) continue;
    std::vector<std::string> block;
    std::size_t j = i + 2;
    for (; j < lines.size() && lines[j] != "```"; ++j) block.push_back(lines[j]);
    if (j == lines.size()) ADD_FAILURE() << "unclosed block after line " << i + 1;
    blocks.push_back(block);
    i = j;
  }
  return blocks;
}

// A scripted run as the README writes it: printf 'ANSWERS' | [TERM=dumb] PROGRAM FILE [> LOG].
struct Piped_command {
  std::string answers;
  std::string file;
};

Piped_command parse_piped_command(std::string line) {
  line.erase(0, line.find_first_not_of(' '));
  const std::string start = "printf '";
  const std::size_t format_end = line.find('\'', start.size());
  std::vector<std::string> words;
  if (line.rfind(start, 0) == 0 && format_end != std::string::npos) {
    std::istringstream rest(line.substr(format_end + 1));
    for (std::string word; rest >> word;) words.push_back(word);
  }
  const bool piped = !words.empty() && words.front() == "|";
  if (piped) words.erase(words.begin());
  if (!words.empty() && words.front() == "TERM=dumb") words.erase(words.begin());
  if (words.size() == 4 && words[2] == ">") words.resize(2);
  const std::string program = words.empty() ? "" : words.front();
  if (!piped || words.size() != 2 || program.size() < 10 ||
      program.compare(program.size() - 10, 10, "dravelkorn") != 0) {
    ADD_FAILURE() << "not a piped session of the form "
                     "printf '...' | [TERM=dumb] dravelkorn FILE [> LOG]: "
                  << line;
    return {};
  }
  Piped_command command;
  const std::string format = line.substr(start.size(), format_end - start.size());
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '\\') {
      command.answers += format[i];
    } else if (i + 1 < format.size() && format[i + 1] == 'n') {
      command.answers += '\n';
      ++i;
    } else {
      ADD_FAILURE() << "only \\n is expected in the printf format: " << format;
    }
  }
  command.file = words[1];
  return command;
}

// Screens as a reader sees them: the text between two clears, without the empty lines around
// it and without blanks at the ends of lines (which a page does not show).
std::vector<std::string> shown(std::vector<std::string> lines) {
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  while (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::vector<std::vector<std::string>> screens_of(const std::string& output) {
  std::vector<std::vector<std::string>> screens(1);
  for (const std::string& line : split_lines(output)) {
    if (line == clear_marker) {
      screens.emplace_back();
    } else {
      screens.back().push_back(line);
    }
  }
  for (auto& screen : screens) screen = shown(screen);
  return screens;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Where a README screen parts from the first screen of the run that begins like it.
std::string first_difference(const std::vector<std::string>& expected,
                             const std::vector<std::vector<std::string>>& screens,
                             std::size_t from) {
  for (std::size_t s = from; s < screens.size() && !expected.empty(); ++s) {
    const std::vector<std::string>& screen = screens[s];
    if (screen.empty() || screen.front() != expected.front()) continue;
    std::size_t line = 0;
    while (line < expected.size() && line < screen.size() && expected[line] == screen[line]) {
      ++line;
    }
    return "; line " + std::to_string(line + 1) + " reads\n" +
           (line < expected.size() ? expected[line] : "(end)") + "\nwhere the program shows\n" +
           (line < screen.size() ? screen[line] : "(end)") + "\nin the screen";
  }
  return "";
}

// Runs a piped session in a fresh folder that holds the example under the name the command
// uses, as a clone's top folder does.
Run_result run_session(const Piped_command& command, const Temp_dir& dir) {
  const std::filesystem::path file = dir.path() / command.file;
  std::filesystem::create_directories(file.parent_path());
  std::filesystem::copy_file(source_dir / "examples" / "twin_2fold.hkl", file);
  return run_binary({command.file}, command.answers, dir.path());
}

const std::vector<std::string>& readme_lines() {
  static const std::vector<std::string> lines = split_lines(read_file(source_dir / "README.md"));
  return lines;
}

TEST(Readme, WorkedSessionShowsTheScreensOfTheProgram) {
  const auto answer_blocks = blocks_after(readme_lines(), "example: answers");
  ASSERT_EQ(answer_blocks.size(), 1u);
  ASSERT_EQ(answer_blocks[0].size(), 1u);
  const Piped_command command = parse_piped_command(answer_blocks[0][0]);
  ASSERT_FALSE(command.file.empty());
  Temp_dir dir;
  const Run_result run = run_session(command, dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const auto screens = screens_of(run.out);
  const auto readme_screens = blocks_after(readme_lines(), "example: screen");
  ASSERT_GE(readme_screens.size(), 5u);

  // Every screen of the README, in its order, among the screens of the run.
  std::size_t next = 0;
  for (std::size_t i = 0; i < readme_screens.size(); ++i) {
    const std::vector<std::string> expected = shown(readme_screens[i]);
    std::size_t found = next;
    while (found < screens.size() && screens[found] != expected) ++found;
    if (found == screens.size()) {
      const std::filesystem::path kept = std::filesystem::current_path() / "readme_session.out";
      std::ofstream(kept) << run.out;
      FAIL() << "README screen " << i + 1 << " is not shown by the program (after screen " << next
             << " of the run)" << first_difference(expected, screens, next) << ":\n"
             << joined(expected) << "The program's screens are in " << kept.string();
    }
    next = found + 1;
  }

  // The saved file begins with the lines the README shows.
  const auto file_blocks = blocks_after(readme_lines(), "example: start of merged.hkl");
  ASSERT_EQ(file_blocks.size(), 1u);
  ASSERT_FALSE(file_blocks[0].empty());
  const std::vector<std::string> saved = split_lines(read_file(dir.path() / "merged.hkl"));
  ASSERT_GE(saved.size(), file_blocks[0].size());
  EXPECT_EQ(
      joined(file_blocks[0]),
      joined(std::vector<std::string>(
          saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(file_blocks[0].size()))));
}

// The scripted session of the README and the one of --help: both must end normally, show the
// point group they choose and a merge, and leave merged.hkl holding the data the last summary
// counts.
TEST(Readme, ScriptedSessionsDoWhatTheySay) {
  std::vector<std::string> help_commands;
  for (const std::string& line : split_lines(help_text(verb_help_lines()))) {
    if (line.find("printf '") != std::string::npos) help_commands.push_back(line);
  }
  const auto script_blocks = blocks_after(readme_lines(), "script: answers");
  ASSERT_EQ(script_blocks.size(), 1u);
  ASSERT_EQ(script_blocks[0].size(), 1u);
  ASSERT_EQ(help_commands.size(), 1u);
  const struct {
    const char* source;
    std::string line;
  } cases[] = {{"README", script_blocks[0][0]}, {"--help", help_commands[0]}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.source) + ": " + c.line);
    const Piped_command command = parse_piped_command(c.line);
    if (command.file.empty()) continue;
    Temp_dir dir;
    const Run_result run = run_session(command, dir);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find(" Statistics AFTER merging:"), std::string::npos);
    const std::vector<std::string> last_screen = screens_of(run.out).back();
    ASSERT_FALSE(last_screen.empty());
    EXPECT_EQ(last_screen.back(), " Please confirm Y/[N]:");
    EXPECT_NE(
        std::find(last_screen.begin(), last_screen.end(), " Crystallographic point group: 4/mmm"),
        last_screen.end());
    const Read_result saved = read_hklf5_file((dir.path() / "merged.hkl").string());
    ASSERT_TRUE(saved.ok()) << saved.error;
    EXPECT_NE(std::find(last_screen.begin(), last_screen.end(),
                        " Number of reflections: " + std::to_string(saved.reflection_count)),
              last_screen.end());
  }
}

}  // namespace
