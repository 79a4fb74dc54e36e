// The symmetry and the cell as every verb that takes them chooses them: the same status and
// the same words from twin, quality and edit --overlap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

const std::filesystem::path examples = std::filesystem::path(DRAVELKORN_SOURCE_DIR) / "examples";
const std::string example = (examples / "twin_2fold.hkl").string();
const std::string example_ins = (examples / "twin_2fold.ins").string();

// The message after "dravelkorn: VERB: " on the first line of standard error.
std::string first_message(const Run_result& run, const std::string& verb) {
  const std::string prefix = "dravelkorn: " + verb + ": ";
  const std::string line = run.err.substr(0, run.err.find('\n'));
  return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : "(no message: " + line + ")";
}

Run_result run_verb(const std::string& verb, std::vector<std::string> arguments,
                    const Temp_dir& dir) {
  arguments.insert(arguments.begin(), {verb, example});
  if (verb == "edit") {
    // A law with a non-integer element, so that the overlap criterion reads the cell.
    arguments.insert(arguments.end(), {"--add-twin", "1:-1 0 0 0.01 -1 0 0 0 1", "--overlap",
                                       "0.02", "-o", "out.hkl"});
  }
  return run_binary(arguments, "", dir.path());
}

TEST(CrystalChoice, EveryVerbChoosesSymmetryAndCellAlike) {
  Temp_dir dir;
  dir.write("six.ins", "TITL x\nCELL 7.21 5.63 7.25 90 90.8 90\nEND\n");
  const struct {
    std::vector<std::string> verbs;
    std::vector<std::string> arguments;
    int status;
    std::string message;
  } cases[] = {
      // A space group of another Laue class than -p is refused.
      {{"twin", "quality"},
       {"-p", "4/m", "--space-group", "P21/c", "--ins", example_ins},
       1,
       "-p 4/m and --space-group P21/c (point group 2/m) are not of the same Laue class"},
      // One of the same Laue class that is neither its point group nor the Laue class: a warning.
      {{"twin", "quality"},
       {"-p", "2", "--space-group", "P21/c", "--ins", example_ins},
       0,
       "the point group 2 is neither the point group of P 1 21/c 1 (2/m) nor its Laue class "
       "(2/m)"},
      // A setting outside the 37 needs -p.
      {{"twin", "quality"},
       {"--space-group", "P 1 1 21", "--ins", example_ins},
       1,
       "--space-group: the point group 2 of P 1 1 21 is in a setting outside the 37 of the "
       "point-group list; give -p"},
      // A CELL line of six numbers is read, with the same warning from every verb.
      {{"twin", "quality", "edit"},
       {"-p", "2/m", "--ins", "six.ins"},
       0,
       "six.ins: CELL line 2 has six numbers, read as a b c alpha beta gamma (a SHELX CELL line "
       "has seven: lambda a b c alpha beta gamma)"},
      {{"twin", "quality", "edit"},
       {"-p", "2/m", "--cell", "1", "1", "1", "120", "120", "120"},
       1,
       "--cell: "},
  };
  for (const auto& c : cases) {
    for (const std::string& verb : c.verbs) {
      SCOPED_TRACE(verb + ": " + c.message);
      const Run_result run = run_verb(verb, c.arguments, dir);
      EXPECT_EQ(run.status, c.status) << run.err;
      EXPECT_EQ(first_message(run, verb).substr(0, c.message.size()), c.message) << run.err;
    }
  }
}

}  // namespace
