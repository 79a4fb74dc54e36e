// dravelkorn twin on the real program: the example's laws and fractions as JSON and text, the
// check of given laws, usage errors in --law, and the real non-merohedral twin.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "batch/batch.h"
#include "test_support.h"
#include "tools/twinned_hklf5.h"

namespace {

const std::filesystem::path example =
    std::filesystem::path(DRAVELKORN_SOURCE_DIR) / "examples" / "twin_2fold.hkl";

nlohmann::json json_of(const Run_result& run) {
  EXPECT_EQ(run.status, 0) << run.err;
  return nlohmann::json::parse(run.out);
}

TEST(TwinVerb, ExampleAsJsonAndText) {
  Temp_dir dir;
  std::filesystem::copy_file(example, dir.path() / "data.hkl");
  const nlohmann::json doc = json_of(
      run_binary({"twin", "data.hkl", "-p", "2/m", "--json", "--law", "2:-1 0 0 0 1 0 0 0 1"}, "",
                 dir.path()));
  EXPECT_EQ(doc["format"], json_format_version);
  EXPECT_EQ(doc["command"], "twin");
  EXPECT_EQ(doc["point_group"]["symbol"], "2/m");
  EXPECT_EQ(doc["reference_component"], 1);
  ASSERT_EQ(doc["laws"].size(), 2u);
  EXPECT_EQ(doc["laws"][0]["integer_law"], nlohmann::json({-1, 0, 0, 0, -1, 0, 0, 0, 1}));
  EXPECT_EQ(doc["laws"][1]["integer_law"], nlohmann::json({0, 0, 1, 0, 1, 0, -1, 0, 0}));
  for (const auto& law : doc["laws"]) {
    EXPECT_EQ(law["check"]["reproduced"], law["shared_groups"]);
    EXPECT_EQ(law["rms_residual"], 0.0);
  }
  // -1 0 0 / 0 1 0 / 0 0 1 is the example's law followed by the mirror of 2/m: every group is
  // reproduced, each with k other than 0 in another setting.
  const auto& given = doc["given_laws"][0];
  EXPECT_EQ(given["component"], 2);
  EXPECT_EQ(given["check"]["reproduced"], doc["laws"][0]["shared_groups"]);
  EXPECT_GT(given["check"]["other_setting"], 0);
  const auto& fractions = doc["fractions"]["components"];
  ASSERT_EQ(fractions.size(), 3u);
  double sum = 0.0;
  for (const auto& f : fractions) sum += f["fraction"].get<double>();
  EXPECT_NEAR(sum, 1.0, 1e-12);
  EXPECT_NEAR(fractions[1]["fraction"].get<double>(), 0.29, 0.015);
  EXPECT_NE(doc["fractions"]["note"].get<std::string>().find("starting values"), std::string::npos);
  EXPECT_EQ(doc["refinement"]["laws"][1]["integer_law"], "0 0 1 0 1 0 -1 0 0");
  EXPECT_EQ(doc["refinement"]["fractions"], "BASF 0.2883 0.0964");
  EXPECT_EQ(fractions[1]["wide_spread"], false);
  // The example's informative groups have small indices: a law one element off by 1/4 from
  // the fitted law still reproduces them all, and the groups cannot tell. The singles the
  // law puts on integer indices are where the fitted law, in another setting, puts them too.
  EXPECT_EQ(given["point_group_operation"], false);
  EXPECT_EQ(given["verdict"]["verdict"], "cannot_tell");
  EXPECT_EQ(given["singles"]["contradicting"], 0);
  EXPECT_EQ(given["fitted_distance"], 0.0);
  EXPECT_EQ(
      given["verdict"]["twin_invariant"].get<int>() + given["verdict"]["informative"].get<int>(),
      given["check"]["groups"].get<int>());

  const Run_result text = run_binary({"twin", "data.hkl", "-p", "5"}, "", dir.path());
  EXPECT_EQ(text.status, 0) << text.err;
  for (const char* line :
       {"Integer law (merohedral or pseudo-merohedral twin), as typed at A: -1 0 0 0 -1 0 0 0 1",
        "Integer law (merohedral or pseudo-merohedral twin), as typed at A: 0 0 1 0 1 0 -1 0 0",
        "  Reproduces 105 of 105 groups; 0 of them in another equivalent setting",
        "Twin fractions: starting values for refinement, not refined values.",
        "  Law 2: -1.0000 0.0000 0.0000 0.0000 -1.0000 0.0000 0.0000 0.0000 1.0000\n"
        "  Law 2 as integers: -1 0 0 0 -1 0 0 0 1\n",
        "  BASF 0.2883 0.0964\n"}) {
    EXPECT_NE(text.out.find(line), std::string::npos) << line << '\n' << text.out;
  }
}

TEST(TwinVerb, UsageErrorsAndRefusals) {
  Temp_dir dir;
  std::filesystem::copy_file(example, dir.path() / "data.hkl");
  dir.write("single.hkl", "   1   2   3  100.00    1.00   1\n   2   0   0   50.00    1.00   2\n");
  const struct {
    std::vector<std::string> args;
    int status;
    const char* message;  // in the one line on standard error, or in the output
  } cases[] = {
      {{"twin", "data.hkl", "--law", "2:1 0 0 0 1 0 0 0"}, 1, "nine numbers"},
      {{"twin", "data.hkl", "--law", "2:1 0 0 0 1 0 0 0 x"}, 1, "nine numbers"},
      {{"twin", "data.hkl", "--law", "1 0 0 0 1 0 0 0 1"}, 1, "has no ':'"},
      {{"twin", "data.hkl", "--law", "0:1 0 0 0 1 0 0 0 1"}, 1, "1 or more"},
      {{"twin", "data.hkl", "-p", "7/m"}, 1, "unknown point group"},
      {{"twin", "missing.hkl"}, 2, "missing.hkl"},
      // A component that no line carries, the reference component, a singular law.
      {{"twin", "data.hkl", "--law", "4:1 0 0 0 1 0 0 0 1"}, 1, "no line of component 4"},
      {{"twin", "data.hkl", "--law", "99:1 0 0 0 1 0 0 0 1"}, 1, "no line of component 99"},
      {{"twin", "data.hkl", "--law", "1:-1 0 0 0 -1 0 0 0 1"},
       1,
       "component 1 is the reference component"},
      {{"twin", "data.hkl", "--law", "2:0 0 0 0 0 0 0 0 0"}, 1, "the law is singular"},
      {{"twin", "data.hkl", "--law", "2:1 1 1 1 1 1 1 1 1"}, 1, "the law is singular"},
      // A wrong law, far below the chance level: does not fit, where the groups cannot tell
      // the right law from its neighbours.
      {{"twin", "data.hkl", "--law", "2:0 1 0 1 0 0 0 0 -1"},
       0,
       "Verdict: does not fit (it reproduces fewer than half as many groups as a law one "
       "element off by 1/4)"},
      // Without overlap groups the file is HKLF 4: its labels are batches, not components.
      {{"twin", "single.hkl"}, 0, "HKLF 4 data: no overlap groups, so the file holds no twin law"},
      {{"twin", "single.hkl", "--hklf", "5"}, 0, "the file shows no twin law"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Run_result run = run_binary(c.args, "", dir.path());
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status == 0) {
      EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
    } else {
      EXPECT_EQ(run.err.rfind("dravelkorn: twin: ", 0), 0u) << run.err;
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
      EXPECT_EQ(run.out, "");
    }
  }
}

// The README shows the command on the example and its whole output: both come from the file.
TEST(TwinVerb, ReadmeOutputIsWhatTheProgramWrites) {
  const std::vector<std::string> readme =
      split_lines(read_file(std::filesystem::path(DRAVELKORN_SOURCE_DIR) / "README.md"));
  const auto block_after = [&](const std::string& marker) {
    std::vector<std::string> block;
    auto line = std::find(readme.begin(), readme.end(), "<!-- " + marker + " -->");
    if (line == readme.end() || ++line == readme.end()) return block;
    for (++line; line != readme.end() && line->rfind("```", 0) != 0; ++line) {
      block.push_back(*line);
    }
    return block;
  };
  const std::vector<std::string> command = block_after("twin: command");
  const std::vector<std::string> output = block_after("twin: output");
  ASSERT_EQ(command.size(), 1u);
  ASSERT_FALSE(output.empty());
  ASSERT_EQ(command[0], "dravelkorn twin examples/twin_2fold.hkl -p 2/m");
  Temp_dir dir;
  dir.copy_examples({"twin_2fold.hkl"});
  const Run_result run =
      run_binary({"twin", "examples/twin_2fold.hkl", "-p", "2/m"}, "", dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(split_lines(run.out), output);
}

// A synthetic non-merohedral twin (the triclinic cell, twofold about c: k' = -k - 0.2181 l):
// the law of quarters near the fitted law is named and refused, with the singles that refute it.
TEST(TwinVerb, RefusedSimpleLawIsShownWithTheSingles) {
  Synthetic_twin twin;
  twin.cell = triclinic_test_cell();
  twin.point_group = 2;
  twin.laws = {twofold_about_direct_row(twin.cell, {0.0, 0.0, 1.0})};
  twin.fractions = {0.65, 0.35};
  twin.d_min = 0.8;
  twin.overlap = 0.02;
  Temp_dir dir;
  dir.write("twin.hkl", make_twinned_hklf5(twin).text);
  const Run_result text = run_binary({"twin", "twin.hkl", "-p", "-1"}, "", dir.path());
  EXPECT_EQ(text.status, 0) << text.err;
  for (const char* line :
       {"  Twin law (reference indices to component 2), fitted to ",
        "  Refused, the law of simple fractions -1.0000 0.0000 0.0000 0.0000 -1.0000 -0.2500 "
        "0.0000 0.0000 1.0000:",
        " groups, but the single reflections contradict it:"}) {
    EXPECT_NE(text.out.find(line), std::string::npos) << line << '\n' << text.out;
  }
  const nlohmann::json doc =
      json_of(run_binary({"twin", "twin.hkl", "-p", "-1", "--json"}, "", dir.path()));
  const auto& law = doc["laws"][0];
  EXPECT_EQ(law["simplified"], false);
  EXPECT_EQ(law["law"], law["fitted_law"]);
  EXPECT_TRUE(law["singles"].is_null());
  const auto& refused = law["refused_simple_law"];
  EXPECT_EQ(refused["law"][5], -0.25);
  EXPECT_EQ(refused["singles"]["contradicts"], true);
  EXPECT_GT(refused["singles"]["contradicting"], 1000);
  EXPECT_GT(refused["singles"]["on_integer_indices"], refused["singles"]["contradicting"]);
}

TEST(TwinVerbOnRealData, NonMerohedralLawWithFriedelSettings) {
  const auto path = realdata_file("hklf5_crystals_bruce_shelx5.hkl");
  if (path.empty()) GTEST_SKIP() << "real data folder missing";
  Temp_dir dir;
  const nlohmann::json doc =
      json_of(run_binary({"twin", path.string(), "-p", "-1", "--json", "--law",
                          "2:-1 0 0   -0.007 -1 -.222   0.063 -.001 1"},
                         "", dir.path()));
  const auto& law = doc["laws"][0];
  EXPECT_EQ(law["shared_groups"], 4261);
  EXPECT_EQ(law["integral"], false);
  EXPECT_TRUE(law["integer_law"].is_null());
  EXPECT_GE(law["check"]["reproduced"], 4240);
  EXPECT_EQ(law["check"]["other_setting"], 222);
  EXPECT_LT(law["rms_residual"], 0.3);
  EXPECT_LE(law["check"]["not_reproduced_first"].size(), 20u);
  EXPECT_EQ(doc["given_laws"][0]["check"]["reproduced"], 4240);
  EXPECT_EQ(doc["given_laws"][0]["check"]["not_reproduced"], 21);
  EXPECT_EQ(doc["given_laws"][0]["check"]["not_reproduced_first"].size(), 20u);
  // The published law fits; it lies within 0.004 of the fitted law and is the closer of the
  // two to a twofold (largest element of |M M - I|: 0.0002 against 0.0035).
  const auto& given = doc["given_laws"][0];
  EXPECT_EQ(given["verdict"]["verdict"], "fits");
  EXPECT_LT(given["fitted_distance"], 0.004);
  EXPECT_NEAR(given["twofold_distance"].get<double>(), 0.0002, 0.00005);
  EXPECT_NEAR(law["twofold_distance"].get<double>(), 0.0035, 0.0003);
  // No line of component 2 stands alone: no fraction can be estimated.
  EXPECT_TRUE(doc["fractions"]["components"][1]["fraction"].is_null());
  EXPECT_TRUE(doc["fractions"]["components"][1]["undefined"].contains("fraction"));
  EXPECT_TRUE(doc["refinement"]["fractions"].is_null());
}

// Under 321 the trigonal twin law 0 1 0 / 1 0 0 / 0 0 -1 is an operation of the point group:
// it merges, and the report says so; under 3 it is the twin law and fits.
TEST(TwinVerbOnRealData, LawThatIsAPointGroupOperationIsFlagged) {
  const auto path = realdata_file("hklf5_derived_gsas2_2b_merotwin.hkl");
  if (path.empty()) GTEST_SKIP() << "real data folder missing";
  Temp_dir dir;
  const struct {
    const char* point_group;
    bool operation;
    const char* verdict;
  } cases[] = {{"321", true, "cannot_tell"}, {"3", false, "fits"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.point_group);
    const nlohmann::json doc = json_of(run_binary(
        {"twin", path.string(), "-p", c.point_group, "--json", "--law", "2:0 1 0 1 0 0 0 0 -1"}, "",
        dir.path()));
    EXPECT_EQ(doc["laws"][0]["point_group_operation"], c.operation);
    EXPECT_EQ(doc["given_laws"][0]["point_group_operation"], c.operation);
    EXPECT_EQ(doc["given_laws"][0]["verdict"]["verdict"], c.verdict);
  }
  const Run_result text = run_binary(
      {"twin", path.string(), "-p", "321", "--law", "2:0 1 0 1 0 0 0 0 -1"}, "", dir.path());
  EXPECT_NE(text.out.find("This law is an operation of point group 321"), std::string::npos)
      << text.out;
}

}  // namespace
