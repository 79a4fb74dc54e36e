// dravelkorn edit saves the same bytes as the menu session that types the same steps: each row
// of the table is run both ways on the real program, and the two saved files are compared.
#include <gtest/gtest.h>

#include "test_support.h"

namespace {

const std::filesystem::path example =
    std::filesystem::path(DRAVELKORN_SOURCE_DIR) / "examples" / "twin_2fold.hkl";

// One step: what the menu session types, and the same step on the edit command line.
struct Step {
  std::string answers;
  std::vector<std::string> arguments;
};

Step point_group(const std::string& number, std::vector<std::string> arguments) {
  return {"C\n" + number + "\n", std::move(arguments)};
}
Step deletion(const std::string& number, char scope, const std::string& scope_word) {
  return {"D\n" + number + "\n" + scope + "\n", {"--delete", number + ":" + scope_word}};
}
Step rename(const std::string& old_number, const std::string& new_number) {
  return {"R\n" + old_number + "\n" + new_number + "\n",
          {"--rename", old_number + ":" + new_number}};
}
Step transform(const std::string& number, const std::string& matrix) {
  return {"I\n" + number + "\n" + matrix + "\n\n",
          {"--transform", (number == "0" ? "all" : number) + ":" + matrix}};
}
Step add_twin(const std::string& number, const std::string& matrix) {
  return {"A\n" + number + "\n" + matrix + "\n\n", {"--add-twin", number + ":" + matrix}};
}
Step merge() { return {"M\n\n", {"--merge"}}; }

const std::string inversion = "-1 0 0 0 -1 0 0 0 -1";
const std::string two_fold = "-1 0 0 0 -1 0 0 0 1";
const std::string swap = "0 1 0 1 0 0 0 0 -1";

// The example with the component column cut off: an HKLF 4 file.
std::string hklf4_of(const std::string& hklf5) {
  std::string text;
  for (const std::string& line : split_lines(hklf5)) text += line.substr(0, 28) + '\n';
  return text;
}

TEST(EditEquivalence, SavedFilesEqualThoseOfTheMenuSession) {
  const struct {
    const char* name;
    const char* file;  // data.hkl (the example) or hklf4.hkl
    std::vector<Step> steps;
  } cases[] = {
      {"no step", "data.hkl", {}},
      {"point group 1 sorts again", "data.hkl", {point_group("1", {"-p", "1"})}},
      {"the issue's example",
       "data.hkl",
       {point_group("5", {"-p", "2/m"}), deletion("3", 'A', "all"), rename("0", "1"),
        add_twin("1", two_fold), transform("0", swap), merge()}},
      {"each scope of D",
       "data.hkl",
       {point_group("5", {"--point-group=2/m"}), deletion("2", 'N', "single"),
        deletion("1", 'O', "overlap"), deletion("3", 'A', "all")}},
      {"rename does not sort, merge sees the runs as they stand",
       "data.hkl",
       {point_group("16", {"-p", "4/mmm"}), rename("2", "1"), merge()}},
      {"merge, then transform one component (minus acts as plus) and merge again",
       "data.hkl",
       {point_group("23", {"--point-group=-3m1"}), merge(), transform("-2", swap), merge()}},
      {"twin of a member component, delete of an overlap line",
       "data.hkl",
       {add_twin("2", inversion), deletion("1", 'O', "overlap"), merge()}},
      {"HKLF 4 to HKLF 5", "hklf4.hkl", {rename("0", "1"), add_twin("1", two_fold)}},
      {"HKLF 4 merged in 2/m, then twinned",
       "hklf4.hkl",
       {point_group("5", {"-p", "2/m"}), merge(), rename("0", "1"), add_twin("1", two_fold),
        merge()}},
  };
  Temp_dir dir;
  const std::string data = read_file(example);
  dir.write("data.hkl", data);
  dir.write("hklf4.hkl", hklf4_of(data));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string answers;
    std::vector<std::string> arguments = {"edit", c.file};
    for (const Step& step : c.steps) {
      answers += step.answers;
      arguments.insert(arguments.end(), step.arguments.begin(), step.arguments.end());
    }
    answers += "S\nmenu.hkl\n\nE\ny\n";
    arguments.insert(arguments.end(), {"-o", "batch.hkl"});
    const Run_result menu = run_binary({c.file}, answers, dir.path());
    const Run_result batch = run_binary(arguments, "", dir.path());
    ASSERT_EQ(menu.status, 0) << menu.err;
    ASSERT_EQ(batch.status, 0) << batch.err;
    EXPECT_EQ(batch.out, "");
    const std::string saved = read_file(dir.path() / "menu.hkl");
    ASSERT_NE(saved, "");
    EXPECT_EQ(read_file(dir.path() / "batch.hkl"), saved);
    // The same bytes on standard output.
    arguments.back() = "-";
    EXPECT_EQ(run_binary(arguments, "", dir.path()).out, saved);
  }
}

// Overloads (999999., or --overload VALUE) are set aside before the save, so that a marker does
// not scale the saved file (here by 0.1): the file saved is the one the menu saves from the data
// without those lines, and with --keep-overloads the one it saves from them all. The warning names
// the lines.
TEST(EditEquivalence, OverloadsAreSetAsideBeforeTheSave) {
  Temp_dir dir;
  const std::string first = "   1   0   0  100.00    2.00   1\n";
  const std::string second = "   2   0   0   55.55    1.25   1\n";
  const std::string marker = "   0   1   0 999999.  500.00   1\n";
  const std::string third = "   0   0   1   12.34    0.50   1\n";
  dir.write("marked.hkl", first + second + marker + third);
  dir.write("unmarked.hkl", first + second + third);
  dir.write("second_only.hkl", second + third);
  const struct {
    std::vector<std::string> options;
    const char* menu_file;  // the file whose menu save the edit must equal
    const char* named;
  } cases[] = {
      {{}, "unmarked.hkl", "1 overload (intensity at or above 999999): line 3; left out"},
      {{"--keep-overloads"}, "marked.hkl", "line 3; kept (--keep-overloads)"},
      {{"--overload", "60"},
       "second_only.hkl",
       "2 overloads (intensity at or above 60): lines 1, 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.menu_file);
    std::vector<std::string> arguments{"edit", "marked.hkl", "-o", "batch.hkl"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const Run_result batch = run_binary(arguments, "", dir.path());
    ASSERT_EQ(batch.status, 0) << batch.err;
    EXPECT_NE(batch.err.find(c.named), std::string::npos) << batch.err;
    const Run_result menu = run_binary({c.menu_file}, "S\nmenu.hkl\n\nE\ny\n", dir.path());
    ASSERT_EQ(menu.status, 0) << menu.err;
    EXPECT_EQ(read_file(dir.path() / "batch.hkl"), read_file(dir.path() / "menu.hkl"));
  }
  // With the overloads set aside the values are written as read, not scaled.
  EXPECT_NE(read_file(dir.path() / "batch.hkl").find(" 55.55    1.25"), std::string::npos);
}

// Where the menu refuses a step or stops, the edit fails and writes nothing.
TEST(EditEquivalence, RefusalsAndStopsLeaveNoFile) {
  Temp_dir dir;
  dir.write("data.hkl", read_file(example));
  dir.write("one.hkl", "   1   2   3  100.00   10.00   1\n");
  const struct {
    std::vector<std::string> arguments;
    int status;
    const char* message;
  } cases[] = {
      {{"data.hkl", "--rename", "1:0"}, 1, "--rename 1:0: invalid twin component number"},
      {{"data.hkl", "--rename", "-1:2"}, 1, "--rename -1:2: invalid twin component number"},
      {{"data.hkl", "--add-twin", "-1:" + two_fold}, 1, "invalid twin component number"},
      {{"data.hkl", "--delete", "1:both"}, 1, "unknown scope 'both'"},
      {{"data.hkl", "--delete", "x:all"}, 1, "'x' is not a whole number"},
      {{"data.hkl", "--delete", "1"}, 1, "has no ':'"},
      {{"data.hkl", "--transform", "all:1 0 0 0 1 0 0 0"}, 1, "nine integers"},
      {{"data.hkl", "--transform", "1:1 0 0 0 1 0 0 0 1.5"}, 1, "'1.5' is not a whole number"},
      {{"data.hkl", "-p", "7/m"}, 1, "unknown point group '7/m'"},
      {{"data.hkl", "--merge", "--frobnicate"}, 1, "--frobnicate"},
      {{"one.hkl", "--delete", "1:all"}, 2, "no reflections would be left"},
      {{"missing.hkl", "--merge"}, 2, "missing.hkl: No such file or directory"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"edit"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    arguments.insert(arguments.end(), {"-o", "out.hkl"});
    SCOPED_TRACE(c.message);
    const Run_result run = run_binary(arguments, "", dir.path());
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.rfind("dravelkorn: edit: ", 0), 0u) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.hkl"));
  }
  // A file that cannot be written: status 2, the old file as it was.
  std::filesystem::create_directory(dir.path() / "folder");
  const Run_result run =
      run_binary({"edit", "data.hkl", "--merge", "-o", "folder"}, "", dir.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("folder: Is a directory"), std::string::npos) << run.err;
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "folder"));
}

}  // namespace
