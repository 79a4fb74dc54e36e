// The F dialogue run through the real binary: the conversions it reports, the silent returns
// and the failures, and the files it leaves.
#include <algorithm>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// Deliberately lacks the marker line, so that a case can leave it out or spell it differently.
const std::string header = "data_twin\n_shelx_refln_list_code 8\nloop_\n _refln_index_h\n";
// Reflection rows are read only from behind this line.
const std::string marker = " _shelx_refinement_sigma\n";

// The program needs a readable data set to reach its menu; the F dialogue converts another file
// and does not use this one.
const char* small_hkl = "   1   0   0  100.00    1.00   1\n";

// What the F dialogue writes after the menu, up to the next menu.
std::string fcf_screen(const std::string& answer_lines) {
  // An empty report stands for a silent return: no key is awaited, and the only clear is the one
  // the next menu draws. A report is followed by the key prompt and a clear of its own.
  return std::string(clear_marker) + "\n\n Enter the file name (SHELXL FCF LIST 8):\n" +
         answer_lines +
         (answer_lines.empty() ? "" : " Press any key.\n" + std::string(clear_marker) + "\n") +
         clear_marker + "\n";
}

std::string screen_after_menu(const std::string& out) {
  const std::string menu_end = " [E] or [Ctrl+C] Exit\n\n";
  const std::size_t start = out.find(menu_end);
  // If the menu was never drawn, the empty result fails against any expected screen, as these all
  // begin with a clear.
  if (start == std::string::npos) return {};
  const std::size_t from = start + menu_end.size();
  // Should no second menu follow, the length becomes huge and substr stops at the end of the
  // output, so the failure message shows everything that was written.
  return out.substr(from, out.find("\n Dravelkorn, version", from) - from);
}

TEST(FcfDialogue, Conversions) {
  struct Case {
    const char* what;
    std::string fcf;
    std::string report;   // the lines between the prompt and " Press any key."
    const char* written;  // nullptr: no HKL file
  };
  // The coefficient drops below 1 when a value exceeds 99999.99, the largest that fits eight
  // columns with two decimals: 99999.99 / 199999.98 = 0.5, and 99999.99 / 150000 = 0.66667 when
  // the sigma is the larger. It scales all intensities and sigmas, so 12.25 becomes 6.13. A row is
  // nine numbers, which may continue on the next line; surplus ones on its last line are ignored.
  // The first unreadable or out-of-range number ends the reading, so the good row behind "4 0 0 x"
  // is not written.
  const Case cases[] = {
      {"28-character lines, values rounded to 2 decimals",
       header + marker + "   1  -2  13 1234.5 12.25 0 0 0 0\n -1 0 0 0.004 0.0051 0 0 0 0\n",
       " Done. Scaling coefficient: 1.00000\n",
       "   1  -2  13 1234.50   12.25\n  -1   0   0    0.00    0.01\n"},
      {"largest intensity 199999.98 halves every value, split rows and extra values",
       header + marker + "1 -2 13 1234.5 12.25 1 2 3 4 5 6\n2 0 0 199999.98\n 100.0 0 0 0 0\n" +
           "3,0,0,5.0,1.0,0,0,0,0\n4 0 0 x 1 1 1 1 1\n5 0 0 1 1 1 1 1 1\n",
       " Done. Scaling coefficient: 0.50000\n",
       "   1  -2  13  617.25    6.13\n   2   0   099999.99   50.00\n"
       "   3   0   0    2.50    0.50\n"},
      {"a sigma beyond the field sets the coefficient",
       header + marker + "1 0 0 300 150000 0 0 0 0\n", " Done. Scaling coefficient: 0.66667\n",
       "   1   0   0  200.0099999.99\n"},
      {"indices beyond 4 columns are written as asterisks and counted",
       header + marker + "12345 0 0 1 1 0 0 0 0\n1 -1000 2 1 1 0 0 0 0\n1 2 3 1 1 0 0 0 0\n",
       " Done. Scaling coefficient: 1.00000\n"
       " Warning: 2 lines hold indices that do not fit their columns.\n",
       "****   0   0    1.00    1.00\n   1****   2    1.00    1.00\n"
       "   1   2   3    1.00    1.00\n"},
      {"a marker and no rows give a message and no file", header + marker,
       " No reflections found after the _shelx_refinement_sigma line.\n", nullptr},
      {"a marker and no readable row", header + marker + "1 0 0 x 1 0 0 0 0\n",
       " No reflections found after the _shelx_refinement_sigma line.\n", nullptr},
      {"rows with 0 0 0 are written and counted after the index warning",
       header + marker + "0 0 0 1 1 0 0 0 0\n12345 0 0 1 1 0 0 0 0\n0 0 0 2 1 0 0 0 0\n",
       " Done. Scaling coefficient: 1.00000\n"
       " Warning: 1 lines hold indices that do not fit their columns.\n"
       " Warning: 2 lines hold the indices 0 0 0, at which reading the file stops.\n",
       "   0   0   0    1.00    1.00\n****   0   0    1.00    1.00\n"
       "   0   0   0    2.00    1.00\n"},
      {"a value beyond the 32-bit range ends the rows",
       header + marker + "1 0 0 5 1 0 0 0 0\n2 0 0 1.0E39 1 0 0 0 0\n3 0 0 5 1 0 0 0 0\n",
       " Done. Scaling coefficient: 1.00000\n", "   1   0   0    5.00    1.00\n"},
      {"an infinite sigma or a later real ends the rows too",
       header + marker + "1 0 0 5 1 0 0 0 0\n2 0 0 5 -1E39 0 0 0 0\n",
       " Done. Scaling coefficient: 1.00000\n", "   1   0   0    5.00    1.00\n"},
      {"numbers longer than 38 digits",
       header + marker +
           "1 0 0 123.45000000000000000000000000000000000000000001 "
           "0000000000000000000000000000000000000000001.5 0 0 0 0\n",
       " Done. Scaling coefficient: 1.00000\n", "   1   0   0  123.45    1.50\n"},
      {"a byte-order mark before the header", "\xEF\xBB\xBF" + marker + "1 0 0 5 1 0 0 0 0\n",
       " Done. Scaling coefficient: 1.00000\n", "   1   0   0    5.00    1.00\n"},
      {"no marker line", header + " _refln_F_squared_sigma\n1 0 0 1 1 0 0 0 0\n",
       " No reflections found: the file has no _shelx_refinement_sigma line.\n", nullptr},
      {"a value after the marker name", header + " _shelx_refinement_sigma 1\n1 0 0 1 1 0 0 0 0\n",
       " No reflections found: the file has no _shelx_refinement_sigma line.\n", nullptr},
  };
  for (const Case& c : cases) {
    Temp_dir dir;
    dir.write("in.hkl", small_hkl);
    dir.write("twin.fcf", c.fcf);
    // An older output file shows that a successful conversion replaces the content instead of
    // adding to it.
    dir.write("twin.fcf.hkl", "old\n");
    // Where no file is expected the old one has to go first, or the check below could not tell a
    // leftover from a new file.
    if (c.written == nullptr) fs::remove(dir.path() / "twin.fcf.hkl");
    // The blanks after the name must be dropped for the file to be found. The empty line then
    // answers " Press any key.", and e and y leave the program.
    const Run_result run = run_binary({"in.hkl"}, "f\ntwin.fcf  \n\ne\ny\n", dir.path());
    EXPECT_EQ(run.status, 0) << c.what;
    EXPECT_EQ(screen_after_menu(run.out), fcf_screen(c.report)) << c.what;
    if (c.written != nullptr) {
      // Compares the whole file, so column widths, rounding and row order all count.
      EXPECT_EQ(read_file(dir.path() / "twin.fcf.hkl"), c.written) << c.what;
    } else {
      EXPECT_FALSE(fs::exists(dir.path() / "twin.fcf.hkl")) << c.what;
    }
  }
}

TEST(FcfDialogue, SilentReturnsAndFailures) {
  struct Case {
    const char* answer;
    std::string report;  // empty: silent return
  };
  // A blank name or a missing file returns to the menu without a word. A file that exists but
  // cannot be read, or a result that cannot be saved, is reported along with the name concerned.
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {"missing.fcf", ""},
      {"twin.fcf", " The file could not be saved: twin.fcf.hkl: Is a directory\n"},
      {"folder", " The file could not be read: folder: Is a directory\n"},
#ifndef _WIN32
      // A device is refused before a byte is read (/dev/zero would never end); a POSIX device.
      {"/dev/zero", " The file could not be read: /dev/zero: not a regular file\n"},
#endif
  };
  for (const Case& c : cases) {
    Temp_dir dir;
    dir.write("in.hkl", small_hkl);
    dir.write("twin.fcf", header + marker + "1 0 0 1 1 0 0 0 0\n");
    // A folder under the output name makes saving fail even though twin.fcf itself converts.
    fs::create_directory(dir.path() / "twin.fcf.hkl");
    fs::create_directory(dir.path() / "folder");
    // Only a reported failure waits for a key. After a silent return an extra empty line would
    // reach the menu and draw it once more.
    const std::string answers =
        "f\n" + std::string(c.answer) + "\n" + (c.report.empty() ? "" : "\n") + "e\ny\n";
    const Run_result run = run_binary({"in.hkl"}, answers, dir.path());
    EXPECT_EQ(run.status, 0) << c.answer;
    EXPECT_EQ(screen_after_menu(run.out), fcf_screen(c.report)) << c.answer;
    // A failed save must leave nothing behind inside the folder that blocks it.
    EXPECT_TRUE(fs::is_empty(dir.path() / "twin.fcf.hkl")) << c.answer;
    EXPECT_FALSE(fs::exists(dir.path() / "missing.fcf.hkl")) << c.answer;
    EXPECT_FALSE(fs::exists(dir.path() / "folder.hkl")) << c.answer;
    // The complete listing also catches stray files under names that the checks above do not
    // mention.
    const std::vector<std::string> expected = {"folder", "in.hkl", "twin.fcf", "twin.fcf.hkl"};
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no defined order, so the names are sorted to match the alphabetical
    // list.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expected) << c.answer;
  }
}

}  // namespace
