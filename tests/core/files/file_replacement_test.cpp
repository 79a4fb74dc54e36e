// Replacing a file through a temporary one: an interruption while writing removes the
// temporary file, leaves the target as it was and ends the program by the same signal.
#include <csignal>
#include <filesystem>

#include <gtest/gtest.h>

#include "core_test_support.h"
#include "files/file_replacement.h"

namespace {

std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// While the data are written the folder shows no new name (Linux: an unnamed file) or one hidden
// file that says what it is; the commit leaves the target alone.
TEST(FileReplacement, TheTemporaryFileSaysWhatItIs) {
  Temp_dir dir;
  const auto target = dir.path() / "result1.hkl";
  File_replacement file(target.string());
  ASSERT_TRUE(file.ok()) << file.error();
  const std::vector<std::string> names = names_in(dir.path());
#ifdef __linux__
  EXPECT_EQ(names, std::vector<std::string>{});  // /tmp offers O_TMPFILE on Linux
#endif
  ASSERT_LE(names.size(), 1u);
  if (!names.empty()) {
    EXPECT_EQ(names[0].rfind(".result1.hkl.dravelkorn-unfinished-save.", 0), 0u) << names[0];
  }
  file.buffer() = "new\n";
  ASSERT_TRUE(file.commit()) << file.error();
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"result1.hkl"});
  EXPECT_EQ(read_file(target), "new\n");
}

// Signals and KilledBySignal are POSIX. On Windows the console's Ctrl+C handler does the same
// work; wine runs the tests without a console, so no console event can be raised there.
#ifndef _WIN32
TEST(FileReplacementDeathTest, AnInterruptionRemovesTheTemporaryFile) {
  // Forked without a new start, so that the child writes in this test's folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  for (const int signal_number :
       {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGKILL}) {
    SCOPED_TRACE(signal_number);
    Temp_dir dir;
    const auto target = dir.write("data.hkl", "the old file\n");
    EXPECT_EXIT(
        {
          File_replacement file(target.string());
          if (!file.ok()) std::_Exit(3);
          for (int i = 0; i < 100000; ++i) {
            file.buffer() += "   1   2   3  100.00   10.00   1\n";
            file.flush_if_full();
          }
          std::raise(signal_number);
          std::_Exit(4);  // not reached: the signal ends the program
        },
        ::testing::KilledBySignal(signal_number), "");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"data.hkl"});
    EXPECT_EQ(read_file(target), "the old file\n");
  }
}

// A folder renamed while the file is written: the file is finished in the folder opened at
// the start, under its new name, and nothing else is left in it.
TEST(FileReplacement, AFolderRenamedDuringTheSaveTakesTheFile) {
  namespace fs = std::filesystem;
  Temp_dir dir;
  fs::create_directory(dir.path() / "out");
  File_replacement file((dir.path() / "out" / "data.hkl").string());
  ASSERT_TRUE(file.ok()) << file.error();
  file.buffer() = "the new file\n";
  fs::rename(dir.path() / "out", dir.path() / "moved");
  ASSERT_TRUE(file.commit()) << file.error();
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"moved"});
  EXPECT_EQ(names_in(dir.path() / "moved"), std::vector<std::string>{"data.hkl"});
  EXPECT_EQ(read_file(dir.path() / "moved" / "data.hkl"), "the new file\n");
}

// A save that fails once the folder is gone removes what it wrote.
TEST(FileReplacement, AFailedSaveLeavesNothingInTheMovedFolder) {
  namespace fs = std::filesystem;
  Temp_dir dir;
  fs::create_directory(dir.path() / "out");
  File_replacement file((dir.path() / "out" / "data.hkl").string());
  ASSERT_TRUE(file.ok()) << file.error();
  file.buffer() = "the new file\n";
  fs::create_directory(dir.path() / "out" / "data.hkl");  // a folder where the file must go
  fs::rename(dir.path() / "out", dir.path() / "moved");
  EXPECT_FALSE(file.commit());
  EXPECT_EQ(names_in(dir.path() / "moved"), std::vector<std::string>{"data.hkl"});
  EXPECT_TRUE(fs::is_directory(dir.path() / "moved" / "data.hkl"));
}

// After the rename an interruption removes nothing: the new file stays.
TEST(FileReplacementDeathTest, AnInterruptionAfterTheRenameKeepsTheNewFile) {
  // Forked without a new start, so that the child writes in this test's folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  Temp_dir dir;
  const auto target = dir.write("data.hkl", "the old file\n");
  EXPECT_EXIT(
      {
        File_replacement file(target.string());
        file.buffer() = "the new file\n";
        if (!file.commit()) std::_Exit(3);
        std::raise(SIGTERM);
        std::_Exit(4);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"data.hkl"});
  EXPECT_EQ(read_file(target), "the new file\n");
}

// A symbolic link as the target is kept: the file it points to is written, also when it does
// not exist yet (a dangling link), through a chain of links and links relative to their own
// folder.
TEST(FileReplacement, LinksAreKeptAndWrittenThrough) {
  namespace fs = std::filesystem;
  Temp_dir dir;
  fs::create_directory(dir.path() / "sub");
  fs::create_symlink("missing.hkl", dir.path() / "dangling.hkl");
  fs::create_symlink("dangling.hkl", dir.path() / "chain.hkl");
  fs::create_symlink("../elsewhere.hkl", dir.path() / "sub" / "up.hkl");
  dir.write("old.hkl", "old\n");
  fs::create_symlink(dir.path() / "old.hkl", dir.path() / "absolute.hkl");
  const struct {
    const char* link;
    const char* written;
  } cases[] = {
      {"dangling.hkl", "missing.hkl"},
      {"chain.hkl", "missing.hkl"},
      {"sub/up.hkl", "elsewhere.hkl"},
      {"absolute.hkl", "old.hkl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    File_replacement file((dir.path() / c.link).string());
    ASSERT_TRUE(file.ok()) << file.error();
    file.buffer() = std::string("through ") + c.link + "\n";
    ASSERT_TRUE(file.commit()) << file.error();
    EXPECT_TRUE(fs::is_symlink(dir.path() / c.link));
    EXPECT_EQ(read_file(dir.path() / c.written), std::string("through ") + c.link + "\n");
  }
}
#endif

}  // namespace
