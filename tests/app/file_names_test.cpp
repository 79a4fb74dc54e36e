// File names with letters beyond ASCII: opened from the command line, reloaded, saved to and
// converted from names typed as answers, and given to the batch verbs, just as plain names are.
#include <fstream>

#include <gtest/gtest.h>

#include "files/file_names.h"
#include "test_support.h"

namespace {

const std::string fcf_text =
    "data_twin\n_shelx_refln_list_code 8\nloop_\n _refln_index_h\n _shelx_refinement_sigma\n"
    "1 -2 3 1234.5 12.25 1 2 3 4\n2 0 0 5 1 0 0 0 0\n";

TEST(FileNames, NonAsciiNamesOpenReloadSaveAndConvert) {
  Temp_dir dir;
  const auto write = [&](const std::string& name, const std::string& content) {
    std::ofstream(dir.path() / path_from_utf8(name), std::ios::binary) << content;
  };
  const auto read = [&](const std::string& name) {
    return read_file(dir.path() / path_from_utf8(name));
  };
  write("données.hkl",
        read_file(std::filesystem::path(DRAVELKORN_SOURCE_DIR) / "examples" / "twin_2fold.hkl"));
  write("mesures_é.fcf", fcf_text);
  write("plain.fcf", fcf_text);
  const Run_result run =
      run_binary({"données.hkl"},
                 "X\ny\nS\n结构.hkl\n\nS\nplain.hkl\n\nF\nmesures_é.fcf\n\nF\nplain.fcf\n\nE\ny\n",
                 dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find(" Dataset: données.hkl "), std::string::npos);
  EXPECT_EQ(run.out.find("failed"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("could not"), std::string::npos) << run.out;
  EXPECT_FALSE(read("plain.hkl").empty());
  EXPECT_EQ(read("结构.hkl"), read("plain.hkl"));
  EXPECT_EQ(read("mesures_é.fcf.hkl"),
            "   1  -2   3 1234.50   12.25\n   2   0   0    5.00    1.00\n");
  EXPECT_EQ(read("mesures_é.fcf.hkl"), read("plain.fcf.hkl"));
}

// Each verb that takes a file name (the data set, an FCF file, a cell file) finds a name with
// letters beyond ASCII, and writes to one.
TEST(FileNames, BatchVerbsTakeNonAsciiNames) {
  Temp_dir dir;
  const auto write = [&](const std::string& name, const std::string& content) {
    std::ofstream(dir.path() / path_from_utf8(name), std::ios::binary) << content;
  };
  const std::filesystem::path examples = std::filesystem::path(DRAVELKORN_SOURCE_DIR) / "examples";
  write("données.hkl", read_file(examples / "twin_2fold.hkl"));
  write("maille_é.ins", read_file(examples / "twin_2fold.ins"));
  write("mesures_é.fcf", fcf_text);

  const Run_result info = run_binary({"info", "données.hkl"}, "", dir.path());
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("555"), std::string::npos) << info.out;

  const Run_result converted = run_binary({"fcf2hkl", "mesures_é.fcf"}, "", dir.path());
  EXPECT_EQ(converted.status, 0) << converted.err;
  EXPECT_EQ(read_file(dir.path() / path_from_utf8("mesures_é.fcf.hkl")),
            "   1  -2   3 1234.50   12.25\n   2   0   0    5.00    1.00\n");

  const Run_result quality = run_binary(
      {"quality", "données.hkl", "-p", "2/m", "--ins", "maille_é.ins", "--plot", "qualité.svg"}, "",
      dir.path());
  EXPECT_EQ(quality.status, 0) << quality.err;
  EXPECT_NE(quality.out.find("(maille_é.ins, CELL line 2)"), std::string::npos) << quality.out;
  EXPECT_NE(read_file(dir.path() / path_from_utf8("qualité.svg")).find("<svg"), std::string::npos);
}

}  // namespace
