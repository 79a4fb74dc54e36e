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
  const std::string command = "cd '" + dir.string() + "' && '" + DRAVELKORN_BINARY + "' " +
                              arguments + " 2> .err";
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
      {"info - < folder", 2, "dravelkorn: info: standard input: could not be read: Is a directory\n"},
      {"info - <&-", 2, "dravelkorn: info: standard input: could not be read: Bad file descriptor\n"},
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
  for (const std::string& arguments : std::vector<std::string>
       {"info " + data, "info " + data + " --json", "stats " + data, "stats " + data + " --json",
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

}  // namespace
