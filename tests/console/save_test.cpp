// Saving as HKLF 5: the coefficient, the written lines, reading back, failures that leave
// everything as it was, and the save dialogue run through the real binary.
#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>

#include "console/save_command.h"
#include "hklf5/hklf5_reader.h"
#include "hklf5/hklf5_writer.h"
#include "list_check.h"
#include "test_support.h"
#include "text/number_forms.h"

namespace {

namespace fs = std::filesystem;

// The names in a directory, hidden ones included (a left-over temporary file shows here).
std::vector<std::string> entries_of(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order, so the names are sorted to compare equal with a
  // literal list or with an earlier listing.
  std::sort(names.begin(), names.end());
  return names;
}

// The screens of the commands of one run: what follows each menu up to the next menu.
std::vector<std::string> command_screens(const std::string& out) {
  const std::string menu_end = " [E] or [Ctrl+C] Exit\n\n";
  const std::string banner = "\n Dravelkorn, version";
  std::vector<std::string> screens;
  std::size_t at = out.find(menu_end);
  while (at != std::string::npos) {
    const std::size_t start = at + menu_end.size();
    const std::size_t end = out.find(banner, start);
    // After the last menu there may be no further banner; npos as the length then takes the rest
    // of the output.
    screens.push_back(out.substr(start, end == std::string::npos ? end : end - start));
    // The search goes on from the start of this screen, so the menu at which the program is left
    // also yields an entry. A run with one save and an exit therefore gives two screens.
    at = out.find(menu_end, start);
  }
  return screens;
}

// Indices and component take 4 columns, intensity and sigma 8, so neighbouring numbers can touch:
// in the first case the third line reads as l = 1 and intensity 50000.00. Eight columns hold at
// most 99999.99, or -9999.99 with a sign, and the value furthest beyond its limit sets one
// coefficient for the whole file: sigma 150000 gives 99999.99 / 150000 = 0.66667, and intensity
// -15000 gives 9999.99 / 15000, also 0.66667.
TEST(SaveFile, WrittenLinesAndCoefficient) {
  struct Case {
    const char* what;
    const char* input;
    const char* written;
    const char* coefficient;
  };
  const Case cases[] = {
      {"values as held, group -2 -3 1 in file order",
       "   1   2   3  100.00   10.00  -2\n   3   2   1  200.00   20.00  -3\n"
       "   1   1   150000.00    5.00   1\n  -4   4-999   -0.50    0.50   2\n",
       "   1   2   3  100.00   10.00  -2\n   3   2   1  200.00   20.00  -3\n"
       "   1   1   150000.00    5.00   1\n  -4   4-999   -0.50    0.50   2\n",
       "1.00000"},
      {"strongest intensity 250000 brought to 99999.99",
       "   1   1   1250000.0 1000.00   1\n   2   0   0  100.00    3.00   1\n"
       "   4   4   4  -50.00    3.00   2\n",
       "   1   1   199999.99  400.00   1\n   2   0   0   40.00    1.20   1\n"
       "   4   4   4  -20.00    1.20   2\n",
       "0.40000"},
      {"a product that rounds up to 100000.0 is held at 99999.99",
       "   1   1   1144566.0  100.00   1\n   2   0   0    2.00    1.00   1\n",
       "   1   1   199999.99   69.17   1\n   2   0   0    1.38    0.69   1\n", "0.69173"},
      {"a sigma beyond the field sets the coefficient",
       "   1   0   0  300.00150000.0   1\n   2   0   050000.00   10.00   1\n",
       "   1   0   0  200.0099999.99   1\n   2   0   033333.33    6.67   1\n", "0.66667"},
      {"an intensity of -15000 sets the coefficient",
       "   1   0   0-15000.0  300.00   1\n   2   0   0  600.00   10.00   1\n",
       "   1   0   0-9999.99  200.00   1\n   2   0   0  400.00    6.67   1\n", "0.66667"},
  };
  Temp_dir dir;
  for (const Case& c : cases) {
    Test_list list(c.input);
    const std::string file = (dir.path() / "out.hkl").string();
    const Save_outcome outcome = save_hklf5_file(file, list.head, list.max_intensity);
    ASSERT_EQ(outcome.error, "") << c.what;
    EXPECT_EQ(read_file(file), c.written) << c.what;
    // The coefficient is compared at five decimals, because the float behind 0.40000 is really
    // slightly smaller.
    EXPECT_EQ(format_real_field(outcome.coefficient, 7, 5), c.coefficient) << c.what;
    EXPECT_EQ(outcome.lines_out_of_columns, 0) << c.what;
    // Every line written reads back.
    const Read_result back = read_hklf5_file(file);
    ASSERT_TRUE(back.ok()) << c.what << ": " << back.error;
    EXPECT_EQ(back.reflection_count, list.reflection_count) << c.what;
  }
}

// A product is held at the field limit when its two-decimal text would not fit: -19999.99 x 0.5 is
// about -9999.995, would print as -10000.00 and becomes -9999.99, while -19999.988 x 0.5 is about
// -9999.994, prints as -9999.99 and stays untouched. With a coefficient of 1 nothing is held, so
// -20000 and 150000 pass through.
TEST(SaveFile, CoefficientBelowOneHoldsValuesInTheirFields) {
  struct Case {
    float value;
    float coefficient;
    float written;
  };
  const Case cases[] = {
      {200000.0f, 0.5f, 99999.99f},    {-20000.0f, 0.5f, -9999.99f}, {-19999.99f, 0.5f, -9999.99f},
      {-19999.988f, 0.5f, -9999.994f}, {-20000.0f, 1.0f, -20000.0f}, {150000.0f, 1.0f, 150000.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scaled_value(c.value, c.coefficient), c.written) << c.value << " x " << c.coefficient;
  }
  EXPECT_EQ(scaling_coefficient(99999.99f), 1.0f);
  // The quotient must land just below 0.4: 250000 x 0.39999998 still prints as 99999.99, whereas
  // the float nearest to 0.4 would give 100000.00.
  EXPECT_EQ(scaling_coefficient(250000.0f), 0.39999998f);
  // Infinite values cannot be brought into a field and leave the coefficient alone.
  Written_values values;
  values.add(__builtin_huge_valf());
  values.add(-__builtin_huge_valf());
  values.add(50.0f);
  // The finite 50 fits as it is, so the result rests on the two infinities being passed over;
  // dividing a limit by one of them would give 0.
  EXPECT_EQ(fitting_coefficient(1.0f, values), 1.0f);
}

// The values sit at the edges of their fields (-9999.99, sigma 9999.99, sigma 0, component 0), yet
// the largest, 99999.9, is below 99999.99. The coefficient is therefore 1, and the lines can come
// back identical instead of scaled.
TEST(SaveFile, RoundTripGivesTheSameLines) {
  Test_list list(
      "   1   2   3  100.00   10.00  -2\n   3   2   1  200.00   20.00  -3\n"
      "   1   1   1  300.00    3.00   1\n   4   4   4-9999.99    0.01   2\n"
      "   0   0   1   -0.50    0.00   0\n   5   6   7 1234.56 9999.99  -1\n"
      "  -5  -6  -7 99999.9    0.03   3\n");
  ASSERT_EQ(list.check(), "");
  Temp_dir dir;
  const std::string file = (dir.path() / "round.hkl").string();
  ASSERT_EQ(save_hklf5_file(file, list.head, list.max_intensity).error, "");
  const Read_result back = read_hklf5_file(file);
  ASSERT_TRUE(back.ok()) << back.error;
  EXPECT_EQ(check_list(back.head, back.reflection_count), "");
  EXPECT_EQ(list_lines(back.head), list.lines());
}

// Real files with overload markers (999999.) and large sigmas: every line is written without
// asterisks and reads back, each value the original times the coefficient to 2 decimals.
TEST(SaveFile, RealDataReadsBack) {
  for (const char* name : {"hklf4_crystals_CCDC677069_batches.hkl", "hklf4_finalcif_SH2185_Cu.hkl",
                           "hklf5_crystals_bruce_shelx5.hkl"}) {
    const fs::path path = realdata_file(name);
    // The skip leaves the whole test, not just this round of the loop, so one absent file also
    // ends the check of the names after it.
    if (path.empty()) GTEST_SKIP() << "no shared real data";
    const Read_result original = read_hklf5_file(path.string());
    ASSERT_TRUE(original.ok()) << name;
    Temp_dir dir;
    const std::string file = (dir.path() / "saved.hkl").string();
    const Save_outcome outcome = save_hklf5_file(file, original.head, original.max_intensity);
    ASSERT_EQ(outcome.error, "") << name;
    // The strongest intensity gives an upper bound; large sigmas or strongly negative intensities
    // can only lower the coefficient further.
    EXPECT_LE(outcome.coefficient, scaling_coefficient(original.max_intensity)) << name;
    EXPECT_EQ(read_file(file).find('*'), std::string::npos) << name;
    const Read_result back = read_hklf5_file(file);
    ASSERT_TRUE(back.ok()) << name;
    ASSERT_EQ(back.reflection_count, original.reflection_count) << name;
    const Reflection_list* a = original.head;
    const Reflection_list* b = back.head;
    for (; a != nullptr && b != nullptr; a = walk_next(a), b = walk_next(b)) {
      ASSERT_EQ(a->h, b->h) << name;
      ASSERT_EQ(a->component, b->component) << name;
      // Writing two decimals moves a value by at most 0.005; the rest of the tolerance leaves room
      // for float error.
      ASSERT_NEAR(b->intensity, a->intensity * outcome.coefficient, 0.01f) << name << " " << a->h;
      ASSERT_NEAR(b->sigma, a->sigma * outcome.coefficient, 0.01f) << name << " " << a->h;
    }
    // The loop ends as soon as either list does. The pointers are equal here only if both are
    // null, so a list that runs on past the other is noticed.
    EXPECT_EQ(a, b) << name;
  }
}

// Four kinds of target cannot be written: a missing parent folder, a folder itself, a path that
// runs through a plain file, and a device or pipe. The expected texts stand outside the platform
// switch, so Windows must report the same wording.
TEST(SaveFile, FailuresLeaveEverythingAsItWas) {
  Test_list list("   1   0   0  100.00    1.00   1\n");
  Temp_dir dir;
  dir.write("plain", "kept\n");
  fs::create_directory(dir.path() / "sub");
  struct Case {
    const char* name;
    const char* error;
  };
#ifdef _WIN32
  // A device: NUL is in every folder.
  const char* device = "NUL";
#else
  // Mode 0600 lets the owner read and write, so the refusal must come from the kind of file, not
  // from permissions. Simply opening a pipe without a reader for writing would block the test.
  ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
  const char* device = "pipe";
#endif
  const Case cases[] = {
      {"missing/out.hkl", "No such file or directory"},
      {"sub", "Is a directory"},
      {"plain/out.hkl", "Not a directory"},
      {device, "Operation not supported"},
  };
  // The listing is taken after the setup and compared after all the failures, so a temporary file
  // left by any of them would show.
  const std::vector<std::string> before = entries_of(dir.path());
  for (const Case& c : cases) {
    const Save_outcome outcome =
        save_hklf5_file((dir.path() / c.name).string(), list.head, list.max_intensity);
    EXPECT_EQ(outcome.error, c.error) << c.name;
  }
  EXPECT_EQ(entries_of(dir.path()), before);
  EXPECT_TRUE(fs::is_empty(dir.path() / "sub"));
  EXPECT_EQ(read_file(dir.path() / "plain"), "kept\n");
}

#ifdef _WIN32
// A read-only file is refused, and a file that another program holds open without leave to
// replace it stays as it was; neither leaves a temporary file.
TEST(SaveFile, ReadOnlyOrLockedTargetIsKept) {
  Test_list list("   1   0   0  100.00    1.00   1\n");
  Temp_dir dir;
  const fs::path read_only = dir.write("read_only.hkl", "kept\n");
  ASSERT_TRUE(::SetFileAttributesW(read_only.c_str(), FILE_ATTRIBUTE_READONLY));
  const fs::path locked = dir.write("locked.hkl", "kept\n");
  // Sharing is granted for reading only, not for writing or deleting, so the file can be neither
  // overwritten nor replaced while this handle is open.
  const HANDLE holder = ::CreateFileW(locked.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  for (const fs::path& target : {read_only, locked}) {
    const Save_outcome outcome = save_hklf5_file(target.string(), list.head, list.max_intensity);
    EXPECT_EQ(outcome.error, "Permission denied") << target;
  }
  ::CloseHandle(holder);
  EXPECT_EQ(read_file(read_only), "kept\n");
  EXPECT_EQ(read_file(locked), "kept\n");
  EXPECT_EQ(entries_of(dir.path()), (std::vector<std::string>{"locked.hkl", "read_only.hkl"}));
  ::SetFileAttributesW(read_only.c_str(), FILE_ATTRIBUTE_NORMAL);
}
#else
// The two targets are refused for different reasons: one file may not be written, and one folder
// may not receive a new entry.
TEST(SaveFile, NotWritableTargetIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes regardless of permissions";
  Test_list list("   1   0   0  100.00    1.00   1\n");
  Temp_dir dir;
  const fs::path read_only = dir.write("read_only.hkl", "kept\n");
  // This replaces the whole mode with 0400. The surrounding folder stays writable, so a rename
  // over the file would succeed; the refusal has to come from looking at the target itself.
  fs::permissions(read_only, fs::perms::owner_read);
  fs::create_directory(dir.path() / "locked");
  // Without write permission no file can be created inside, temporary ones included. Read and
  // execute stay so that the folder can still be listed at the end.
  fs::permissions(dir.path() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  for (const fs::path& target : {read_only, dir.path() / "locked" / "new.hkl"}) {
    const Save_outcome outcome = save_hklf5_file(target.string(), list.head, list.max_intensity);
    EXPECT_EQ(outcome.error, "Permission denied") << target;
  }
  EXPECT_EQ(read_file(read_only), "kept\n");
  EXPECT_TRUE(fs::is_empty(dir.path() / "locked"));
}
#endif

#ifndef _WIN32
// A write that fails part-way (here the file size limit, as a full disk would) keeps the
// old file whole and leaves no temporary file behind. (Windows has no such limit to set.)
TEST(SaveFile, WriteFailureKeepsTheOldFile) {
  Test_list list(
      "   1   0   0  100.00    1.00   1\n   2   0   0  100.00    1.00   1\n"
      "   3   0   0  100.00    1.00   1\n");
  Temp_dir dir;
  const fs::path target = dir.write("old.hkl", "old content\n");
  // The size limit holds for a whole process and cannot be raised again without privileges, so it
  // is set in a child and the test process keeps its own.
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // Each line is 33 bytes with its newline, 99 in all, so 40 lets the first through and stops
    // the second. With SIGXFSZ ignored, crossing the limit makes the write fail instead of killing
    // the child.
    const rlimit limit{40, 40};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // A failed expectation in the child would not reach the parent's test report, so the outcome
    // travels back as the exit status.
    const Save_outcome outcome = save_hklf5_file(target.string(), list.head, 0.0f);
    ::_exit(outcome.error == "File too large" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit status has a meaning only after a normal exit; a child ended by a signal stops the
  // test here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write was not reported as File too large";
  EXPECT_EQ(read_file(target), "old content\n");
  EXPECT_EQ(entries_of(dir.path()), std::vector<std::string>{"old.hkl"});
}

TEST(SaveFile, ReplacingKeepsPermissionsAndLinks) {
  Test_list list("   1   0   0  100.00    1.00   1\n");
  const std::string line = "   1   0   0  100.00    1.00   1\n";
  Temp_dir dir;
  const fs::path target = dir.write("kept_mode.hkl", "old\n");
  // Mode 0640 differs from the usual 0644 or 0600 of a new file, so finding it after the save
  // shows that it was carried over.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_EQ(save_hklf5_file(target.string(), list.head, 0.0f).error, "");
  EXPECT_EQ(read_file(target), line);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  const fs::path real = dir.write("real.hkl", "old\n");
  // The link target is relative and resolves from the link's own folder. Renaming a new file onto
  // the link's name would turn the link into a plain file and leave real.hkl old; the checks below
  // rule out both.
  fs::create_symlink("real.hkl", dir.path() / "link.hkl");
  ASSERT_EQ(save_hklf5_file((dir.path() / "link.hkl").string(), list.head, 0.0f).error, "");
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.hkl"));
  EXPECT_EQ(read_file(real), line);
  EXPECT_EQ(entries_of(dir.path()),
            (std::vector<std::string>{"kept_mode.hkl", "link.hkl", "real.hkl"}));
}
#endif

// The field that overflows is named: indices, or a component number (10000 here).
TEST(SaveDialogue, IndicesOutOfColumnsAreWrittenAndCounted) {
  Test_data_set list(
      "   1   2   3  100.00   10.00  -2\n   1   1   1  300.00    3.00   1\n"
      "   4   4   4  -50.00    3.00   2\n");
  // As a transformation can leave them.
  Reflection_list* head = const_cast<Reflection_list*>(list.data.head());
  // The member with component -2 hangs from the head and is written before it, so this value
  // appears in the first line of the file.
  head->next_overlap->h = 12000;
  // Component and l of the same node overflow, so its line counts in both warnings: 2 lines for
  // indices (this one and the group member), 1 for components. -1000 needs five columns, one more
  // than there are.
  head->next->component = 10000;
  head->next->l = -1000;
  // A singular matrix can leave 0 0 0, at which a reader stops: warned about too.
  head->h = head->k = head->l = 0;
  Temp_dir dir;
  const fs::path file = dir.path() / "wide.hkl";
  // The first line answers the name prompt, the empty one the key prompt.
  Scripted_console s(file.string() + "\n\n");
  save_file(s.console, list.data);
  const std::string screen = s.screen();
  const std::string tail =
      "\n File saved. Scaling coefficient: 1.00000\n"
      " Warning: 2 lines hold indices that do not fit their columns.\n"
      " Warning: 1 lines hold twin component numbers that do not fit the component column.\n"
      " Warning: 1 lines hold the indices 0 0 0, at which reading the file stops.\n"
      " Press any key.\n<<clear>>\n";
  // The sizes are unsigned: with a shorter screen the subtraction below would wrap around and
  // substr would throw.
  ASSERT_GE(screen.size(), tail.size());
  // Only the end is compared, since the prompt before it offers a default name that depends on the
  // files present.
  EXPECT_EQ(screen.substr(screen.size() - tail.size()), tail);
  EXPECT_EQ(read_file(file),
            "****   2   3  100.00   10.00  -2\n   0   0   0  300.00    3.00   1\n"
            "   4   4****  -50.00    3.00****\n");
}

// The 0 0 0 line ends the data for the reader and is not written back, so the saved text is one
// line shorter.
const char* small_file =
    "   1   2   3  100.00   10.00  -2\n   3   2   1  200.00   20.00  -3\n"
    "   1   1   1  300.00    3.00   1\n   4   4   4  -50.00    3.00   2\n"
    "   0   0   0    0.00    0.00   0\n";
// The same data after the sort: component 1 before component 2.
const char* small_saved =
    "   1   2   3  100.00   10.00  -2\n   3   2   1  200.00   20.00  -3\n"
    "   1   1   1  300.00    3.00   1\n   4   4   4  -50.00    3.00   2\n";

// The dialogue clears the screen once after the key; the second marker comes before the next menu.
std::string saved_screen(const std::string& default_name, const std::string& last_line) {
  return std::string(clear_marker) + "\n\n Enter the file name [" + default_name + "]:\n\n" +
         last_line + "\n Press any key.\n" + clear_marker + "\n" + clear_marker + "\n";
}

// The lowest free number is taken, not the one after the highest: with only result2.hkl present
// the offer is result1.hkl. The number may grow to three digits.
TEST(SaveDialogue, DefaultNameIsTheFirstFreeOne) {
  struct Case {
    std::vector<int> present;
    const char* expected;
  };
  std::vector<int> one_to_nine;
  for (int n = 1; n <= 9; ++n) one_to_nine.push_back(n);
  std::vector<int> one_to_ninety_nine;
  for (int n = 1; n <= 99; ++n) one_to_ninety_nine.push_back(n);
  const Case cases[] = {
      {{}, "result1.hkl"},
      {one_to_nine, "result10.hkl"},
      {{2}, "result1.hkl"},
      {one_to_ninety_nine, "result100.hkl"},
  };
  for (const Case& c : cases) {
    Temp_dir dir;
    dir.write("in.hkl", small_file);
    for (const int n : c.present) dir.write("result" + std::to_string(n) + ".hkl", "x\n");
    // The answers are: save, accept the default name, pass the key prompt, exit, confirm. The
    // program runs inside the temporary folder, which is where free names are looked for.
    const Run_result run = run_binary({"in.hkl"}, "s\n\n\ne\ny\n", dir.path());
    EXPECT_EQ(run.status, 0) << c.expected;
    const std::vector<std::string> screens = command_screens(run.out);
    ASSERT_EQ(screens.size(), 2u) << c.expected;
    EXPECT_EQ(screens[0], saved_screen(c.expected, " File saved. Scaling coefficient: 1.00000"))
        << c.expected;
    EXPECT_EQ(read_file(dir.path() / c.expected), small_saved) << c.expected;
  }
}

// The blanks typed after the name are dropped, and an existing file is replaced without a
// question, as the script has no answer for one. The coefficient 0.4 applies to the weak lines as
// well: 100.00 becomes 40.00 and -50.00 becomes -20.00.
TEST(SaveDialogue, ScaledSaveOverAnExistingFile) {
  Temp_dir dir;
  dir.write("in.hkl",
            "   1   1   1250000.0 1000.00   1\n   2   0   0  100.00    3.00  -2\n"
            "   2   0   0  -50.00    3.00   1\n");
  dir.write("old.hkl", "old\n");
  const Run_result run = run_binary({"in.hkl"}, "s\nold.hkl   \n\ne\ny\n", dir.path());
  EXPECT_EQ(run.status, 0);
  const std::vector<std::string> screens = command_screens(run.out);
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0], saved_screen("result1.hkl", " File saved. Scaling coefficient: 0.40000"));
  EXPECT_EQ(read_file(dir.path() / "old.hkl"),
            "   1   1   199999.99  400.00   1\n   2   0   0   40.00    1.20  -2\n"
            "   2   0   0  -20.00    1.20   1\n");
  // The default name was offered but not used, so no file of that name may appear.
  EXPECT_FALSE(fs::exists(dir.path() / "result1.hkl"));
}

TEST(SaveDialogue, TypedNamesAreNotCutAtSixtyFourCharacters) {
  Temp_dir dir;
  dir.write("in.hkl", "   1   2   3  100.00   10.00   1\n");
  // With its extension the name has 74 characters.
  const std::string long_name = std::string(70, 'n') + ".hkl";
  const Run_result run = run_binary({"in.hkl"}, "s\n" + long_name + "\n\ne\ny\n", dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(read_file(dir.path() / long_name), "   1   2   3  100.00   10.00   1\n");
}

// Three saves fail and a fourth, under the default name, succeeds in the same run.
TEST(SaveDialogue, FailedSavesKeepTheListAndTheProgramGoesOn) {
  Temp_dir dir;
  dir.write("in.hkl", small_file);
  fs::create_directory(dir.path() / "sub");
  dir.write("plain", "kept\n");
  const Run_result run = run_binary(
      {"in.hkl"}, "s\nmissing/x.hkl\n\ns\nsub\n\ns\nplain/x.hkl\n\ns\n\n\ne\ny\n", dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> screens = command_screens(run.out);
  // Four saves and the exit make five screens.
  ASSERT_EQ(screens.size(), 5u);
  const std::string failure = " The file could not be saved: ";
  EXPECT_EQ(screens[0],
            saved_screen("result1.hkl", failure + "missing/x.hkl: No such file or directory"));
  EXPECT_EQ(screens[1], saved_screen("result1.hkl", failure + "sub: Is a directory"));
  EXPECT_EQ(screens[2], saved_screen("result1.hkl", failure + "plain/x.hkl: Not a directory"));
  // The failures created nothing, so result1.hkl is still the first free name, and the list is
  // still whole and unscaled.
  EXPECT_EQ(screens[3], saved_screen("result1.hkl", " File saved. Scaling coefficient: 1.00000"));
  EXPECT_EQ(read_file(dir.path() / "result1.hkl"), small_saved);
  EXPECT_EQ(read_file(dir.path() / "plain"), "kept\n");
  EXPECT_TRUE(fs::is_empty(dir.path() / "sub"));
  EXPECT_EQ(entries_of(dir.path()),
            (std::vector<std::string>{"in.hkl", "plain", "result1.hkl", "sub"}));
}

}  // namespace
