// FCF (LIST 8) to HKL: the marker line, free-format rows, the coefficient, the written
// lines (the dialogue is tested with the console, tests/console/fcf_command_test.cpp).
#include <gtest/gtest.h>

#include "core_test_support.h"
#include "fcf/fcf.h"

namespace {

namespace fs = std::filesystem;

// The loop declares a single column name, yet the rows below give five values each, so these tests
// also show that values are taken by position and not by the names listed here.
const std::string header = "data_twin\n_shelx_refln_list_code 8\nloop_\n _refln_index_h\n";
// The leading blank belongs to the marker: the same text starting in column 1 or 3 is refused in
// the cases below.
const std::string marker = " _shelx_refinement_sigma\n";

TEST(FcfReader, MarkerLine) {
  struct Case {
    std::string line;
    bool marker;
  };
  // The marker fills columns 1 to 24 and columns 25 to 33 must be blank or absent. Nine blanks put
  // the extra text in column 34, where it is ignored; eight put the x in column 33, and the line
  // is refused.
  const Case cases[] = {
      {" _shelx_refinement_sigma", true},
      {" _shelx_refinement_sigma         ", true},
      {" _shelx_refinement_sigma" + std::string(9, ' ') + "anything from column 34", true},
      {"_shelx_refinement_sigma", false},
      {"  _shelx_refinement_sigma", false},
      {" _shelx_refinement_sigma   0.0123", false},
      {" _shelx_refinement_sigma" + std::string(8, ' ') + "x", false},
      {" _shelx_refinement_sigma\t", false},
      {" _shelx_refinement_sig", false},
      {" _SHELX_REFINEMENT_SIGMA", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_fcf_marker_line(c.line), c.marker) << "[" << c.line << "]";
  }
}

TEST(FcfReader, FreeFormatRows) {
  struct Case {
    const char* what;
    std::string rows;
    std::vector<std::vector<float>> expected;  // h, k, l, I, sigma per row
  };
  // A row takes nine values, over as many lines as needed (2 + 2 + 5 in the second case), and the
  // rest of its last line is dropped. Values six to nine are not kept but must still be readable.
  // The first bad value ends the reading, so good rows after it are lost while those before it
  // stay. A comma at a line end leaves no empty value, but two commas in a row do.
  const Case cases[] = {
      {"one row per line",
       "1 -2 13 1234.5 12.25 1 2 3 4\n2 0 0 5 1 0 0 0 0\n",
       {{1, -2, 13, 1234.5f, 12.25f}, {2, 0, 0, 5, 1}}},
      {"a row over three lines", "  1 2\n3 4.5\n0.5 6 7 8 9\n", {{1, 2, 3, 4.5f, 0.5f}}},
      {"values after the ninth are ignored",
       "1 2 3 4 5 6 7 8 9 10 x\n2 0 0 1 1 1 1 1 1\n",
       {{1, 2, 3, 4, 5}, {2, 0, 0, 1, 1}}},
      {"commas and blanks", "1, 2 ,3,4.5 , 0.5,6,\n7,8,9\n", {{1, 2, 3, 4.5f, 0.5f}}},
      {"tabs and carriage returns", "1\t2\t3\t4\t5\t6\t7\t8\t9\r\n", {{1, 2, 3, 4, 5}}},
      {"real forms",
       "+1 2 3 1.5E2 1.5D1 -.5 +2 3. 4e-1\n2 0 0 -7 .25 1.5+2 0 0 0\n",
       {{1, 2, 3, 150, 15}, {2, 0, 0, -7, 0.25f}}},
      {"a bad value ends the reading",
       "1 2 3 4 5 6 7 8 9\n2 0 0 x 1 1 1 1 1\n3 0 0 1 1 1 1 1 1\n",
       {{1, 2, 3, 4, 5}}},
      {"a bad sixth value ends the row", "1 2 3 4 5 ? 7 8 9\n", {}},
      {"an index with a point", "1.0 2 3 4 5 6 7 8 9\n", {}},
      {"an index beyond 32 bits", "3000000000 0 0 1 1 1 1 1 1\n", {}},
      {"an empty value between commas", "1,,2,3,4,5,6,7,8,9\n", {}},
      {"a sign or point alone", "1 2 3 + 1 1 1 1 1\n", {}},
      {"a point alone", "1 2 3 . 1 1 1 1 1\n", {}},
      {"an exponent without digits", "1 2 3 1.5E 1 1 1 1 1\n", {}},
      {"a row cut short by the end", "1 2 3 4 5 6 7 8 9\n2 0 0 1 1\n", {{1, 2, 3, 4, 5}}},
  };
  for (const Case& c : cases) {
    const Fcf_text text = read_fcf_text(header + marker + c.rows);
    EXPECT_TRUE(text.marker_found) << c.what;
    std::vector<std::vector<float>> rows;
    for (const Fcf_row& r : text.rows) {
      rows.push_back({static_cast<float>(r.h), static_cast<float>(r.k), static_cast<float>(r.l),
                      r.intensity, r.sigma});
    }
    // Exact comparison works because the expected values, such as 12.25 and 0.5, have exact float
    // forms.
    EXPECT_EQ(rows, c.expected) << c.what;
  }
  // Rows before the marker, or after a line that only looks like it, are not read.
  const Fcf_text no_marker =
      read_fcf_text(header + " _shelx_refinement_sigma  1.0\n1 2 3 4 5 6 7 8 9\n");
  // The 1.0 starts in column 27, inside the columns that must be blank.
  EXPECT_FALSE(no_marker.marker_found);
  EXPECT_TRUE(no_marker.rows.empty());
}

// Real LIST 4 and LIST 6 files have no marker line: nothing is written.
TEST(FcfConversion, RealFilesWithoutMarker) {
  for (const char* name :
       {"fcf_list4_gsas2_1b_twin_crlf.fcf", "fcf_list4_gsas2_3a_twin.fcf",
        "fcf_list4_gsas2_S2dipyridyl.fcf", "fcf_list6_structurefinder_P-1.fcf"}) {
    const fs::path path = realdata_file(name);
    // The skip returns from the whole test, so the names after a missing file are not tried.
    if (path.empty()) GTEST_SKIP() << "no shared real data";
    Temp_dir dir;
    const fs::path output = dir.path() / "out.hkl";
    const Fcf_outcome outcome = convert_fcf_file(path.string(), output.string());
    // A missing marker is no error: a caller has to look at marker_found to learn that nothing was
    // written.
    EXPECT_EQ(outcome.error, "") << name;
    EXPECT_FALSE(outcome.marker_found) << name;
    EXPECT_FALSE(fs::exists(output)) << name;
    // This also catches a temporary file left under another name, which the check of the output
    // path would miss.
    EXPECT_TRUE(fs::is_empty(dir.path())) << name;
  }
}

}  // namespace
