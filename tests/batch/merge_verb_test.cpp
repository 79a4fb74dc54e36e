// dravelkorn merge on the real merohedral twins made HKLF 5: each line of the HKLF 4 data and
// its twin a group, so that merging the groups under the point group must give what merging
// the HKLF 4 data gives; the written file read back; the JSON names; the usage errors.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "hklf5/hklf5_reader.h"
#include "symmetry/canonical.h"
#include "symmetry/point_group_table.h"
#include "test_support.h"

namespace {

struct Value {
  float intensity;
  float sigma;
};

// The closing lines of a written file (its singles, for HKLF 4 data) by the smallest
// equivalent of their indices under the point group.
std::map<Miller_indices, Value> closing_lines(const std::filesystem::path& file,
                                              int32_t point_group) {
  Read_result read = read_hklf5_file(file.string());
  EXPECT_TRUE(read.ok()) << read.error;
  std::map<Miller_indices, Value> lines;
  for (const Reflection_list* node = read.head; node != nullptr; node = node->next) {
    const Miller_indices key = smallest_equivalent({node->h, node->k, node->l}, point_group);
    EXPECT_TRUE(lines.emplace(key, Value{node->intensity, node->sigma}).second)
        << "two closing lines equivalent to " << key.h << " " << key.k << " " << key.l;
  }
  return lines;
}

TEST(MergeVerb, MerohedralTwinsMergeAsTheirHklf4Data) {
  const struct {
    const char* hklf5;
    const char* hklf4;
    const char* point_group;
    std::size_t unique;  // the HKLF 4 data's unique reflections under the point group
  } cases[] = {
      {"hklf5_derived_gsas2_2b_merotwin.hkl", "hklf4_gsas2_2b_merotwin.hkl", "-3", 4572},
      {"hklf5_derived_crystals_hibflq_merotwin.hkl", "hklf4_crystals_hibflq_merotwin.hkl", "4/m",
       751},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hklf5);
    const std::filesystem::path hklf5 = realdata_file(c.hklf5);
    const std::filesystem::path hklf4 = realdata_file(c.hklf4);
    if (hklf5.empty() || hklf4.empty()) GTEST_SKIP() << "no real data";
    Temp_dir dir;
    const Run_result merge =
        run_binary({"merge", hklf5.string(), "-p", c.point_group, "--error-model", "none",
                    "--reject", "0", "--json", "-o", "merged.hkl"},
                   "", dir.path());
    ASSERT_EQ(merge.status, 0) << merge.err;
    const nlohmann::json json = nlohmann::json::parse(merge.out);
    EXPECT_EQ(json["groups"]["out"], c.unique);
    const Run_result edit = run_binary({"edit", hklf4.string(), "--drop-batches", "-p",
                                        c.point_group, "--merge", "-o", "hklf4.hkl"},
                                       "", dir.path());
    ASSERT_EQ(edit.status, 0) << edit.err;
    const int32_t point_group = *point_group_of_symbol(c.point_group);
    const auto groups = closing_lines(dir.path() / "merged.hkl", point_group);
    const auto reference = closing_lines(dir.path() / "hklf4.hkl", point_group);
    EXPECT_EQ(groups.size(), c.unique);
    EXPECT_EQ(reference.size(), c.unique);
    // The same values, but for the order of the 32-bit sums (the HKLF 4 data merge in the
    // order of the sort): now and then the last written digit.
    std::size_t differing = 0;
    for (const auto& [indices, value] : reference) {
      const auto found = groups.find(indices);
      ASSERT_NE(found, groups.end());
      EXPECT_NEAR(found->second.intensity, value.intensity, 0.011f);
      EXPECT_NEAR(found->second.sigma, value.sigma, 0.011f);
      if (found->second.intensity != value.intensity || found->second.sigma != value.sigma) {
        ++differing;
      }
    }
    EXPECT_LE(differing, c.unique / 100);
    // Read back: every group two lines, a member of component 2 and a closing line of 1,
    // both carrying the merged values.
    Read_result read = read_hklf5_file((dir.path() / "merged.hkl").string());
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.reflection_count, 2 * static_cast<int32_t>(c.unique));
    EXPECT_EQ(json["lines_out"], read.reflection_count);
    for (const Reflection_list* node = read.head; node != nullptr; node = node->next) {
      ASSERT_NE(node->next_overlap, nullptr);
      EXPECT_EQ(node->component, 1);
      EXPECT_EQ(node->next_overlap->component, -2);
      EXPECT_EQ(node->next_overlap->next_overlap, nullptr);
      EXPECT_EQ(node->next_overlap->intensity, node->intensity);
    }
  }
}

TEST(MergeVerb, JsonNamesTheFiguresAndTheRejectedLines) {
  Temp_dir dir;
  dir.write("data.hkl",
            "   1   2   3  100.00   10.00   1\n"
            "  -1   2  -3  102.00   10.00   1\n"
            "   1   2   3   98.00   10.00   1\n"
            "  -1   2  -3  400.00   10.00   1\n"
            "   2   2   2   50.00    5.00  -2\n"
            "   1   1   1   50.00    5.00   1\n");
  const Run_result run = run_binary(
      {"merge", "data.hkl", "-p", "2/m", "--error-model", "1.5,0", "--json", "-o", "out.hkl"}, "",
      dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json json = nlohmann::json::parse(run.out);
  EXPECT_EQ(json["error_model"]["source"], "given");
  EXPECT_EQ(json["error_model"]["k"], 1.5);
  EXPECT_EQ(json["error_model"]["g"], 0.0);
  EXPECT_TRUE(json["error_model"]["bins"].is_array());
  ASSERT_EQ(json["rejected"].size(), 1u);
  EXPECT_EQ(json["rejected"][0]["line"], 4);
  EXPECT_GT(json["rejected"][0]["deviation"].get<double>(), 4.0);
  ASSERT_EQ(json["singles"].size(), 1u);
  const nlohmann::json& singles = json["singles"][0];
  EXPECT_EQ(singles["component"], 1);
  EXPECT_EQ(singles["in"], 4);
  EXPECT_EQ(singles["rejected"], 1);
  EXPECT_EQ(singles["out"], 1);
  EXPECT_NEAR(singles["rint"].get<double>(), 4.0 / 300.0, 1e-6);
  EXPECT_EQ(json["groups"]["in"], 1);
  EXPECT_EQ(json["groups"]["out"], 1);
  EXPECT_TRUE(json["groups"]["rint"].is_null());  // no set of two groups
  EXPECT_NEAR(json["groups"]["rsigma"].get<double>(), 7.5 / 50.0, 1e-6);
  EXPECT_EQ(read_file(dir.path() / "out.hkl"),
            "   1   2   3  100.00   15.00   1\n"
            "   2   2   2   50.00    7.50  -2\n"
            "   1   1   1   50.00    7.50   1\n");
}

// Overloads (999999., or --overload VALUE; a group by its closing line) are left out of the
// merge: one among component 1's singles and one closing a group, so that the merge equals the
// merge of the file without their lines, and the outlier of line 9 is still named line 9.
// Kept, they merge as intensities, as before: the group's mean scales the file by 0.1.
TEST(MergeVerb, OverloadsAreLeftOutAndLinesStayThoseOfTheFile) {
  Temp_dir dir;
  const std::vector<std::string> lines{
      "   1   2   3  100.00   10.00   1\n", "  -1   2  -3 999999.   10.00   1\n",
      "   2   0   0   50.00    5.00  -2\n", "   1   1   1   50.00    5.00   1\n",
      "  -2   0   0 999999.    5.00  -2\n", "  -1  -1  -1 999999.    5.00   1\n",
      "   1   2   3  102.00   10.00   1\n", "  -1   2  -3   98.00   10.00   1\n",
      "   1  -2   3  400.00   10.00   1\n", "   0   0   2   30.00    3.00   1\n"};
  std::string marked;
  std::string unmarked;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    marked += lines[i];
    if (i != 1 && i != 4 && i != 5) unmarked += lines[i];
  }
  dir.write("marked.hkl", marked);
  dir.write("unmarked.hkl", unmarked);
  const auto merge = [&](const char* file, std::vector<std::string> options) {
    std::vector<std::string> arguments{"merge",         file,  "-p", "2/m", "-o", "out.hkl",
                                       "--error-model", "none"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    Run_result run = run_binary(arguments, "", dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    return std::pair{run, read_file(dir.path() / "out.hkl")};
  };
  const auto rejected_lines = [](const nlohmann::json& json) {
    std::vector<int64_t> rejected;
    for (const nlohmann::json& entry : json["rejected"]) rejected.push_back(entry["line"]);
    return rejected;
  };

  const auto [reference, reference_file] = merge("unmarked.hkl", {"--json"});
  const nlohmann::json reference_json = nlohmann::json::parse(reference.out);
  EXPECT_EQ(rejected_lines(reference_json), std::vector<int64_t>{6});
  const struct {
    std::vector<std::string> options;
    const char* warning;
  } left_out[] = {
      {{}, "marked.hkl: 2 overloads (intensity at or above 999999): lines 2, 5, 6; left out"},
      {{"--overload", "500000"},
       "marked.hkl: 2 overloads (intensity at or above 500000): lines 2, 5, 6; left out"},
  };
  for (const auto& c : left_out) {
    SCOPED_TRACE(c.warning);
    std::vector<std::string> options = c.options;
    options.push_back("--json");
    const auto [run, file] = merge("marked.hkl", options);
    EXPECT_NE(run.err.find(c.warning), std::string::npos) << run.err;
    EXPECT_EQ(file, reference_file);
    const nlohmann::json json = nlohmann::json::parse(run.out);
    for (const char* key : {"error_model", "singles", "groups", "unmerged_sets", "lines_out"}) {
      EXPECT_EQ(json[key], reference_json[key]) << key;
    }
    EXPECT_EQ(rejected_lines(json), std::vector<int64_t>{9});
    EXPECT_EQ(json["overloads"]["lines"], nlohmann::json::parse("[2, 5, 6]"));
    EXPECT_EQ(json["overloads"]["kept"], false);
  }
  // The text report is that of the file without the overloads, but for the file's name and
  // the outlier's line.
  const auto [text, text_file] = merge("marked.hkl", {});
  [[maybe_unused]] const auto [reference_text, unused] = merge("unmarked.hkl", {});
  std::string expected_text = reference_text.out;
  expected_text.replace(expected_text.find("unmarked.hkl"), 12, "marked.hkl");
  expected_text.replace(expected_text.find("(first lines: 6)"), 16, "(first lines: 9)");
  EXPECT_EQ(text.out, expected_text);

  // Kept: the markers merge (the single's rejected, the group's averaged into 500024.5) and
  // the file is scaled by 0.1, as before the overloads were known.
  const auto [kept, kept_file] = merge("marked.hkl", {"--keep-overloads", "--json"});
  EXPECT_NE(kept.err.find("lines 2, 5, 6; kept (--keep-overloads)"), std::string::npos) << kept.err;
  EXPECT_NE(kept.err.find("scaled by 0.10000"), std::string::npos) << kept.err;
  EXPECT_EQ(kept_file,
            "   1   2   3   10.00    1.00   1\n"
            "   2   0   050002.5049997.50  -2\n"
            "   1   1   150002.5049997.50   1\n"
            "   0   0   2    3.00    0.30   1\n");
  const nlohmann::json kept_json = nlohmann::json::parse(kept.out);
  EXPECT_EQ(rejected_lines(kept_json), (std::vector<int64_t>{2, 9}));
  EXPECT_EQ(kept_json["singles"][0]["in"], 6);
  EXPECT_EQ(kept_json["groups"]["in"], 2);
  EXPECT_EQ(kept_json["overloads"]["kept"], true);
}

TEST(MergeVerb, UsageErrors) {
  Temp_dir dir;
  dir.write("data.hkl", "   1   2   3  100.00   10.00   1\n");
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{"merge", "data.hkl", "-o", "out.hkl"}, "a point group is needed"},
      {{"merge", "data.hkl", "-p", "2/m"}, "--output is required"},
      {{"merge", "data.hkl", "-p", "2/m", "-o", "out.hkl", "--error-model", "1.2"}, "K,g"},
      {{"merge", "data.hkl", "-p", "2/m", "-o", "out.hkl", "--error-model", "0,0.1"},
       "K must be above 0"},
      {{"merge", "data.hkl", "-p", "2/m", "-o", "out.hkl", "--error-model", "1,x"},
       "'x' is not a number"},
      {{"merge", "data.hkl", "-p", "2/m", "-o", "-", "--json"}, "cannot share"},
      {{"merge", "data.hkl", "--space-group", "P99x", "-o", "out.hkl"}, "--space-group"},
      {{"merge", "data.hkl", "-p", "2/m", "-o", "out.hkl", "--overload", "0"},
       "--overload: the overload intensity must be a positive number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const Run_result run = run_binary(c.arguments, "", dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.hkl"));
  }
}

}  // namespace
