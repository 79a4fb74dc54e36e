// edit --add-twin with a non-integer law and --overlap, on the real program: a generated
// triclinic twin written, read back and its law recovered; integer laws as A; the refusals;
// and the real non-merohedral twin against the HKLF 5 file made for it at integration.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

#include "components/component_edit.h"
#include "crystal/unit_cell.h"
#include "hklf5/hklf5_format.h"
#include "test_support.h"

namespace {

// The same six numbers are typed again in generated_hklf4, which picks the reflections. Change
// both together, or edit would measure overlap in another cell than the one the data were made
// for.
const std::vector<std::string> cell_arguments = {"--cell", "7.1",  "9.3", "11.7",
                                                 "81.3",   "77.9", "68.4"};
// A twofold axis along the reciprocal direction of (1 1 0) of that cell, to 3 decimals.
const std::string law_text = "0.411 0.589 -0.25 1.411 -0.411 -0.25 0 0 -1";
// The numbers of law_text for comparison with the fitted law, row by row, so the two must stay
// equal. Each row times the column (h k l) gives one twin index: (1 1 0) gives 0.411 + 0.589 = 1,
// 1.411 - 0.411 = 1 and 0, so the axis maps onto itself, while (0 0 1) gives (-0.25 -0.25 -1).
const double law[9] = {0.411, 0.589, -0.25, 1.411, -0.411, -0.25, 0, 0, -1};

// An HKLF 4 file of every reflection of the cell to 0.8 angstrom, indices up to 15.
std::string generated_hklf4() {
  const Reciprocal_metric metric = reciprocal_metric({7.1, 9.3, 11.7, 81.3, 77.9, 68.4}).metric;
  std::string text;
  int32_t n = 0;
  // The box of 15 does not cut the sphere: an index is at most the axis length over d, here 11.7 /
  // 0.8 = 14.6 for l and less for h and k. A longer axis would need a wider box.
  for (int32_t h = -15; h <= 15; ++h) {
    for (int32_t k = -15; k <= 15; ++k) {
      for (int32_t l = -15; l <= 15; ++l) {
        // 0.64 is 0.8 squared, since the metric gives 1/d squared. 0 0 0 is no reflection, and in
        // a SHELX file it ends the list.
        if ((h == 0 && k == 0 && l == 0) || metric.one_over_d_squared({h, k, l}) > 1.0 / 0.64) {
          continue;
        }
        ++n;
        std::string line;
        // The product is taken before the remainder, so intensities run from 1 to 4999 and are
        // never zero: n = 1 gives 38, n = 136 gives 5032 % 4999 + 1 = 34. They depend on n alone,
        // so every run gets the same file.
        append_hklf5_line(line, {h, k, l}, static_cast<float>(1 + n * 37 % 4999), 2.0f, 0);
        // Three indices of 4 columns and two values of 8 make 28; the cut removes the label
        // column, which makes the line HKLF 4.
        text += line.substr(0, 28) + '\n';
      }
    }
  }
  return text;
}

// The first list is taken by value, so the shared constants passed in stay as they are. The added
// options come last, which keeps the order of the command line.
std::vector<std::string> with(std::vector<std::string> arguments,
                              const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

nlohmann::json json_of(const Run_result& run) {
  // EXPECT and not ASSERT, because ASSERT can only be used in a function returning void. Empty
  // output is parsed as null, so that a failed run shows its standard error here and not a parse
  // exception.
  EXPECT_EQ(run.status, 0) << run.err;
  return nlohmann::json::parse(run.out.empty() ? "null" : run.out);
}

TEST(EditOverlapTwin, GeneratedTwinIsWrittenReadBackAndItsLawRecovered) {
  Temp_dir dir;
  const std::string input = generated_hklf4();
  dir.write("data.hkl", input);
  const int64_t lines = static_cast<int64_t>(split_lines(input).size());
  // The generated lines have no label and count as component 0; the rename makes them component 1,
  // which is the one the law then names. The two radii leave a band from 0.015 to 0.025 for
  // partial overlaps.
  const Run_result run =
      run_binary(with({"edit", "data.hkl", "--rename", "0:1", "--add-twin", "1:" + law_text,
                       "--overlap", "0.015:0.025", "--json", "-o", "out.hkl"},
                      cell_arguments),
                 "", dir.path());
  const nlohmann::json doc = json_of(run);
  ASSERT_EQ(doc["add_twin"].size(), 1u);
  const nlohmann::json& twin = doc["add_twin"][0];
  const int64_t groups = twin["groups_made"], singles = twin["singles_kept"];
  const int64_t left_out = twin["left_out"];
  EXPECT_EQ(twin["new_component"], 2);
  EXPECT_EQ(twin["lines_examined"], lines);
  // Each examined line has exactly one fate: it gains a partner, stays single or is left out.
  EXPECT_EQ(groups + singles + left_out, lines);
  // Lower bounds, so that the balance above and the loop below cannot pass on empty results.
  EXPECT_GT(groups, 300);
  EXPECT_GT(left_out, 100);
  ASSERT_EQ(twin["left_out_reflections"].size(), static_cast<std::size_t>(left_out));
  for (const auto& r : twin["left_out_reflections"]) {
    // The band is open below and closed above: a measure of exactly 0.015 is still a full overlap,
    // one of exactly 0.025 is left out.
    EXPECT_GT(r["measure"].get<double>(), 0.015);
    EXPECT_LE(r["measure"].get<double>(), 0.025);
  }
  double previous = 0.0;
  for (const auto& q : twin["quantiles"]) {
    EXPECT_GE(q["value"].get<double>(), previous);
    previous = q["value"];
  }
  // The summary on standard error says the same.
  EXPECT_NE(
      run.err.find(std::to_string(lines) + " lines of component 1: " + std::to_string(groups) +
                   " overlap groups made, " + std::to_string(singles) + " singles kept, " +
                   std::to_string(left_out) + " left out"),
      std::string::npos)
      << run.err;

  const nlohmann::json info = json_of(run_binary({"info", "out.hkl", "--json"}, "", dir.path()));
  EXPECT_EQ(info["overlap_groups"], groups);
  EXPECT_EQ(info["non_overlapping"], singles);
  // A group is written as two lines and a single as one, while the lines left out are gone from
  // the file.
  EXPECT_EQ(info["reflections"], 2 * groups + singles);
  EXPECT_EQ(info["component_labels"], nlohmann::json({1, 2}));

  // No law is given here: it has to be found again from the index pairs in the file alone. The
  // tolerance of 0.001 below is one unit in the last decimal of law_text.
  const nlohmann::json fit = json_of(run_binary({"twin", "out.hkl", "--json"}, "", dir.path()));
  const nlohmann::json& fitted = fit["laws"][0];
  EXPECT_EQ(fitted["check"]["reproduced"], groups);
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_NEAR(fitted["law"][i].get<double>(), law[i], 0.001) << i;
  }

  // --as names the new component; the index measure needs no cell.
  const nlohmann::json named = json_of(
      run_binary({"edit", "data.hkl", "--rename", "0:1", "--add-twin", "1:" + law_text, "--overlap",
                  "0.1", "--measure", "index", "--as", "7", "--json", "-o", "named.hkl"},
                 "", dir.path()));
  EXPECT_EQ(named["add_twin"][0]["new_component"], 7);
  // A single radius leaves no band for partial overlaps, so each line is either grouped or single.
  EXPECT_EQ(named["add_twin"][0]["left_out"], 0);
  EXPECT_EQ(
      json_of(run_binary({"info", "named.hkl", "--json"}, "", dir.path()))["component_labels"],
      nlohmann::json({1, 7}));
}

// A law of integers, written as integers or not, is A's law: every reflection gains its
// partner, whatever --overlap says.
TEST(EditOverlapTwin, IntegralLawsGoTheWayOfA) {
  Temp_dir dir;
  dir.copy_examples({"twin_2fold.hkl"});
  const std::string data = "examples/twin_2fold.hkl";
  const Run_result plain = run_binary(
      {"edit", data, "--add-twin", "1:-1 0 0 0 -1 0 0 0 1", "-o", "a.hkl"}, "", dir.path());
  // The value decides, not the spelling: -1.0 and 1.000 count as integers. The small radius and
  // the cell must then leave no trace in the saved bytes.
  const Run_result overlap =
      run_binary(with({"edit", data, "--add-twin", "1:-1.0 0 0 0 -1 0 0 0 1.000", "--overlap",
                       "0.01", "-o", "b.hkl"},
                      cell_arguments),
                 "", dir.path());
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(overlap.status, 0) << overlap.err;
  EXPECT_EQ(read_file(dir.path() / "a.hkl"), read_file(dir.path() / "b.hkl"));
  EXPECT_NE(overlap.err.find("integral"), std::string::npos) << overlap.err;
  const nlohmann::json named = json_of(run_binary(
      {"edit", data, "--add-twin", "1:-1 0 0 0 -1 0 0 0 1", "--as", "9", "--json", "-o", "c.hkl"},
      "", dir.path()));
  EXPECT_EQ(named["add_twin"][0]["integral"], true);
  EXPECT_EQ(named["add_twin"][0]["new_component"], 9);
  EXPECT_EQ(json_of(run_binary({"info", "c.hkl", "--json"}, "", dir.path()))["component_labels"],
            nlohmann::json({1, 9, 2, 3}));  // in the order of the sorted list
}

TEST(EditOverlapTwin, BadInputIsRefusedAndNothingIsWritten) {
  Temp_dir dir;
  dir.write("data.hkl", generated_hklf4());
  dir.write("one.hkl", "   1   0   0  100.00   10.00\n");
  const std::string twin = "0:" + law_text;
  const std::vector<std::string> cell = cell_arguments;
  // Holds no --overlap, so that each row can add its own value.
  const std::vector<std::string> add = with({"--add-twin", twin}, cell);
  // Status 1 is for arguments that are refused, 2 for a file that cannot be read or data that
  // leave nothing to write. Two rows fail by arithmetic: the singular law has a third column of
  // zeros, and three angles of 120 degrees give 1 - 3 * 0.25 - 2 * 0.125 = 0, a flat cell without
  // volume.
  const struct {
    std::vector<std::string> arguments;
    int status;
    const char* message;
  } cases[] = {
      {with({"--add-twin", "0:1 0 0 0 1 0 0.5 0 0", "--overlap", "0.01"}, cell), 1, "singular"},
      {with({"--add-twin", "0:1 0 0 0 1 0 0.5 0 nan", "--overlap", "0.01"}, cell), 1,
       "nine numbers"},
      {with(add, {"--overlap", "0"}), 1, "not a positive finite number"},
      {with(add, {"--overlap", "-0.01"}), 1, "not a positive finite number"},
      {with(add, {"--overlap", "inf"}), 1, "not a positive finite number"},
      {with(add, {"--overlap", "nan"}), 1, "not a positive finite number"},
      {with(add, {"--overlap", "0.01:inf"}), 1, "not a positive finite number"},
      {with(add, {"--overlap", "0.02:0.01"}), 1, "is below the full-overlap threshold"},
      {with(add, {"--overlap", "small"}), 1, "is not R1 or R1:R2"},
      {with(add, {"--overlap", "0.01:"}), 1, "is not R1 or R1:R2"},
      {with({"--add-twin", twin}, {}), 1, "needs --overlap"},
      {{"--add-twin", twin, "--overlap", "0.01"}, 1, "needs the unit cell"},
      {{"--add-twin", twin, "--overlap", "0.01", "--measure", "stol"}, 1, "needs the unit cell"},
      {{"--add-twin", twin, "--overlap", "0.01", "--cell", "10", "10", "10", "120", "120", "120"},
       1,
       "not positive-definite"},
      {{"--add-twin", twin, "--overlap", "0.01", "--cell", "10", "-10", "10", "90", "90", "90"},
       1,
       "is not a positive number"},
      {{"--add-twin", twin, "--overlap", "0.01", "--ins", "missing.ins"}, 2, "missing.ins"},
      {with(add, {"--overlap", "0.01", "--measure", "angle"}), 1, "unknown measure 'angle'"},
      {with(add, {"--overlap", "0.01", "--as", "0"}), 1, "must be 1 to 999"},
      {with(add, {"--overlap", "0.01", "--as", "1000"}), 1, "must be 1 to 999"},
      {with(add, {"--overlap", "0.01", "--add-twin", twin, "--as", "3"}), 1,
       "--as goes with a single --add-twin"},
      {{"--rename", "0:1", "--add-twin", "1:" + law_text, "--overlap", "0.01", "--cell", "7.1",
        "9.3", "11.7", "81.3", "77.9", "68.4", "--as", "1"},
       1,
       "component 1 is in use"},
      {{"--merge", "--overlap", "0.01"}, 1, "--overlap goes with --add-twin"},
      {with(cell, {"--merge"}), 1, "--cell goes with --add-twin"},
      // The one reflection of the file overlaps partly.
      {with(with({"one.hkl"}, add), {"--overlap", "0.000001:100"}), 2,
       "every reflection would be left out"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"edit"};
    // A row that begins with one.hkl brings its own input; the others get data.hkl.
    if (c.arguments.front() != "one.hkl") arguments.push_back("data.hkl");
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    arguments.insert(arguments.end(), {"-o", "out.hkl"});
    SCOPED_TRACE(c.message);
    const Run_result run = run_binary(arguments, "", dir.path());
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.rfind("dravelkorn: edit: ", 0), 0u) << run.err;
    // All rows share one folder, so a file written by any row would also fail the rows after it.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.hkl"));
  }
  // With "-o -" the reflections go to standard output, where the JSON would go too, so the pair is
  // refused.
  const Run_result both = run_binary(
      with({"edit", "data.hkl", "--overlap", "0.01", "--json", "-o", "-"}, add), "", dir.path());
  EXPECT_EQ(both.status, 1);
  EXPECT_NE(both.err.find("--json"), std::string::npos) << both.err;
}

using Group_key = std::pair<Miller_indices, Miller_indices>;

// The (reference, twin) index pairs of the two-line groups of a file, the twin's indices up to
// the sign (a file may give the Friedel opposite).
std::set<Group_key> groups_of(const std::filesystem::path& file) {
  std::set<Group_key> groups;
  const std::vector<std::string> lines = split_lines(read_file(file));
  // Stops one line early because a group needs the line after it. Only two-line groups are read
  // properly: a longer one would pair two of its negative lines.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    // Read by column and not by blanks, since indices such as -10 and -11 may touch.
    const auto indices = [](const std::string& line) {
      return Miller_indices{std::stoi(line.substr(0, 4)), std::stoi(line.substr(4, 4)),
                            std::stoi(line.substr(8, 4))};
    };
    // A line shorter than 32 columns has no label. A negative label means that the group goes on
    // in the next line, so here the twin comes first and the reference second.
    if (lines[i].size() < 32 || std::stoi(lines[i].substr(28, 4)) >= 0) continue;
    const Miller_indices twin = indices(lines[i]);
    const Miller_indices opposite{-twin[0], -twin[1], -twin[2]};
    // The smaller of the two in index order stands for both: (1 -2 3) and (-1 2 -3) each give (-1
    // 2 -3). The reference keeps its sign.
    groups.insert({indices(lines[i + 1]), std::min(twin, opposite)});
  }
  return groups;
}

// The real twin: groups made at a small radius are groups of the file made at integration
// (which no single radius reproduces), and the published law reproduces all of them.
TEST(EditOverlapTwin, RealTwinAgainstItsIntegratedHklf5File) {
  const std::filesystem::path hklf4 = realdata_file("hklf4_crystals_bruce_shelx4.hkl");
  const std::filesystem::path hklf5 = realdata_file("hklf5_crystals_bruce_shelx5.hkl");
  if (hklf4.empty() || hklf5.empty()) GTEST_SKIP() << "no real data";
  const std::string published = "-1 0 0 -0.007 -1 -0.222 0.063 -0.001 1";
  Temp_dir dir;
  const nlohmann::json doc =
      json_of(run_binary({"edit", hklf4.string(), "--rename", "0:1", "--add-twin", "1:" + published,
                          "--overlap", "0.01", "--cell", "7.28550", "12.39540", "16.47080",
                          "98.32998", "90.80698", "99.24500", "--json", "-o", "out.hkl"},
                         "", dir.path()));
  const int64_t made = doc["add_twin"][0]["groups_made"];
  const std::set<Group_key> ours = groups_of(dir.path() / "out.hkl");
  const std::set<Group_key> real = groups_of(hklf5);
  // The set drops repeated pairs, so equality also shows that no group was written twice.
  ASSERT_EQ(static_cast<int64_t>(ours.size()), made);
  // Pins the count read from the reference file, so that a change in the data or in groups_of
  // shows here and not as a shifted ratio below.
  ASSERT_EQ(real.size(), 4261u);
  std::size_t found = 0;
  for (const Group_key& group : ours) found += real.count(group);
  // Tested one way only: nearly all of our groups must be in the integrated file, but that file
  // may hold more, as the small radius makes fewer.
  EXPECT_GT(static_cast<double>(found) / static_cast<double>(made), 0.98)
      << found << " of " << made;

  // Here the law is given for component 2 and not fitted; it must reproduce each group that the
  // same law made.
  const nlohmann::json check = json_of(run_binary(
      {"twin", "out.hkl", "-p", "-1", "--law", "2:" + published, "--json"}, "", dir.path()));
  EXPECT_EQ(check["given_laws"][0]["check"]["reproduced"], made);
  EXPECT_EQ(check["given_laws"][0]["check"]["groups"], made);
}

}  // namespace
