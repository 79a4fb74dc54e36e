// Hostile input to the batch verbs: argument lists, streams and files that used to crash the
// program, report success on failure or cost data. Each case runs the real binary.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cstdlib>
#include <fstream>

#include "batch/batch.h"
#include "test_support.h"
#include "text/utf8.h"

namespace {

const std::filesystem::path examples = std::filesystem::path(DRAVELKORN_SOURCE_DIR) / "examples";

#ifndef _WIN32
struct Shell_run {
  int status = -1;
  std::string out;
  std::string err;
};

// The binary run by the shell, for redirections that run_binary cannot make (a device or a
// folder as standard input, a closed one, a full disk as standard output). POSIX only.
Shell_run run_shell(const std::filesystem::path& dir, const std::string& arguments) {
  const std::string command =
      "cd '" + dir.string() + "' && '" + DRAVELKORN_BINARY + "' " + arguments + " 2> .err";
  Shell_run run;
  const int status = std::system(command.c_str());
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  run.err = read_file(dir / ".err");
  std::filesystem::remove(dir / ".err");
  return run;
}
#endif

// Standard input that is a folder, closed, endless without a line feed, or endless after the
// data: a message and status 2, or the data read up to where a file would stop, never an
// abort and never more memory than a line.
TEST(BadInput, StandardInputThatCannotBeReadOrNeverEnds) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX redirections";
#else
  Temp_dir dir;
  std::filesystem::create_directory(dir.path() / "folder");
  const std::string line = "printf '   1   2   3  100.00   10.00   1\\n'";
  const struct {
    const char* command;
    int status;
    const char* message;
  } cases[] = {
      {"info - < folder", 2,
       "dravelkorn: info: standard input: could not be read: Is a directory\n"},
      {"info - <&-", 2,
       "dravelkorn: info: standard input: could not be read: Bad file descriptor\n"},
      {"stats - --json <&-", 2, "standard input: could not be read: Bad file descriptor\n"},
      {"info - < /dev/zero", 2,
       "dravelkorn: info: -: reading stopped at line 1 (unreadable line); more than 64 MiB after "
       "it were not read.\ndravelkorn: info: -: no reflections\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const Shell_run run = run_shell(dir.path(), std::string(c.command) + " > out.txt");
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(read_file(dir.path() / "out.txt"), "");
  }
  // A reflection, then a stream without end: read up to the line that stops it.
  const std::string binary = std::string("'") + DRAVELKORN_BINARY + "'";
  for (const char* rest : {"cat /dev/zero", "yes"}) {
    SCOPED_TRACE(rest);
    const int status = std::system(("cd '" + dir.path().string() + "' && (" + line + "; " + rest +
                                    ") | " + binary + " info - --json > out.json 2> .err")
                                       .c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const nlohmann::json document = nlohmann::json::parse(read_file(dir.path() / "out.json"));
    EXPECT_EQ(document.at("reflections"), 1);
    EXPECT_EQ(document.at("reading").at("line"), 2);
    EXPECT_TRUE(document.at("reading").at("lines_after").is_null());
    EXPECT_TRUE(document.at("reading").at("undefined").at("lines_after").is_string());
    EXPECT_NE(read_file(dir.path() / ".err").find("more than 64 MiB after it were not read."),
              std::string::npos);
  }
#endif
}

// Output that cannot be written (a full disk) is a failure with the reason, for every verb and
// every form of output, --help included.
TEST(BadInput, StandardOutputThatCannotBeWritten) {
#ifdef _WIN32
  GTEST_SKIP() << "/dev/full is a Linux device";
#else
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Temp_dir dir;
  dir.copy_examples({"twin_2fold.hkl"});
  const std::string data = "examples/twin_2fold.hkl";
  for (const std::string& arguments : std::vector<std::string>{
           "info " + data, "info " + data + " --json", "stats " + data, "stats " + data + " --json",
           "edit " + data + " -o -", "twin " + data, "twin " + data + " --json",
           "quality " + data + " -p 2/m --cell 7 8 9 90 100 90",
           "quality " + data + " -p 2/m --cell 7 8 9 90 100 90 --json", "info --help"}) {
    SCOPED_TRACE(arguments);
    const Shell_run run = run_shell(dir.path(), arguments + " > /dev/full");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("standard output: could not be written: No space left on device\n"),
              std::string::npos)
        << run.err;
  }
#endif
}

// Values the verbs used to take for something else: a flag with a value, an option's name as
// a value, empty and non-finite values, and two options that contradict each other. Each is a
// usage error (status 1) with one line that names the option, and writes no file.
TEST(BadInput, OptionValuesThatAreUsageErrors) {
  Temp_dir dir;
  dir.copy_examples({"twin_2fold.hkl"});
  const std::string data = "examples/twin_2fold.hkl";
  const std::vector<std::string> quality = {"quality", data, "-p", "2/m", "--cell", "7",
                                            "8",       "9",  "90", "100", "90"};
  const auto with = [](std::vector<std::string> head, std::vector<std::string> tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"edit", data, "-o", "out.hkl", "--merge=false"}, "--merge is a flag and takes no value"},
      {{"edit", data, "-o", "out.hkl", "--merge=0"}, "--merge is a flag and takes no value"},
      {{"edit", data, "-o", "out.hkl", "--merge=no"}, "--merge is a flag and takes no value"},
      {{"edit", data, "-o", "out.hkl", "--strict=true"}, "--strict is a flag"},
      {{"info", data, "--json=false"}, "--json is a flag"},
      {{"edit", data, "-o", "--merge"}, "--output: '--merge' names an option"},
      {{"edit", data, "--output=--merge"}, "--output: '--merge' names an option"},
      {{"edit", data, "-o", "out.hkl", "--rename", "--merge"}, "--rename: '--merge' names"},
      {with(quality, {"--plot", "--json"}), "--plot: '--json' names an option"},
      {{"stats", data, "-p", "--json"}, "--point-group: '--json' names an option"},
      {{"stats", data, "-p", ""}, "--point-group: an empty value"},
      {{"edit", data, "-p", "", "-o", "out.hkl"}, "--point-group: an empty value"},
      {{"edit", data, "-o", ""}, "--output: an empty value"},
      {{"info", ""}, "FILE: an empty value"},
      {with(quality, {"--dmin", "nan"}), "--dmin: the resolution cut-off must be"},
      {with(quality, {"--dmin", "inf"}), "--dmin: the resolution cut-off must be"},
      {with(quality, {"--dmin", "-1"}), "--dmin: the resolution cut-off must be"},
      {with(quality, {"--dmin", ""}), "--dmin: an empty value"},
      {with(quality, {"--plot", ""}), "--plot: an empty value"},
      {with(quality, {"--limits", "2,inf"}), "--limits: every shell limit"},
      {with(quality, {"--limits", "2,1", "--shells", "3"}), "excludes"},
  };
  for (const auto& c : cases) {
    std::string trace;
    for (const std::string& a : c.args) trace += "'" + a + "' ";
    SCOPED_TRACE(trace);
    const Run_result run = run_binary(c.args, "", dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("dravelkorn: " + c.args[0] + ": ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.hkl"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "--merge"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "--json"));
  }
  // A file whose name starts with -- is written when named as ./--merge.
  const Run_result dotted = run_binary({"edit", data, "-o", "./--merge"}, "", dir.path());
  EXPECT_EQ(dotted.status, 0) << dotted.err;
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "--merge"));
}

// A first argument that is no file and looks like a misspelt verb is named as such, without a
// screen; an existing file of that name, or a word near no verb, opens the menu as before.
TEST(BadInput, MisspeltVerbs) {
  Temp_dir dir;
  const struct {
    const char* word;
    const char* meant;  // empty: no verb is near
  } cases[] = {
      {"stat", "stats"},
      {"Stats", "stats"},
      {"ifno", "info"},
      {"edti", "edit"},
      {"quallity", "quality"},
      {"qualty", "quality"},
      {"fcf2hk", "fcf2hkl"},
      {"twins", "twin"},
      {"data", ""},
      {"x", ""},
      {"st", ""},
      {"stats.hkl", ""},
      {"statistics", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(verb_near(c.word), c.meant);
    if (*c.meant == '\0') continue;
    const Run_result run = run_binary({c.word, "x.hkl"}, "", dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string("dravelkorn: unknown command '") + c.word + "' (did you mean " +
                           c.meant + "?)\n");
    EXPECT_EQ(run.out, "");  // no screen cleared, nothing shown
  }
  const Run_result missing = run_binary({"data"}, "", dir.path());
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "dravelkorn: data: No such file or directory\n");
  dir.write("stat", read_file(examples / "twin_2fold.hkl"));
  const Run_result menu = run_binary({"stat"}, "E\ny\n", dir.path());
  EXPECT_EQ(menu.status, 0) << menu.err;
  EXPECT_NE(menu.out.find(" Dataset: stat "), std::string::npos);
}

// Files the verbs used to lose or leave stale: fcf2hkl on an FCF file without a readable row,
// an output that is the input itself in another kind of file, a dangling link as the output.
TEST(BadInput, FilesThatWereLostOrLeftStale) {
  Temp_dir dir;
  dir.copy_examples({"twin_2fold.hkl"});
  const std::string data = "examples/twin_2fold.hkl";
  const std::string header =
      "data_x\n_shelx_refln_list_code 8\nloop_\n _refln_index_h\n _shelx_refinement_sigma\n";
  const std::string row = "   1   2   3   100.0   10.0   10.0   10.0   10.0   10.0\n";
  dir.write("norow.fcf", header + "  this is no row\n");
  const std::string values = "   100.0   10.0   10.0   10.0   10.0   10.0\n";
  dir.write("badfirst.fcf", header + "   1   2   x" + values + row);
  dir.write("zero.fcf", header + row + "   0   0   0" + values + row);
  for (const char* name : {"norow.fcf", "badfirst.fcf"}) {
    SCOPED_TRACE(name);
    const std::string output = std::string(name) + ".hkl";
    dir.write(output, "stale data from an older run\n");
    const Run_result run = run_binary({"fcf2hkl", name}, "", dir.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, std::string("dravelkorn: fcf2hkl: ") + name +
                           ": no reflections found after the _shelx_refinement_sigma line\n");
    const Run_result to_output = run_binary({"fcf2hkl", name, "-o", "-"}, "", dir.path());
    EXPECT_EQ(to_output.status, 2);
    EXPECT_EQ(to_output.out, "");
  }
  const Run_result zero = run_binary({"fcf2hkl", "zero.fcf", "-o", "-"}, "", dir.path());
  EXPECT_EQ(zero.status, 0);
  EXPECT_EQ(split_lines(zero.out).size(), 3u);
  EXPECT_EQ(zero.err,
            "dravelkorn: fcf2hkl: standard output: 1 lines hold the indices 0 0 0, at which "
            "reading the file stops\n");

  // Another kind of file over the input: refused, the input as it was. The same kind (an
  // in-place edit) stays allowed.
  const std::string reflections = read_file(dir.path() / data);
  const std::string fcf = read_file(dir.path() / "zero.fcf");
  // Wine has no symbolic links; there the case through a link is left out.
  std::error_code no_link;
  std::filesystem::create_symlink("twin_2fold.hkl", dir.path() / "examples" / "link.hkl", no_link);
  dir.write("cell.ins", "CELL 0.71073 7 8 9 90 100 90\n");
  const std::vector<std::string> quality = {"quality", data, "-p", "2/m", "--cell", "7",
                                            "8",       "9",  "90", "100", "90"};
  const struct {
    std::vector<std::string> args;
    const char* message;
  } refusals[] = {
      {{"fcf2hkl", "zero.fcf", "-o", "zero.fcf"}, "--output: 'zero.fcf' is the input file"},
      {{"fcf2hkl", "zero.fcf", "-o", "./zero.fcf"}, "--output: './zero.fcf' is the input file"},
      {{"quality", data, "-p", "2/m", "--cell", "7", "8", "9", "90", "100", "90", "--plot", data},
       "--plot: 'examples/twin_2fold.hkl' is the input file"},
      {{"quality", data, "-p", "2/m", "--cell", "7", "8", "9", "90", "100", "90", "--plot",
        "examples/link.hkl"},
       "--plot: 'examples/link.hkl' is the input file"},
      {{"quality", data, "-p", "2/m", "--ins", "cell.ins", "--plot", "cell.ins"},
       "--plot: 'cell.ins' is the input file"},
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.message);
    if (no_link && std::string(c.message).find("link.hkl") != std::string::npos) continue;
    const Run_result run = run_binary(c.args, "", dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  EXPECT_EQ(read_file(dir.path() / data), reflections);
  EXPECT_EQ(read_file(dir.path() / "zero.fcf"), fcf);
  EXPECT_EQ(read_file(dir.path() / "cell.ins"), "CELL 0.71073 7 8 9 90 100 90\n");
  const Run_result in_place = run_binary({"edit", data, "--merge", "-o", data}, "", dir.path());
  EXPECT_EQ(in_place.status, 0) << in_place.err;
  EXPECT_NE(read_file(dir.path() / data), reflections);

#ifndef _WIN32
  // A dangling link as the output: the link stays and its target is written.
  std::filesystem::create_symlink("missing.hkl", dir.path() / "dangling.hkl");
  const Run_result through = run_binary({"edit", data, "-o", "dangling.hkl"}, "", dir.path());
  EXPECT_EQ(through.status, 0) << through.err;
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "dangling.hkl"));
  EXPECT_EQ(read_file(dir.path() / "missing.hkl"), read_file(dir.path() / data));
#endif
}

// Cells, cell files and laws whose numbers would make the figures NaN: refused with the
// reason, nothing printed; a six-number CELL line is read with a word on which reading.
TEST(BadInput, NumbersThatWouldMakeTheFiguresNaN) {
  Temp_dir dir;
  dir.copy_examples({"twin_2fold.hkl"});
  const std::string data = "examples/twin_2fold.hkl";
  dir.write("huge.ins", "CELL 0.71073 1e200 1e200 1e200 90 90 90\n");
  const struct {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"quality", data, "-p", "2/m", "--cell", "1e-200", "1e-200", "1e-200", "90", "90", "90"},
       1,
       "--cell: the cell 1e-200 1e-200 1e-200 gives d-spacings that are not finite"},
      {{"quality", data, "-p", "2/m", "--cell", "1e200", "1e200", "1e200", "90", "90", "90"},
       1,
       "gives d-spacings that are not finite"},
      {{"quality", data, "-p", "2/m", "--cell", "1e70", "1e70", "1e70", "90", "90", "90", "--json"},
       1,
       "gives d-spacings that are not finite"},
      {{"quality", data, "-p", "2/m", "--ins", "huge.ins"},
       2,
       "huge.ins: the cell 1e+200 1e+200 1e+200 gives d-spacings that are not finite"},
      {{"twin", data, "--law", "2:1e308 0 0 0 1 0 0 0 1"}, 1, "--law: the element 1e308 is beyond"},
      {{"twin", data, "--law", "2:-1 0 0 0 -1 0 0 0 1001"}, 1, "--law: the element 1001 is beyond"},
#ifndef _WIN32
      {{"quality", data, "-p", "2/m", "--ins", "/dev/zero"}, 2, "/dev/zero: not a regular file"},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const Run_result run = run_binary(c.args, "", dir.path());
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  const Run_result bound =
      run_binary({"twin", data, "--law", "2:-1 0 0 0 -1 0 0 0 1000"}, "", dir.path());
  EXPECT_EQ(bound.status, 0) << bound.err;

  dir.write("lost.ins", "CELL 0.71073 7.21 5.63 7.25 90 90.8\n");
  const Run_result six =
      run_binary({"quality", data, "-p", "2/m", "--ins", "lost.ins"}, "", dir.path());
  EXPECT_EQ(six.status, 0);
  EXPECT_EQ(six.err,
            "dravelkorn: quality: lost.ins: CELL line 1 has six numbers, read as a b c alpha beta "
            "gamma (a SHELX CELL line has seven: lambda a b c alpha beta gamma)\n");
  EXPECT_NE(six.out.find("Cell: 0.7107 7.2100 5.6300 7.250 90.000 90.800"), std::string::npos)
      << six.out;
}

// A file name that is not UTF-8 (a Latin-1 name on Linux): every verb's JSON carries it with
// U+FFFD for the bad bytes and says so on standard error; the plot's text is UTF-8 as well.
TEST(BadInput, FileNamesThatAreNotUtf8) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows file names are UTF-16";
#else
  Temp_dir dir;
  const std::string name = "caf\xE9.hkl";
  dir.write(name, read_file(examples / "twin_2fold.hkl"));
  const std::vector<std::string> cell = {"--cell", "7", "8", "9", "90", "100", "90"};
  for (std::vector<std::string> args :
       {std::vector<std::string>{"info", name, "--json"},
        {"stats", name, "--json"},
        {"twin", name, "--json"},
        {"quality", name, "-p", "2/m", "--json", "--plot", "p.svg"}}) {
    SCOPED_TRACE(args[0]);
    if (args[0] == "quality") args.insert(args.end(), cell.begin(), cell.end());
    const Run_result run = run_binary(args, "", dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    const nlohmann::json document = nlohmann::json::parse(run.out);
    EXPECT_EQ(document.at("file"), "caf\xEF\xBF\xBD.hkl");
    EXPECT_NE(run.err.find("is not valid UTF-8"), std::string::npos) << run.err;
  }
  const std::string svg = read_file(dir.path() / "p.svg");
  EXPECT_NE(svg.find("caf\xEF\xBF\xBD.hkl"), std::string::npos);
  EXPECT_EQ(svg.find(name), std::string::npos);
#endif
}

// Deleting, renaming, transforming or twinning a component that no line carries succeeds, with
// a warning; an edit that changes lines says nothing.
TEST(BadInput, EditsOfAMissingComponentWarn) {
  Temp_dir dir;
  dir.copy_examples({"twin_2fold.hkl"});
  const std::string data = "examples/twin_2fold.hkl";
  const struct {
    std::vector<std::string> edit;
    const char* warning;
  } cases[] = {
      {{"--delete", "9:all"},
       "--delete 9:all: no line of component 9 in that scope; nothing was deleted\n"},
      {{"--rename", "9:8"}, "--rename 9:8: no line of component 9; nothing was renamed\n"},
      {{"--transform", "5:0 1 0 1 0 0 0 0 -1"},
       "--transform 5:0 1 0 1 0 0 0 0 -1: no line of component 5; nothing was transformed\n"},
      {{"--add-twin", "5:0 1 0 1 0 0 0 0 -1"},
       "--add-twin 5:0 1 0 1 0 0 0 0 -1: no line of component 5; nothing was added\n"},
      {{"--add-twin", "5:0 1 0 1 0 0 0.1 0 -1", "--overlap", "0.5", "--measure", "index"},
       "--add-twin 5:0 1 0 1 0 0 0.1 0 -1: no line of component 5; nothing was added\n"},
      {{"--delete", "3:all"}, ""},
      // The edit itself is silent; the file it leaves has numbers with gaps.
      {{"--rename", "3:8"},
       "component numbers are not 1 to 8 without gaps: 3, 4, 5, 6 and 7 have no lines"},
      {{"--transform", "3:0 1 0 1 0 0 0 0 -1"}, ""},
      {{"--add-twin", "3:0 1 0 1 0 0 0 0 -1"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit.front() + " " + c.edit[1]);
    std::vector<std::string> args = {"edit", data, "-o", "out.hkl"};
    args.insert(args.end(), c.edit.begin(), c.edit.end());
    const Run_result run = run_binary(args, "", dir.path());
    EXPECT_EQ(run.status, 0);
    const std::string err = run.err;
    if (*c.warning == 0) {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_NE(err.find(std::string("dravelkorn: edit: ") + c.warning), std::string::npos) << err;
    }
  }
}

// Text after the 0 0 0 line: reflection lines are data left unread, worth a word; other text
// (an .ins header, a scaling program's notes) is not, while info still names it.
TEST(BadInput, TextAfterTheLastLineIsDataOnlyWhenItReadsAsReflections) {
  Temp_dir dir;
  const std::string lines = "   1   2   3  100.00   10.00   1\n   2   2   3  100.00   10.00   1\n";
  const std::string end = "   0   0   0    0.00    0.00   0\n";
  dir.write("notes.hkl", lines + end +
                             "TITL from the scaling run\nCELL 0.71073 7 8 9 90 90 90\n"
                             "  batch scales follow\n\n");
  dir.write("data.hkl", lines + end + lines + "REM notes\n");
  dir.write("cronly.hkl", "   1   2   3  100.00   10.00   1\r   2   2   3  100.00   10.00   1\r" +
                              std::string("   3   2   3  100.00   10.00   1\r"));
  const struct {
    const char* file;
    const char* err;
    int reflections;
  } cases[] = {
      {"notes.hkl", "", 2},
      {"data.hkl",
       "dravelkorn: info: data.hkl: reading ended at line 3 (h = k = l = 0); 2 lines with data "
       "after it were not read.\n",
       2},
      {"cronly.hkl", "", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Run_result run = run_binary({"info", "--strict", c.file, "--json"}, "", dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, c.err);
    const nlohmann::json document = nlohmann::json::parse(run.out);
    EXPECT_EQ(document.at("reflections"), c.reflections);
  }
  const Run_result info = run_binary({"info", "notes.hkl"}, "", dir.path());
  EXPECT_NE(info.out.find("ended at line 3 (h = k = l = 0), 4 lines after it (3 with data)"),
            std::string::npos)
      << info.out;
  // A CR-only file is saved whole.
  const Run_result saved = run_binary({"edit", "cronly.hkl", "-o", "x.hkl"}, "", dir.path());
  EXPECT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(split_lines(read_file(dir.path() / "x.hkl")).size(), 3u);
}

}  // namespace

namespace {

// A file of one line per component 1 to 999, so that the next new component would be 1000.
std::string lines_of_components_1_to_999() {
  std::string text;
  char line[64];
  for (int c = 1; c <= 999; ++c) {
    std::snprintf(line, sizeof line, "%4d%4d%4d%8.2f%8.2f%4d\n", 1 + c % 5, c % 7, 1 + c % 3, 100.0,
                  10.0, c);
    text += line;
  }
  return text;
}

}  // namespace

// Saves whose file would not read back as the list: indices or component numbers beyond their
// columns, values that the scale writes as 0.00. Each is refused (status 2) with the reason, and
// the output file stays as it was; no temporary file is left.
TEST(BadInput, SavesThatWouldNotReadBackAreRefused) {
  Temp_dir dir;
  dir.copy_examples({"twin_2fold.hkl"});
  const std::string data = "examples/twin_2fold.hkl";
  dir.write("many.hkl", lines_of_components_1_to_999());
  std::string strong = read_file(dir.path() / data);
  strong.replace(strong.find("   1   3   3 2791.35"), 20, "   1   3   3 1.0e+30");
  dir.write("strong.hkl", strong);
  const std::string header =
      "data_x\n_shelx_refln_list_code 8\nloop_\n _refln_index_h\n _shelx_refinement_sigma\n";
  dir.write("far.fcf", header + "   1   2   3   100.0   10.0   10.0   10.0   10.0   10.0\n" +
                           "   10000   2   3   100.0   10.0   10.0   10.0   10.0   10.0\n");
  const std::string law = "1:0 1 0 1 0 0 0.1 0 -1";
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"edit", "many.hkl", "--add-twin", law, "--overlap", "0.5", "--measure", "index", "-o",
        "out.hkl"},
       "--add-twin 1:0 1 0 1 0 0 0.1 0 -1: twin component numbers above 999 do not fit"},
      {{"edit", data, "--add-twin", "1:1000 0 0 0 1000 0 0 0 1000", "-o", "out.hkl"},
       "out.hkl: 229 lines hold indices that do not fit their columns; nothing was saved\n"},
      {{"edit", data, "--add-twin", "1:1000 0 0 0 1000 0 0 0 1000", "-o", "-"},
       "standard output: 229 lines hold indices that do not fit their columns; nothing was "
       "saved\n"},
      // 1e30 is at or above the overload marker: kept, it forces the scale.
      {{"edit", "strong.hkl", "--keep-overloads", "-o", "out.hkl"},
       "out.hkl: the line 1 3 3 (component 1) with the value 1e+30 forces the scale 1e-25, "
       "which writes 1109 non-zero intensities or sigmas as 0.00; nothing was saved\n"},
      {{"fcf2hkl", "far.fcf", "-o", "out.hkl"},
       "out.hkl: 1 lines hold indices that do not fit their columns; nothing was saved\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    dir.write("out.hkl", "an older file\n");
    const Run_result run = run_binary(c.args, "", dir.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(read_file(dir.path() / "out.hkl"), "an older file\n");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      ++entries;
    }
    EXPECT_EQ(entries, 5);  // examples, many.hkl, strong.hkl, far.fcf, out.hkl
  }
  // A scale that writes no non-zero value as zero still saves, with its warning.
  strong.replace(strong.find("1.0e+30"), 7, "1.5e+05");
  dir.write("strong.hkl", strong);
  const Run_result scaled = run_binary({"edit", "strong.hkl", "-o", "out.hkl"}, "", dir.path());
  EXPECT_EQ(scaled.status, 0) << scaled.err;
  EXPECT_NE(scaled.err.find("scaled by"), std::string::npos);
}

// A file size limit (ulimit -f) below the output's size: the save fails with the reason
// (status 2), the old file stays and nothing else is left; before, SIGXFSZ ended the program
// without a word.
TEST(BadInput, AFileSizeLimitFailsTheSaveWithAMessage) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX resource limits";
#else
  Temp_dir dir;
  std::string example = read_file(examples / "twin_2fold.hkl");
  example.erase(example.rfind("   0   0   0"));  // the closing line: repeated, the lines go on
  std::string big;
  while (big.size() < (1u << 20)) big += example;
  dir.write("big.hkl", big);
  dir.write("out.hkl", "the old file\n");
  for (const char* output : {"out.hkl", "- > piped.hkl"}) {
    SCOPED_TRACE(output);
    const Shell_run run =
        run_shell(dir.path(), std::string("--version > /dev/null; ulimit -f 100; '") +
                                  DRAVELKORN_BINARY + "' edit big.hkl -o " + output);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
  }
  EXPECT_TRUE(read_file(dir.path() / "out.hkl") == "the old file\n");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"big.hkl", "out.hkl", "piped.hkl"}));
#endif
}

// quality with a cell: one far line (999 0 0) is left out with a word, the figures those of
// the data without it; a nearly flat cell, which puts ordinary indices at tiny d, is refused.
// Both used to run for minutes with gigabytes.
TEST(BadInput, CompletenessCountsNoFurtherThanTheData) {
  Temp_dir dir;
  std::string example = read_file(examples / "twin_2fold.hkl");
  dir.write("ex.hkl", example);
  example.insert(example.rfind("   0   0   0"), " 999   0   0  100.00   10.00   1\n");
  dir.write("far.hkl", example);
  dir.write("flat.ins", "CELL 0.71073 7.21 5.63 7.25 179.9999 90 90\n");
  const std::vector<std::string> cell = {"--cell", "7.21", "5.63", "7.25", "90", "90.8", "90"};
  std::vector<std::string> far = {"quality", "far.hkl", "-p", "2/m", "--json"};
  far.insert(far.end(), cell.begin(), cell.end());
  std::vector<std::string> plain = far;
  plain[1] = "ex.hkl";
  const Run_result with_far = run_binary(far, "", dir.path());
  const Run_result without = run_binary(plain, "", dir.path());
  ASSERT_EQ(with_far.status, 0) << with_far.err;
  EXPECT_EQ(with_far.err,
            "dravelkorn: quality: the line 999 0 0 (component 1, d = 0.00721651 A) lies far "
            "beyond the rest of the data (d >= 1.16324 A): left out of the figures, as beyond a "
            "cut-off at d = 0.0851006 A\n");
  nlohmann::json a = nlohmann::json::parse(with_far.out);
  nlohmann::json b = nlohmann::json::parse(without.out);
  for (nlohmann::json* document : {&a, &b}) {
    document->erase("file");
    document->erase("beyond_cut_off");
  }
  EXPECT_TRUE(a == b);

  const struct {
    std::vector<std::string> args;
    int status;
  } flat[] = {
      {{"quality", "ex.hkl", "-p", "1", "--cell", "7.21", "5.63", "7.25", "179.9", "90", "90"}, 1},
      {{"quality", "ex.hkl", "-p", "1", "--cell", "7.21", "5.63", "7.25", "179.99", "90", "90"}, 1},
      {{"quality", "ex.hkl", "-p", "1", "--ins", "flat.ins"}, 2},
  };
  for (const auto& c : flat) {
    SCOPED_TRACE(c.args.back());
    const Run_result run = run_binary(c.args, "", dir.path());
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find("the cell does not fit the data (a nearly flat cell?)"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "");
  }
}

// A wavelength that is given but unusable (not finite, not from 0.01 to 10 A) is refused with
// where it came from; it used to end as "not given" or as theta 0.00 to 0.00.
TEST(BadInput, UnusableWavelengthsAreRefused) {
  Temp_dir dir;
  dir.copy_examples({"twin_2fold.hkl"});
  const std::string data = "examples/twin_2fold.hkl";
  const std::string cell = " 7.21 5.63 7.25 90 90.8 90\n";
  const std::string cif_cell =
      "_cell_length_a 7.21\n_cell_length_b 5.63\n_cell_length_c 7.25\n"
      "_cell_angle_alpha 90\n_cell_angle_beta 90.8\n_cell_angle_gamma 90\n";
  const struct {
    const char* file;
    std::string text;
    const char* message;
  } cases[] = {
      {"minus.ins", "CELL -0.71" + cell,
       "minus.ins, CELL line 1: the wavelength -0.71 is not usable"},
      {"zero.ins", "CELL 0" + cell, "zero.ins, CELL line 1: the wavelength 0 is not usable"},
      {"huge.ins", "CELL 1e300" + cell, "the wavelength 1e+300 is not usable"},
      {"tiny.ins", "CELL 1e-300" + cell, "the wavelength 1e-300 is not usable"},
      {"minus.cif", "_diffrn_radiation_wavelength -1\n" + cif_cell,
       "minus.cif, CIF _cell_ items: the wavelength -1 is not usable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    dir.write(c.file, c.text);
    const Run_result run =
        run_binary({"quality", data, "-p", "2/m", "--ins", c.file}, "", dir.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  dir.write("fine.ins", "CELL 0.71073" + cell);
  for (const char* wavelength : {"20", "0.001", "-1"}) {
    const Run_result option =
        run_binary({"quality", data, "-p", "2/m", "--ins", "fine.ins", "--wavelength", wavelength},
                   "", dir.path());
    EXPECT_EQ(option.status, 1) << wavelength;
  }
  const Run_result fine =
      run_binary({"quality", data, "-p", "2/m", "--ins", "fine.ins"}, "", dir.path());
  EXPECT_EQ(fine.status, 0) << fine.err;
}

// Space groups that do not fit: number 0 in every verb that takes one, and a rhombohedral
// group in hexagonal axes with a cell in rhombohedral axes (two thirds of the data would be
// "absent"); the same group with a hexagonal cell is taken.
TEST(BadInput, SpaceGroupsThatDoNotFitAreRefused) {
  Temp_dir dir;
  dir.copy_examples({"twin_2fold.hkl"});
  const std::string data = "examples/twin_2fold.hkl";
  dir.write("rh.ins", "CELL 0.71073 10 10 10 80 80 80\n");
  const std::vector<std::string> rhombohedral = {"--cell", "10", "10", "10", "80", "80", "80"};
  const struct {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"quality", data, "--space-group", "0", "--cell", "7", "8", "9", "90", "100", "90"},
       1,
       "unknown space group '0'"},
      {{"twin", data, "--space-group", "00"}, 1, "unknown space group '00'"},
      {{"merge", data, "--space-group", " 0", "-o", "m.hkl"}, 1, "unknown space group ' 0'"},
      {{"quality", data, "--space-group", "R3", "--cell", "10", "10", "10", "80", "80", "80"},
       1,
       "--cell: the cell 10 10 10 80 80 80 is in rhombohedral axes, but R 3:H is in hexagonal "
       "axes"},
      {{"quality", data, "--space-group", "146", "--ins", "rh.ins"},
       2,
       "rh.ins, CELL line 1: the cell 10 10 10 80 80 80 is in rhombohedral axes"},
      {{"twin", data, "--space-group", "R3", "--cell", "10", "10", "10", "80", "80", "80"},
       1,
       "is in rhombohedral axes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const Run_result run = run_binary(c.args, "", dir.path());
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  const Run_result hexagonal = run_binary(
      {"quality", data, "--space-group", "R3", "--cell", "10", "10", "14", "90", "90", "120"}, "",
      dir.path());
  EXPECT_EQ(hexagonal.status, 0) << hexagonal.err;
}
