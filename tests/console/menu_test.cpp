// Start-up and the menu loop, in-process and through the real binary.
#include <gtest/gtest.h>

#include "console/point_group_command.h"
#include "console/reload_command.h"
#include "hklf5/hklf5_reader.h"
#include "list_check.h"
#include "test_support.h"

namespace {

const char* small_file =
    "   1   2   3  100.00   10.00   1\n   1   2   3   50.00    5.00  -2\n"
    "   2   0   0   40.00    4.00   1\n   0   0   0    0.00    0.00   0\n";

// The screen of one menu pass for small_file under point group 1, as the binary draws it.
std::string menu_screen(const std::string& file_name) {
  return "\n Dravelkorn, version " DRAVELKORN_VERSION ", 21.08.2018\n\n Dataset: " + file_name +
         std::string(file_name.size() < 64 ? 64 - file_name.size() : 0, ' ') +
         "\n Number of reflections: 3\n Number of non-overlapping reflections: 1\n"
         " Number of overlapping reflections: 2 (in 1 groups)\n Number of twin components: 2\n"
         " Crystallographic point group: 1    \n I average: 70.00\n I/sigma average: 10.00\n\n"
         " hkl range:\n       0 <= h <=    2\n       0 <= k <=    2\n       0 <= l <=    3\n\n"
         " [C] Change crystallographic point group\n [T] Statistics\n [M] Merge data\n"
         " [D] Delete Nth twin component\n [R] Rename Nth twin component\n"
         " [A] Add new twin component to Nth twin component\n [I] Apply transformation matrix\n"
         " [S] Save file\n [F] FCF to HKL\n [X] Reload initial dataset\n [E] or [Ctrl+C] Exit\n\n";
}

const std::string clear_line = std::string(clear_marker) + "\n";

TEST(Menu, ExitAfterConfirmation) {
  Temp_dir dir;
  const auto file = dir.write("small.hkl", small_file);
  const Run_result run = run_binary({file.string()}, "e\nno\nE\ny\n", dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const std::string expected_menu = menu_screen(file.string());
  const std::string& clear = clear_line;
  EXPECT_EQ(run.out, clear + " Sorting reflections...\n" + clear + expected_menu +
                         " Please confirm Y/[N]:\n" + clear + expected_menu +
                         " Please confirm Y/[N]:\n");
}

TEST(Menu, UsageWithoutArgument) {
  Temp_dir dir;
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"   "}}) {
    const Run_result run = run_binary(args, "", dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string(clear_marker) + "\n Usage: dravelkorn.exe input_file\n");
  }
}

TEST(Menu, MissingFileIsNotCreated) {
  Temp_dir dir;
  const Run_result run = run_binary({"nothing.hkl"}, "", dir.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "dravelkorn: nothing.hkl: No such file or directory\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "nothing.hkl"));
}

TEST(Menu, EndOfInputStopsWithStatusTwo) {
  Temp_dir dir;
  const auto file = dir.write("small.hkl", small_file);
  const Run_result run = run_in_process(file.string(), "z\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err, "");
}

// A letter O typed for a zero in line 3 of a long file: the program starts on the two lines
// before it and says on standard error where reading stopped, at start-up and at X; the
// screen is the one it would be for a file of those two lines.
TEST(Menu, SaysOnStandardErrorWhereReadingStopped) {
  std::string text =
      "   1   0   0  100.00   10.00   1\n   2   0   0  100.00   10.00   1\n"
      "   3   O   0  100.00   10.00   1\n";
  for (int i = 0; i < 553; ++i) text += "   4   0   0  100.00   10.00   1\n";
  Temp_dir dir;
  const auto file = dir.write("typo.hkl", text);
  const auto two = dir.write("good.hkl", text.substr(0, 66));
  const std::string note = "dravelkorn: " + file.string() +
                           ": reading stopped at line 3 (unreadable line); 553 lines after it "
                           "were not read.\n";
  const Run_result run = run_in_process(file.string(), "x\ny\ne\ny\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, note + note);
  const Run_result plain = run_in_process(two.string(), "x\ny\ne\ny\n");
  EXPECT_EQ(plain.err, "");
  std::string expected = plain.out;
  for (std::size_t at = 0; (at = expected.find(two.string(), at)) != std::string::npos;) {
    expected.replace(at, two.string().size(), file.string());
  }
  EXPECT_EQ(run.out, expected);
}

TEST(Menu, ReloadReplacesTheListOnlyWhenTheFileReads) {
  Temp_dir dir;
  const auto file = dir.write("small.hkl", small_file);
  Test_data_set list(small_file);
  Data_set& data = list.data;
  dir.write("small.hkl", "   3   0   0   40.00    4.00   1\n   2   0   0   40.00    4.00   1\n");
  {
    Scripted_console s("n\n");
    EXPECT_FALSE(reload_file(s.console, file.string(), data));
    EXPECT_EQ(data.reflection_count(), 3);
  }
  {
    Scripted_console s("y\n");
    EXPECT_TRUE(reload_file(s.console, file.string() + "   ", data));
    EXPECT_EQ(data.reflection_count(), 2);
    EXPECT_EQ(data.head()->h, 2);  // sorted again
    EXPECT_EQ(list.check(), "");
    EXPECT_EQ(s.screen(), " Please confirm Y/[N]:\n Sorting reflections...\n<<clear>>\n");
  }
  {
    Scripted_console s("y\n\n");
    EXPECT_FALSE(reload_file(s.console, "/dev/zero", data));
    EXPECT_EQ(data.reflection_count(), 2);
    EXPECT_EQ(s.screen(),
              " Please confirm Y/[N]:\n Reload failed: /dev/zero: not a regular file\n"
              " Press any key.\n<<clear>>\n");
  }
  std::filesystem::remove(file);
  {
    Scripted_console s("y\n\n");
    EXPECT_FALSE(reload_file(s.console, file.string(), data));
    EXPECT_EQ(data.reflection_count(), 2);
    EXPECT_EQ(list.check(), "");
    EXPECT_EQ(s.screen(), " Please confirm Y/[N]:\n Reload failed: " + file.string() +
                              ": No such file or directory\n Press any key.\n<<clear>>\n");
  }
}

// What the point group command writes for an answer, run in-process on the same data, and
// whether it read the answer line (a placeholder slot reads nothing, so the menu gets it).
struct Slot_screen {
  std::string out;
  bool read_answer;
};
Slot_screen point_group_screen(const std::string& answer) {
  Test_data_set list(small_file);
  Scripted_console s(answer);
  change_point_group(s.console, list.data);
  return {s.screen(), s.in.tellg() != std::streampos(0)};
}

// Only the first character of a command line counts, upper-cased; a blank first, or a letter
// that names no command, only redraws the menu.
TEST(Menu, DispatchOnTheFirstCharacter) {
  enum Slot { redraw, confirm, point_group };
  struct Case {
    const char* command;
    const char* answer;  // the line the command's dialogue reads, if any
    Slot slot;
  };
  const Case cases[] = {
      {"c", "1", point_group},  {"C", "1", point_group}, {"Change", "1", point_group},
      {" C", "", redraw},       {"b", "", redraw},       {"Q", "", redraw},
      {"z", "", redraw},        {"1", "", redraw},       {"?", "", redraw},
      {"", "", redraw},         {" E", "", redraw},      {" X", "", redraw},
      {"x", "n", confirm},      {"xyz", "no", confirm},  {"X", "", confirm},
      {"E", "", confirm},       {"e", "n", confirm},     {"exit", "no", confirm},
      {"Enough", "N", confirm},
  };
  Temp_dir dir;
  const auto file = dir.write("small.hkl", small_file);
  const std::string menu = menu_screen(file.string());
  for (const Case& c : cases) {
    std::string answers = std::string(c.command) + "\n";
    if (c.slot != redraw) answers += std::string(c.answer) + "\n";
    answers += "E\ny\n";
    const Run_result run = run_binary({file.string()}, answers, dir.path());
    std::string slot_out;
    if (c.slot == confirm) slot_out = " Please confirm Y/[N]:\n";
    if (c.slot == point_group) {
      const Slot_screen screen = point_group_screen(std::string(c.answer) + "\n");
      slot_out = screen.out;
      if (!screen.read_answer) slot_out += clear_line + menu;
    }
    EXPECT_EQ(run.status, 0) << '"' << c.command << '"';
    EXPECT_EQ(run.err, "") << '"' << c.command << '"';
    EXPECT_EQ(run.out, clear_line + " Sorting reflections...\n" + clear_line + menu + slot_out +
                           clear_line + menu + " Please confirm Y/[N]:\n")
        << '"' << c.command << '"';
  }
}

TEST(Menu, EndOfInputAtTheMenuStopsWithStatusTwo) {
  Temp_dir dir;
  const auto file = dir.write("small.hkl", small_file);
  const std::string menu = menu_screen(file.string());
  for (const char* answers : {"", "b\n", "E\n"}) {
    const Run_result run = run_binary({file.string()}, answers, dir.path());
    EXPECT_EQ(run.status, 2) << '"' << answers << '"';
    EXPECT_EQ(run.err, "dravelkorn: end of standard input; the program stopped.\n") << answers;
    // Everything written before the stop reached the screen.
    const std::string last_prompt = answers == std::string("E\n") ? " Please confirm Y/[N]:\n" : "";
    EXPECT_TRUE(run.out.ends_with(menu + last_prompt)) << run.out;
  }
}

// A data set the program cannot work on stops it at start-up, naming the file and the reason.
TEST(Menu, StartUpFailures) {
  struct Case {
    const char* name;
    const char* content;  // nullptr: no such file; "/": a folder
    const char* reason;
    const char* note = "";  // what reading lost, said first
  };
  const Case cases[] = {
      {"empty.hkl", "", "no reflections"},
      {"terminator.hkl", "   0   0   0    0.00    0.00   0\n   1   0   0   10.00    1.00   1\n",
       "no reflections"},
      {"open_group.hkl", "   1   0   0   10.00    1.00  -2\n", "no reflections",
       "the overlap group from line 1 has no closing line: its 1 line was dropped."},
      {"folder.hkl", "/", "Is a directory"},
  };
  Temp_dir dir;
  for (const Case& c : cases) {
    if (std::string(c.content) == "/") {
      std::filesystem::create_directory(dir.path() / c.name);
    } else {
      dir.write(c.name, c.content);
    }
    const Run_result run = run_binary({c.name}, "", dir.path());
    EXPECT_EQ(run.status, 2) << c.name;
    const std::string prefix = "dravelkorn: " + std::string(c.name) + ": ";
    const std::string note = *c.note != '\0' ? prefix + c.note + "\n" : "";
    EXPECT_EQ(run.err, note + prefix + c.reason + "\n") << c.name;
    EXPECT_EQ(run.out, clear_line) << c.name;
  }
}

// A path longer than the 64-character field is opened and shown whole.
TEST(Menu, LongFileNameIsNotCut) {
  Temp_dir dir;
  const std::string folder = "a-folder-with-a-rather-long-name-for-the-reflection-data";
  std::filesystem::create_directory(dir.path() / folder);
  const std::string name = folder + "/twin_data_of_the_second_crystal.hkl";
  ASSERT_GT(name.size(), 64u);
  dir.write(name, small_file);
  const Run_result run = run_binary({name}, "E\ny\n", dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, clear_line + " Sorting reflections...\n" + clear_line + menu_screen(name) +
                         " Please confirm Y/[N]:\n");
}

}  // namespace
