// The dialogues of the commands D, R, I and A on scripted answers: the exact screen, the
// list left behind (valid, sorted where the command sorts, and the same when saved and read
// back), and whole runs of the program through the menu.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/component_commands.h"
#include "hklf5/hklf5_format.h"
#include "hklf5/hklf5_reader.h"
#include "hklf5/hklf5_writer.h"
#include "list_check.h"
#include "test_support.h"

namespace {

std::string hkl(int32_t h, int32_t k, int32_t l, float intensity, int32_t component) {
  std::string text;
  append_hklf5_line(text, {h, k, l}, intensity, 1.0f, component);
  return text;
}

const std::string clear = std::string(clear_marker) + "\n";

// The list is whole, and the file saved from it reads back to the same list.
void expect_valid_and_saved_back(const Test_data_set& list, const std::string& name) {
  EXPECT_EQ(list.check(), "") << name;
  Temp_dir dir;
  const std::string file = (dir.path() / "saved.hkl").string();
  const Save_outcome outcome = list.data.save(file);
  ASSERT_EQ(outcome.error, "") << name;
  EXPECT_EQ(outcome.coefficient, 1.0f) << name;
  Read_result again = read_hklf5_file(file);
  ASSERT_TRUE(again.ok()) << name << ": " << again.error;
  EXPECT_EQ(again.reflection_count, list.data.reflection_count()) << name;
  EXPECT_EQ(list_lines(again.head), list.lines()) << name;
}

// ---------------------------------------------------------------------------------------
// D

const std::string delete_prompt = clear + "\n Type the twin component number to be deleted:\n";
const std::string scope_question =
    "\n Which refections to delete:\n\n [N] Non-overlapping\n [O] Overlapping\n [A] All\n"
    " [C] Cancel\n";

// Two groups, -2, 1 and -2, -3, 1, and a lone line of components 1 and 2, unsorted.
const std::string delete_fixture = hkl(0, 0, 4, 40.0f, 2) + hkl(3, 2, 1, 20.0f, -2) +
                                   hkl(1, 2, 3, 10.0f, 1) + hkl(1, 1, 0, 50.0f, -2) +
                                   hkl(2, 0, 0, 60.0f, -3) + hkl(0, 1, 2, 70.0f, 1) +
                                   hkl(0, 0, 5, 30.0f, 1);

TEST(DeleteDomain, DialogueRemovesSortsAndClears) {
  struct Case {
    const char* answers;
    int scope_questions;
    std::string expected;  // sorted, saved form
  };
  // Unchanged but sorted: component 1 by (0,0,5), (0,1,2), (1,2,3), then component 2.
  const std::string sorted_fixture = hkl(0, 0, 5, 30.0f, 1) + hkl(1, 1, 0, 50.0f, -2) +
                                     hkl(2, 0, 0, 60.0f, -3) + hkl(0, 1, 2, 70.0f, 1) +
                                     hkl(3, 2, 1, 20.0f, -2) + hkl(1, 2, 3, 10.0f, 1) +
                                     hkl(0, 0, 4, 40.0f, 2);
  const Case cases[] = {
      // The closing lines go; the first group leaves the lone (3,2,1) of component 2, the
      // second is closed by its former first member, component 2, raw indices (1,1,0).
      {"1\nx\no\n", 2,
       hkl(0, 0, 5, 30.0f, 1) + hkl(0, 0, 4, 40.0f, 2) + hkl(2, 0, 0, 60.0f, -3) +
           hkl(1, 1, 0, 50.0f, 2) + hkl(3, 2, 1, 20.0f, 2)},
      // The first member of each group goes, then the lone line of component 2; the group
      // left with one line is a single reflection again.
      {"2\n\nA\n", 2,
       hkl(0, 0, 5, 30.0f, 1) + hkl(2, 0, 0, 60.0f, -3) + hkl(0, 1, 2, 70.0f, 1) +
           hkl(1, 2, 3, 10.0f, 1)},
      // The last member of a chain.
      {"3\nO\n", 1,
       hkl(0, 0, 5, 30.0f, 1) + hkl(1, 1, 0, 50.0f, -2) + hkl(0, 1, 2, 70.0f, 1) +
           hkl(3, 2, 1, 20.0f, -2) + hkl(1, 2, 3, 10.0f, 1) + hkl(0, 0, 4, 40.0f, 2)},
      {"1\nn\n", 1,
       hkl(1, 1, 0, 50.0f, -2) + hkl(2, 0, 0, 60.0f, -3) + hkl(0, 1, 2, 70.0f, 1) +
           hkl(3, 2, 1, 20.0f, -2) + hkl(1, 2, 3, 10.0f, 1) + hkl(0, 0, 4, 40.0f, 2)},
      // Cancel, in either case, removes nothing but still sorts; so do a negative number
      // and an answer without a number (component 0).
      {"1\nc\n", 1, sorted_fixture},
      {"1\nC\n", 1, sorted_fixture},
      {"x\na\n", 1, sorted_fixture},
      {"-2\nA\n", 1, sorted_fixture},
  };
  for (const Case& c : cases) {
    Test_data_set list(delete_fixture);
    Scripted_console s(c.answers);
    delete_domain(s.console, list.data);
    std::string screen = delete_prompt;
    for (int i = 0; i < c.scope_questions; ++i) screen += scope_question;
    EXPECT_EQ(s.screen(), screen + " Sorting reflections...\n" + clear) << c.answers;
    EXPECT_EQ(list.lines(), c.expected) << c.answers;
    EXPECT_EQ(check_sorted(list.data.head()), "") << c.answers;
    expect_valid_and_saved_back(list, c.answers);
  }
}

TEST(DeleteDomain, LastReflectionStopsTheProgramWithStatusZero) {
  struct Case {
    std::string input;
    const char* answers;
  };
  const Case cases[] = {
      {hkl(1, 2, 3, 10.0f, 1), "1\nn\n"},
      {hkl(1, 2, 3, 10.0f, 1), "1\nA\n"},
      {hkl(1, 0, 0, 20.0f, -1) + hkl(1, 2, 3, 10.0f, 1), "1\na\n"},
  };
  for (const Case& c : cases) {
    Test_data_set list(c.input);
    Scripted_console s(c.answers);
    try {
      delete_domain(s.console, list.data);
      ADD_FAILURE() << c.answers << ": the program went on";
    } catch (const Program_stop& stop) {
      EXPECT_EQ(stop.status, 0) << c.answers;
      EXPECT_EQ(stop.message, "") << c.answers;
    }
    EXPECT_EQ(s.screen(),
              delete_prompt + scope_question + " No reflections left. The program stopped.\n")
        << c.answers;
    EXPECT_EQ(list.check(), "") << c.answers;
  }
}

// ---------------------------------------------------------------------------------------
// R

const std::string rename_fixture =
    hkl(1, 0, 0, 1.0f, -2) + hkl(2, 0, 0, 2.0f, -3) + hkl(3, 0, 0, 3.0f, 1) + hkl(4, 0, 0, 4.0f, 2);

TEST(RenameDomain, DialogueRenamesOrRefuses) {
  const std::string prompts = clear +
                              "\n Type the twin component number to rename:\n"
                              " Type the new twin component number:\n";
  const std::string refused =
      " Invalid twin component number; nothing was renamed.\n Press any key.\n";
  struct Case {
    const char* answers;
    std::string message;
    std::string expected;
  };
  const Case cases[] = {
      {"2\n5\n", "",
       hkl(1, 0, 0, 1.0f, -5) + hkl(2, 0, 0, 2.0f, -3) + hkl(3, 0, 0, 3.0f, 1) +
           hkl(4, 0, 0, 4.0f, 5)},
      {"3\n1\n", "",
       hkl(1, 0, 0, 1.0f, -2) + hkl(2, 0, 0, 2.0f, -1) + hkl(3, 0, 0, 3.0f, 1) +
           hkl(4, 0, 0, 4.0f, 2)},
      // No new number, or an old number that nothing carries: nothing changes, silently.
      {"2\n\n", "", rename_fixture},
      {"2\nx\n", "", rename_fixture},
      {"x\n4\n", "", rename_fixture},
      // Numbers that would break the sign rule are refused.
      {"-2\n4\n\n", refused, rename_fixture},
      {"2\n0\n\n", refused, rename_fixture},
      {"2\n-2\n\n", refused, rename_fixture},
  };
  for (const Case& c : cases) {
    Test_data_set list(rename_fixture);
    Scripted_console s(c.answers);
    rename_domain(s.console, list.data);
    EXPECT_EQ(s.screen(), prompts + c.message + clear) << c.answers;
    EXPECT_EQ(list.lines(), c.expected) << c.answers;
    expect_valid_and_saved_back(list, c.answers);
  }
}

// ---------------------------------------------------------------------------------------
// I

TEST(TransformTwin, DialogueTransformsReportsAndSorts) {
  const std::string input = hkl(1, 2, 3, 1.0f, -2) + hkl(4, 5, 6, 2.0f, 1) + hkl(7, 8, 9, 3.0f, 2) +
                            hkl(0, 0, 1, 4.0f, 1);
  const std::string prompts =
      clear +
      "\n Type the twin component number to be transformed (0 for all) [0]:\n\n"
      " Type the transformation matrix in SHELXL format (e.g. -1 0 0 0 -1 0 0 0 -1):\n";
  const std::string component_2 = " The twin component 2 has been transformed.\n";
  // k, h, -l for component 2; the sort still goes by the canonical triples as read.
  const std::string swapped_2 = hkl(0, 0, 1, 4.0f, 1) + hkl(2, 1, -3, 1.0f, -2) +
                                hkl(4, 5, 6, 2.0f, 1) + hkl(8, 7, -9, 3.0f, 2);
  const std::string unchanged = hkl(0, 0, 1, 4.0f, 1) + hkl(1, 2, 3, 1.0f, -2) +
                                hkl(4, 5, 6, 2.0f, 1) + hkl(7, 8, 9, 3.0f, 2);
  struct Case {
    const char* answers;
    std::string report;  // what follows the matrix prompt, up to the sorting
    std::string expected;
  };
  const Case cases[] = {
      {"2\n0 1 0 1 0 0 0 0 -1\n\n",
       "\n" + component_2 + " Applied transformation matrix: [0 1 0 1 0 0 0 0 -1]\n", swapped_2},
      // Over three lines, with a tenth number that is ignored.
      {"2\n0 1 0\n1 0 0\n0 0 -1 7\n\n",
       "\n" + component_2 + " Applied transformation matrix: [0 1 0 1 0 0 0 0 -1]\n", swapped_2},
      {"-2\n0,1,0,1,0,0,0,0,-1\n\n",
       "\n The twin component -2 has been transformed.\n"
       " Applied transformation matrix: [0 1 0 1 0 0 0 0 -1]\n",
       swapped_2},
      {"\n-1 0 0 0 -1 0 0 0 -1\n\n",
       "\n All twin components were transformed.\n"
       " Applied transformation matrix: [-1 0 0 0 -1 0 0 0 -1]\n",
       hkl(0, 0, -1, 4.0f, 1) + hkl(-1, -2, -3, 1.0f, -2) + hkl(-4, -5, -6, 2.0f, 1) +
           hkl(-7, -8, -9, 3.0f, 2)},
      // Elements the answer leaves unset are 0.
      {"2\n0 0 1 0 1 0 1 /\n\n",
       "\n" + component_2 + " Applied transformation matrix: [0 0 1 0 1 0 1 0 0]\n",
       hkl(0, 0, 1, 4.0f, 1) + hkl(3, 2, 1, 1.0f, -2) + hkl(4, 5, 6, 2.0f, 1) +
           hkl(9, 8, 7, 3.0f, 2)},
      // A matrix with determinant 0 (the zero matrix of a lone slash, or one that maps all
      // indices onto a line) would give lines with 0 0 0: it is typed again.
      {"2\n/\n2 /\n0 1 0 1 0 0 0 0 -1\n\n",
       " Invalid input. Type nine integers:\n Invalid input. Type nine integers:\n\n" +
           component_2 + " Applied transformation matrix: [0 1 0 1 0 0 0 0 -1]\n",
       swapped_2},
      // A number nobody carries, after a matrix typed again.
      {"5\n1 0 0 1.0\n1 0 0 0 1 0 0 0 1\n\n",
       " Invalid input. Type nine integers:\n\n The twin component 5 has been transformed.\n"
       " Applied transformation matrix: [1 0 0 0 1 0 0 0 1]\n",
       unchanged},
  };
  for (const Case& c : cases) {
    Test_data_set list(input);
    Scripted_console s(c.answers);
    transform_twin(s.console, list.data);
    EXPECT_EQ(s.screen(), prompts + c.report + " Sorting reflections...\n Press any key.\n" + clear)
        << c.answers;
    EXPECT_EQ(list.lines(), c.expected) << c.answers;
    EXPECT_EQ(check_sorted(list.data.head()), "") << c.answers;
    expect_valid_and_saved_back(list, c.answers);
  }
}

// ---------------------------------------------------------------------------------------
// A

TEST(AddInversionTwin, DialogueAddsReportsAndSorts) {
  const std::string input = hkl(1, 0, 0, 20.0f, -2) + hkl(1, 2, 3, 10.0f, 1) +
                            hkl(0, 0, 1, 5.0f, 1) + hkl(0, 1, 0, 6.0f, 2);
  const std::string prompts = clear +
                              "\n Type the twin component number to be twinned:\n\n"
                              " Type the twin law in SHELXL format (e.g. -1 0 0 0 -1 0 0 0 -1):\n";
  // The empty line follows the law that is read; a law typed again comes before it.
  struct Case {
    const char* answers;
    std::string report;
    std::string expected;
  };
  const Case cases[] = {
      {"1\n-1 0 0 0 -1 0 0 0 -1\n\n",
       "\n The new twin component label: 3\n The applied twin law: [-1 0 0 0 -1 0 0 0 -1]\n",
       hkl(0, 0, -1, 5.0f, -3) + hkl(0, 0, 1, 5.0f, 1) + hkl(-1, -2, -3, 10.0f, -3) +
           hkl(1, 0, 0, 20.0f, -2) + hkl(1, 2, 3, 10.0f, 1) + hkl(0, 1, 0, 6.0f, 2)},
      {"2\n0 1 0\n1 0 0\n0 0 -1\n\n",
       "\n The new twin component label: 3\n The applied twin law: [0 1 0 1 0 0 0 0 -1]\n",
       hkl(0, 0, 1, 5.0f, 1) + hkl(1, 0, 0, 20.0f, -2) + hkl(0, 1, 0, 20.0f, -3) +
           hkl(1, 2, 3, 10.0f, 1) + hkl(1, 0, 0, 6.0f, -3) + hkl(0, 1, 0, 6.0f, 2)},
      // A number nobody carries: the label is still chosen and reported.
      {"7\n-1 0 0 0 -1 0 0 0 -1\n\n",
       "\n The new twin component label: 3\n The applied twin law: [-1 0 0 0 -1 0 0 0 -1]\n",
       hkl(0, 0, 1, 5.0f, 1) + hkl(1, 0, 0, 20.0f, -2) + hkl(1, 2, 3, 10.0f, 1) +
           hkl(0, 1, 0, 6.0f, 2)},
      // A law with determinant 0 (here the zero law of a lone slash) would add lines with
      // 0 0 0: it is typed again.
      {"2\n/\n0 1 0\n1 0 0\n0 0 -1\n\n",
       " Invalid input. Type nine integers:\n\n The new twin component label: 3\n"
       " The applied twin law: [0 1 0 1 0 0 0 0 -1]\n",
       hkl(0, 0, 1, 5.0f, 1) + hkl(1, 0, 0, 20.0f, -2) + hkl(0, 1, 0, 20.0f, -3) +
           hkl(1, 2, 3, 10.0f, 1) + hkl(1, 0, 0, 6.0f, -3) + hkl(0, 1, 0, 6.0f, 2)},
  };
  for (const Case& c : cases) {
    Test_data_set list(input);
    Scripted_console s(c.answers);
    add_inversion_twin(s.console, list.data);
    EXPECT_EQ(s.screen(), prompts + c.report + " Sorting reflections...\n Press any key.\n" + clear)
        << c.answers;
    EXPECT_EQ(list.lines(), c.expected) << c.answers;
    EXPECT_EQ(check_sorted(list.data.head()), "") << c.answers;
    expect_valid_and_saved_back(list, c.answers);
  }
}

TEST(AddInversionTwin, NegativeNumberIsRefusedBeforeTheTwinLaw) {
  Test_data_set list(hkl(1, 0, 0, 20.0f, -2) + hkl(1, 2, 3, 10.0f, 1));
  const std::string before = list.lines();
  Scripted_console s("-2\n\n");
  add_inversion_twin(s.console, list.data);
  EXPECT_EQ(s.screen(), clear +
                            "\n Type the twin component number to be twinned:\n"
                            " Invalid twin component number; nothing was added.\n"
                            " Press any key.\n" +
                            clear);
  EXPECT_EQ(list.lines(), before);
  EXPECT_EQ(list.check(), "");
}

// ---------------------------------------------------------------------------------------
// Through the menu

// The "Number of reflections" lines of every summary shown during a run.
std::vector<std::string> reflection_counts(const std::string& screen) {
  std::vector<std::string> counts;
  for (const std::string& line : split_lines(screen)) {
    if (line.rfind(" Number of reflections: ", 0) == 0) counts.push_back(line.substr(24));
  }
  return counts;
}

TEST(ComponentCommands, EditsThroughTheMenu) {
  Temp_dir dir;
  const auto file = dir.write("twin.hkl", hkl(1, 0, 0, 20.0f, -2) + hkl(1, 2, 3, 10.0f, 1) +
                                              hkl(0, 0, 1, 5.0f, 1) + "   0   0   0\n");
  // Add component 3 to component 1 (+2 lines), delete 2 from the groups (-1), rename 3 to
  // 2, transform all, then exit.
  const Run_result run = run_in_process(file.string(),
                                        "a\n1\n-1 0 0 0 -1 0 0 0 -1\n\nd\n2\no\nr\n3\n2\ni\n\n"
                                        "1 0 0 0 1 0 0 0 1\n\ne\ny\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(reflection_counts(run.out), (std::vector<std::string>{"3", "5", "4", "4", "4"}));
  EXPECT_NE(run.out.find(" The new twin component label: 3\n"), std::string::npos);
  EXPECT_NE(run.out.find(" All twin components were transformed.\n"), std::string::npos);
}

TEST(ComponentCommands, BinaryStopsWhenTheLastReflectionWouldGo) {
  Temp_dir dir;
  const auto file = dir.write("one.hkl", hkl(1, 2, 3, 10.0f, 1));
  const Run_result run = run_binary({file.string()}, "D\n1\nx\nN\n", dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const std::string tail =
      scope_question + scope_question + " No reflections left. The program stopped.\n";
  ASSERT_GE(run.out.size(), tail.size());
  EXPECT_EQ(run.out.substr(run.out.size() - tail.size()), tail);
}

}  // namespace
