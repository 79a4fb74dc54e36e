// --help, --version and the first argument as a file name; the manual page renders without
// warnings; cmake --install puts the program and the manual page in their places.
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "batch/batch.h"
#include "console/menu.h"
#include "test_support.h"

namespace {

const std::filesystem::path source_dir(DRAVELKORN_SOURCE_DIR);
const std::filesystem::path man_page = source_dir / "man" / "dravelkorn.1";
// What --version prints; the version is the project's, from CMake.
const std::string version_line = "dravelkorn " DRAVELKORN_VERSION "\n";

// A path in single quotes for the shell (appended piecewise: GCC 12 warns wrongly about
// "'" + std::string).
std::string quoted(const std::filesystem::path& path) {
  std::string text(1, '\'');
  text.append(path.string()).push_back('\'');
  return text;
}

// Runs a shell command; its standard output and error go to out and err.
int run_shell(const std::string& command, const Temp_dir& dir, std::string& out, std::string& err) {
  const std::filesystem::path out_file = dir.path() / "shell.out";
  const std::filesystem::path err_file = dir.path() / "shell.err";
  const std::string line =
      command + " >" + quoted(out_file) + " 2>" + quoted(err_file) + " </dev/null";
  const int status = std::system(line.c_str());
  out = read_file(out_file);
  err = read_file(err_file);
#ifdef _WIN32
  return status;
#else
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

bool on_path(const std::string& program) {
  const std::string line = "command -v " + program + " >/dev/null 2>&1";
  return std::system(line.c_str()) == 0;
}

TEST(CommandLine, HelpAndVersionPrintTheirTextAndExit) {
  Temp_dir dir;
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--help"}, help_text(verb_help_lines())},
      {{"-h"}, help_text(verb_help_lines())},
      {{"--help", "data.hkl"}, help_text(verb_help_lines())},
      {{"--version"}, version_line},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const Run_result run = run_binary(c.args, "", dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, c.out);  // also: the screen is not cleared
  }
  // What a user needs from the help before the first run.
  const std::string help = help_text(verb_help_lines());
  for (const char* needed : {"Usage: dravelkorn input_file", "(3I4,2F8.2,I4)", "negative", "LIST 8",
                             "standard input", "  C  ", "  E  "}) {
    EXPECT_NE(help.find(needed), std::string::npos) << needed;
  }
}

TEST(CommandLine, EveryOtherFirstArgumentIsTheFileToOpen) {
  Temp_dir dir;
  for (const char* name : {"-v", "--helpx", "-help", "--version2"}) {
    const Run_result run = run_binary({name}, "", dir.path());
    EXPECT_EQ(run.status, 2) << name;
    EXPECT_EQ(run.err, std::string("dravelkorn: ") + name + ": No such file or directory\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / name)) << name;
  }
  dir.write("--help", "   1   2   3  100.00   10.00   1\n");
  const Run_result run = run_binary({"./--help"}, "E\ny\n", dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find(" Dataset: ./--help "), std::string::npos);
}

// A device as the input file is refused at start; a pipe, as a shell's <(...) gives it, reads.
TEST(CommandLine, DevicesAreRefusedPipesRead) {
#ifdef _WIN32
  GTEST_SKIP() << "/dev/zero and bash's <(...) are POSIX";
#endif
  Temp_dir dir;
  const Run_result device = run_binary({"/dev/zero"}, "", dir.path());
  EXPECT_EQ(device.status, 2);
  EXPECT_EQ(device.err, "dravelkorn: /dev/zero: not a regular file\n");
  if (!on_path("bash")) GTEST_SKIP() << "no bash for <(...)";
  const auto file = dir.write("data.hkl", "   1   2   3  100.00   10.00   1\n");
  const auto answers = dir.write("answers", "E\ny\n");
  std::string out;
  std::string err;
  // Temporary paths hold no quotes: double quotes inside the single-quoted script suffice.
  const std::string script = "TERM=dumb \"" + std::string(DRAVELKORN_BINARY) + "\" <(cat \"" +
                             file.string() + "\") <\"" + answers.string() + "\"";
  EXPECT_EQ(run_shell("bash -c " + quoted(std::filesystem::path(script)), dir, out, err), 0)
      << script << err;
  EXPECT_NE(out.find(" Number of reflections: 1\n"), std::string::npos) << out << err;
}

// The version stands in three places: --version, the banner above the menu, the manual page.
TEST(CommandLine, OneVersionEverywhere) {
  Temp_dir dir;
  const auto file = dir.write("one.hkl", "   1   2   3  100.00   10.00   1\n");
  const Run_result run = run_binary({file.string()}, "E\ny\n", dir.path());
  EXPECT_NE(run.out.find(" Dravelkorn, version " DRAVELKORN_VERSION ", 21.08.2018\n"),
            std::string::npos);
  EXPECT_EQ(version_text(), version_line);
  const std::vector<std::string> page = split_lines(read_file(man_page));
  const auto title = std::find_if(
      page.begin(), page.end(), [](const std::string& line) { return line.rfind(".TH ", 0) == 0; });
  ASSERT_NE(title, page.end());
  EXPECT_NE(title->find("\"dravelkorn " DRAVELKORN_VERSION "\""), std::string::npos) << *title;
}

TEST(ManPage, RendersWithoutWarnings) {
#ifdef _WIN32
  GTEST_SKIP() << "groff runs on the build machine, where the Linux build checks the page";
#endif
  Temp_dir dir;
  std::string command;
  if (on_path("groff")) {
    command = "groff -man -ww -z " + quoted(man_page);
  } else if (on_path("man")) {
    command = "man --warnings -l " + quoted(man_page);
  } else {
    GTEST_SKIP() << "neither groff nor man is installed";
  }
  std::string out;
  std::string err;
  EXPECT_EQ(run_shell(command, dir, out, err), 0) << command;
  EXPECT_EQ(err, "") << command;
}

TEST(Install, PutsTheProgramAndTheManualPageBelowThePrefix) {
#ifdef _WIN32
  GTEST_SKIP() << "the Windows build is installed from its ZIP, which cpack makes";
#endif
  Temp_dir dir;
  const std::filesystem::path prefix = dir.path() / "prefix";
  std::string out;
  std::string err;
  const std::string install = quoted(DRAVELKORN_CMAKE_COMMAND) + " --install " +
                              quoted(DRAVELKORN_BUILD_DIR) + " --prefix " + quoted(prefix);
  ASSERT_EQ(run_shell(install, dir, out, err), 0) << install << "\n" << out << err;

  const std::filesystem::path program = prefix / "bin" / "dravelkorn";
  const std::filesystem::path page = prefix / "share" / "man" / "man1" / "dravelkorn.1";
  ASSERT_TRUE(std::filesystem::is_regular_file(program));
  ASSERT_TRUE(std::filesystem::is_regular_file(page));
  EXPECT_EQ(read_file(page), read_file(man_page));
  EXPECT_EQ(run_shell(quoted(program) + " --version", dir, out, err), 0);
  EXPECT_EQ(out, version_line);
}

// The Debian package that cpack makes, unpacked into a temporary root as dpkg would install it:
// the program in /usr/bin runs, the manual page is in /usr/share/man/man1. Where the tools are
// missing the test is skipped, except in CI (CI=true), where it must run.
TEST(Install, DebianPackageHoldsTheProgramAndTheManualPage) {
#ifdef _WIN32
  GTEST_SKIP() << "the Windows build is packed as a ZIP";
#endif
  if (!on_path("dpkg-deb") || !on_path("dpkg-shlibdeps") ||
      !std::filesystem::is_regular_file(DRAVELKORN_CPACK_COMMAND)) {
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string(ci) == "true") {
      FAIL() << "dpkg-deb, dpkg-shlibdeps (dpkg-dev) or cpack is missing";
    }
    GTEST_SKIP() << "dpkg-deb, dpkg-shlibdeps (dpkg-dev) or cpack is missing";
  }
  Temp_dir dir;
  const std::filesystem::path packages = dir.path() / "packages";
  std::string out;
  std::string err;
  const std::string pack =
      quoted(DRAVELKORN_CPACK_COMMAND) + " -G DEB --config " +
      quoted(std::filesystem::path(DRAVELKORN_BUILD_DIR) / "CPackConfig.cmake") + " -B " +
      quoted(packages);
  ASSERT_EQ(run_shell(pack, dir, out, err), 0) << pack << "\n" << out << err;
  std::vector<std::filesystem::path> debs;
  for (const auto& entry : std::filesystem::directory_iterator(packages)) {
    if (entry.path().extension() == ".deb") debs.push_back(entry.path());
  }
  ASSERT_EQ(debs.size(), 1u) << out;
  EXPECT_EQ(debs[0].filename().string().rfind("dravelkorn_" DRAVELKORN_VERSION "_", 0), 0u)
      << debs[0];

  const std::filesystem::path root = dir.path() / "root";
  const std::string unpack = "dpkg-deb -x " + quoted(debs[0]) + " " + quoted(root);
  ASSERT_EQ(run_shell(unpack, dir, out, err), 0) << unpack << "\n" << err;
  const std::filesystem::path program = root / "usr" / "bin" / "dravelkorn";
  const std::filesystem::path page = root / "usr" / "share" / "man" / "man1" / "dravelkorn.1";
  ASSERT_TRUE(std::filesystem::is_regular_file(program));
  ASSERT_TRUE(std::filesystem::is_regular_file(page));
  EXPECT_EQ(read_file(page), read_file(man_page));
  EXPECT_EQ(run_shell(quoted(program) + " --version", dir, out, err), 0) << err;
  EXPECT_EQ(out, version_line);
  const std::string fields = "dpkg-deb -f " + quoted(debs[0]) + " Package Depends";
  ASSERT_EQ(run_shell(fields, dir, out, err), 0) << fields << "\n" << err;
  EXPECT_NE(out.find("Package: dravelkorn\n"), std::string::npos) << out;
  EXPECT_NE(out.find("libc6"), std::string::npos) << out;
}

}  // namespace
