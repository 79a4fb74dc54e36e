// Start-up and the menu loop, in-process and through the real binary.
#include <gtest/gtest.h>

#include "test_support.h"
#include "reflections/hklf5_reader.h"
#include "reflections/list_check.h"
#include "reflections/reload.h"

namespace {

// A negative component ties a line to the next one and a positive one closes the group. The first
// line is therefore a single spot, and the second and third form one overlap group: three
// reflections, one of them non-overlapping. The zero line ends the data and is not counted.
const char* small_file =
    "   1   2   3  100.00   10.00   1\n   1   2   3   50.00    5.00  -2\n"
    "   2   0   0   40.00    4.00   1\n   0   0   0    0.00    0.00   0\n";

// Lower-case "e" is taken like "E", and "no" leads back to the menu, so the expected output holds
// two menus and two prompts before the program ends with status 0.
TEST(Menu, ExitAfterConfirmation) {
  Temp_dir dir;
  const auto file = dir.write("small.hkl", small_file);
  const Run_result run = run_binary({file.string()}, "e\nno\nE\ny\n", dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // The name is padded to 64 characters. The temporary path must not be longer, because 64 -
  // size() is unsigned and would wrap. The average of 70.00 is (100 + 40) / 2: the 50.00 of the
  // line with component -2 does not enter it.
  const std::string expected_menu =
      "\n Dravelkorn, version 1.1.2, 21.08.2018\n\n Dataset: " + file.string() +
      std::string(64 - file.string().size(), ' ') +
      "\n Number of reflections: 3\n Number of non-overlapping reflections: 1\n"
      " Number of overlapping reflections: 2 (in 1 groups)\n Number of twin components: 2\n"
      " Crystallographic point group: 1    \n I average: 70.00\n I/sigma average: 10.00\n\n"
      " hkl range:\n       0 <= h <=    2\n       0 <= k <=    2\n       0 <= l <=    3\n\n"
      " [C] Change crystallographic point group\n [T] Statistics\n [M] Merge data\n"
      " [D] Delete Nth twin component\n [R] Rename Nth twin component\n"
      " [A] Add new twin component to Nth twin component\n [I] Apply transformation matrix\n"
      " [S] Save file\n [F] FCF to HKL\n [X] Reload initial dataset\n [E] or [Ctrl+C] Exit\n\n";
  const std::string clear = std::string(clear_marker) + "\n";
  EXPECT_EQ(run.out, clear + " Sorting reflections...\n" + clear + expected_menu +
                         " Please confirm Y/[N]:\n" + clear + expected_menu +
                         " Please confirm Y/[N]:\n");
}

TEST(Menu, UsageWithoutArgument) {
  Temp_dir dir;
  // A name made of blanks gets the same usage text as no name. The first element spells out its
  // type so that the braced second one can take it.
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

TEST(Menu, ReloadReplacesTheListOnlyWhenTheFileReads) {
  Temp_dir dir;
  const auto file = dir.write("small.hkl", small_file);
  Reflection_list* head = nullptr;
  int32_t count = 0;
  ASSERT_EQ(readhklf5(file.string(), head, count), "");
  dir.write("small.hkl", "   3   0   0   40.00    4.00   1\n   2   0   0   40.00    4.00   1\n");
  {
    Scripted_console s("n\n");
    EXPECT_FALSE(reload_file(s.console, file.string(), head, count));
    EXPECT_EQ(count, 3);
  }
  {
    Scripted_console s("y\n");
    // The blanks after the name must not keep the file from being found.
    EXPECT_TRUE(reload_file(s.console, file.string() + "   ", head, count));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(head->h, 2);  // sorted again
    EXPECT_EQ(check_list(head, count), "");
    EXPECT_EQ(s.screen(), " Please confirm Y/[N]:\n Sorting reflections...\n<<clear>>\n");
  }
  std::filesystem::remove(file);
  {
    // The second line answers "Press any key". The count and the list check show that the old list
    // survives a failed read, so it must not be freed before the new one is complete.
    Scripted_console s("y\n\n");
    EXPECT_FALSE(reload_file(s.console, file.string(), head, count));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(check_list(head, count), "");
    EXPECT_EQ(s.screen(), " Please confirm Y/[N]:\n Reload failed: " + file.string() +
                              ": No such file or directory\n Press any key.\n<<clear>>\n");
  }
  free_list(head);
}

}  // namespace
