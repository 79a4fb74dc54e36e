// What `twin` gives to paste into a SHELXL .ins file (text, JSON, --ins-block) on the real
// twins, and the warning for component numbers with gaps in every verb that reads components.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "test_support.h"

namespace {

nlohmann::json json_of(const Run_result& run) {
  EXPECT_EQ(run.status, 0) << run.err;
  return nlohmann::json::parse(run.out);
}

// The numbers after the word of a line ("BASF 0.476 0.050" -> 0.476, 0.05).
std::vector<double> values_of(const std::string& line) {
  std::vector<double> values;
  std::size_t at = line.find(' ');
  while (at != std::string::npos) {
    values.push_back(std::stod(line.substr(at + 1)));
    at = line.find(' ', at + 1);
  }
  return values;
}

const std::vector<std::string> p32{"--space-group", "P32", "--cell", "12.7506", "12.7506",
                                   "27.6245",       "90",  "90",     "120"};
const std::vector<std::string> i41a{"--space-group", "I41/a", "--cell", "6.4118", "6.4118",
                                    "27.5508",       "90",    "90",     "90"};
const std::vector<std::string> p1bar{"--space-group", "P-1",      "--cell",   "7.28550", "12.39540",
                                     "16.47080",      "98.32998", "90.80698", "99.24500"};

TEST(TwinAnswers, LinesToPasteForTheRealTwins) {
  const struct {
    const char* file;
    const std::vector<std::string>* symmetry_and_cell;
    std::vector<std::string> words;  // the first word of each line that is not a REM
    double basf;                     // the first BASF value, within 0.03
    bool guess;                      // a REM says the BASF is a guess
    bool alternative;                // the inversion-twin alternative is offered
  } cases[] = {
      // Refined 0.4966 (TWIN 0 1 0 1 0 0 0 0 -1, P32 lacks the inversion).
      {"hklf4_gsas2_2b_merotwin.hkl", &p32, {"TWIN", "BASF"}, 0.4966, false, true},
      {"hklf5_derived_gsas2_2b_merotwin.hkl", &p32, {"BASF", "HKLF"}, 0.4966, false, false},
      {"hklf5_derived_crystals_hibflq_merotwin.hkl", &i41a, {"BASF", "HKLF"}, 0.417, false, false},
      // Non-merohedral, no single reflection of component 2: no fraction known.
      {"hklf5_crystals_bruce_shelx5.hkl", &p1bar, {"BASF", "HKLF"}, 0.3, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto path = realdata_file(c.file);
    if (path.empty()) GTEST_SKIP() << "real data folder missing";
    Temp_dir dir;
    std::vector<std::string> args{"twin", path.string(), "--json", "--ins-block", "block.ins"};
    args.insert(args.end(), c.symmetry_and_cell->begin(), c.symmetry_and_cell->end());
    const nlohmann::json doc = json_of(run_binary(args, "", dir.path()));
    std::vector<std::string> words;
    std::string file, basf;
    bool guess = false;
    for (const auto& entry : doc["shelx"]) {
      const std::string line = entry.get<std::string>();
      file += line + '\n';
      if (line.rfind("REM", 0) == 0) {
        guess = guess || line.find("start value") != std::string::npos;
        continue;
      }
      words.push_back(line.substr(0, line.find(' ')));
      if (words.back() == "BASF") basf = line;
      if (words.back() == "TWIN") {
        EXPECT_EQ(line, "TWIN 0 1 0 1 0 0 0 0 -1 2");
      }
      if (words.back() == "HKLF") {
        EXPECT_EQ(line, "HKLF 5");
      }
    }
    EXPECT_EQ(words, c.words) << doc["shelx"];
    ASSERT_FALSE(basf.empty());
    const std::vector<double> values = values_of(basf);
    ASSERT_EQ(values.size(), 1u) << basf;
    EXPECT_NEAR(values[0], c.basf, 0.03);
    EXPECT_EQ(guess, c.guess);
    EXPECT_EQ(!doc["shelx_alternative"].is_null(), c.alternative);
    if (c.alternative) {
      const auto& alternative = doc["shelx_alternative"];
      ASSERT_EQ(alternative.size(), 3u);
      EXPECT_EQ(alternative[1], "TWIN 0 1 0 1 0 0 0 0 -1 -4");
      EXPECT_EQ(values_of(alternative[2].get<std::string>()).size(), 3u);  // 2N - 1
    }
    // --ins-block writes the lines (the alternative as REM lines).
    std::string written = read_file(dir.path() / "block.ins");
    ASSERT_GE(written.size(), file.size());
    EXPECT_EQ(written.substr(0, file.size()), file);
    for (const std::string& rest : split_lines(written.substr(file.size())))
      EXPECT_EQ(rest.rfind("REM", 0), 0u) << rest;
  }
}

// Components 1, 2 and 5: SHELXL would take BASF values for 2, 3, 4 and 5.
TEST(TwinAnswers, ComponentNumbersWithGapsAreWarnedOf) {
  Temp_dir dir;
  // One overlap group makes the labels twin components (HKLF 5).
  std::string text = "  -1  -1  -1  300.00   10.00  -2\n   1   1   1  300.00   10.00   1\n";
  char line[64];
  for (int i = 1; i <= 30; ++i) {
    for (int component : {1, 2, 5}) {
      std::snprintf(line, sizeof line, "%4d%4d%4d%8.2f%8.2f%4d\n", i, component, 1, 100.0 + i, 5.0,
                    component);
      text += line;
    }
  }
  text += "   0   0   0    0.00    0.00   0\n";
  dir.write("gaps.hkl", text);
  const std::string needle = "3 and 4 have no lines";
  for (const std::vector<std::string>& verb :
       {std::vector<std::string>{"info"}, {"stats"}, {"twin"}}) {
    SCOPED_TRACE(verb[0]);
    std::vector<std::string> args = verb;
    args.push_back("gaps.hkl");
    const Run_result run = run_binary(args, "", dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find(needle), std::string::npos) << run.err;
    args.push_back("--json");
    const nlohmann::json doc = json_of(run_binary(args, "", dir.path()));
    EXPECT_EQ(doc["missing_component_numbers"], nlohmann::json::parse("[3,4]"));
    EXPECT_NE(doc["component_gap_warning"].get<std::string>().find(needle), std::string::npos);
  }
  // The twin verb's BASF line holds a value for every number up to 5, 0 for 3 and 4.
  const nlohmann::json twin = json_of(run_binary({"twin", "gaps.hkl", "--json"}, "", dir.path()));
  std::string basf;
  for (const auto& entry : twin["shelx"])
    if (entry.get<std::string>().rfind("BASF", 0) == 0) basf = entry.get<std::string>();
  const std::vector<double> values = values_of(basf);
  ASSERT_EQ(values.size(), 4u) << basf;
  EXPECT_EQ(values[1], 0.0);
  EXPECT_EQ(values[2], 0.0);
  // An edit that leaves a gap (rename 2 to 4) is warned of; files 1..N are not.
  const Run_result renamed = run_binary(
      {"edit", "gaps.hkl", "--rename", "5:3", "--rename", "2:4", "-o", "out.hkl"}, "", dir.path());
  EXPECT_EQ(renamed.status, 0) << renamed.err;
  EXPECT_NE(renamed.err.find("2 has no lines"), std::string::npos) << renamed.err;
  const Run_result closed = run_binary({"info", "out.hkl"}, "", dir.path());
  EXPECT_NE(closed.err.find("2 has no lines"), std::string::npos) << closed.err;
  const Run_result fine =
      run_binary({"edit", "gaps.hkl", "--rename", "5:3", "-o", "fine.hkl"}, "", dir.path());
  EXPECT_EQ(fine.status, 0) << fine.err;
  EXPECT_EQ(fine.err.find("gaps"), std::string::npos) << fine.err;
}

// Twinned statistics with no law from the cell: the two readings and the lattice twofolds
// beyond the point group, on the C2/m crystal (acentric-looking in C2 or Cm) and the bruce
// non-merohedral twin (P-1).
TEST(TwinAnswers, TwinnedWithoutALawSaysWhatToTry) {
  const std::vector<std::string> c2m{"--space-group", "C2/m", "--cell",  "19.0547", "5.9001",
                                     "23.5604",       "90",   "94.4109", "90"};
  const struct {
    const char* file;
    const std::vector<std::string>* symmetry_and_cell;
    const char* groups;  // the point groups without the inversion
    const char* space_groups;
  } cases[] = {
      {"hklf4_crystals_CCDC677069_batches.hkl", &c2m, R"(["2","m"])", R"(["C2","Cm"])"},
      {"hklf4_crystals_bruce_shelx4.hkl", &p1bar, R"(["1"])", R"(["P1"])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto path = realdata_file(c.file);
    if (path.empty()) GTEST_SKIP() << "real data folder missing";
    Temp_dir dir;
    std::vector<std::string> args{"twin", path.string(), "--json"};
    args.insert(args.end(), c.symmetry_and_cell->begin(), c.symmetry_and_cell->end());
    const nlohmann::json doc = json_of(run_binary(args, "", dir.path()));
    EXPECT_EQ(doc["intensity_tests"]["verdict"], "twinned");
    EXPECT_TRUE(doc["cell_laws"].empty());
    const auto& reading = doc["twin_reading"];
    ASSERT_TRUE(reading.is_object());
    EXPECT_EQ(reading["point_groups_without_inversion"], nlohmann::json::parse(c.groups));
    EXPECT_EQ(reading["space_groups_without_inversion"], nlohmann::json::parse(c.space_groups));
    ASSERT_FALSE(reading["lattice_twofolds"].empty());
    for (const auto& t : reading["lattice_twofolds"]) {
      EXPECT_GT(t["obliquity_degrees"].get<double>(), 3.0);  // beyond --max-obliquity
      EXPECT_LE(t["obliquity_degrees"].get<double>(), 10.0);
    }
    const std::string text = reading["text"].get<std::string>();
    EXPECT_NE(text.find("--model"), std::string::npos);
    EXPECT_NE(text.find("--overlap"), std::string::npos);
  }
}

}  // namespace
