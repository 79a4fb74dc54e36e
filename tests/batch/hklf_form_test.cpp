// HKLF 4 or HKLF 5: the form every verb takes for a file (overlap groups decide, --hklf
// overrides), what info, quality, stats and twin make of batches, and edit --drop-batches.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "test_support.h"

namespace {

using Json = nlohmann::json;

// HKLF 4 without a label column.
const char* const hklf4_plain =
    "   1   0   0  100.00   10.00\n"
    "  -1   0   0  110.00   10.00\n"
    "   0   1   0   50.00    5.00\n"
    "   2   0   1   30.00    3.00\n";

// HKLF 4 with batches 1 and 2 and a line without a batch number. Under 2/m the equivalents
// across batches are {100, 110, 90}, {50, 54, 52}, {80, 84} and {30}: Rmerge
// (20 + 4 + 4) / (300 + 156 + 164) = 28/620. Within batch 2 only {110, 90} repeats: 20/200.
const char* const hklf4_batches =
    "   1   0   0  100.00   10.00   1\n"
    "  -1   0   0  110.00   10.00   2\n"
    "   1   0   0   90.00   10.00   2\n"
    "   0   1   0   50.00    5.00   1\n"
    "   0  -1   0   54.00    5.00   2\n"
    "   0   1   0   52.00    5.00   0\n"
    "   1   1   0   80.00    8.00   1\n"
    "   1   1   0   84.00    8.00   2\n"
    "   2   0   1   30.00    3.00   1\n";

// HKLF 5 with an overlap group, and HKLF 5 of a twin whose spots never coincide.
const char* const hklf5_groups =
    "   1   0   0  100.00   10.00  -2\n"
    "   0   1   0  100.00   10.00   1\n"
    "   1   1   0   80.00    8.00   1\n"
    "   1   1   0   84.00    8.00   1\n"
    "   2   0   1   30.00    3.00   2\n";
const char* const hklf5_no_overlaps =
    "   1   0   0  100.00   10.00   1\n"
    "   1   0   0  104.00   10.00   1\n"
    "   0   1   0   50.00    5.00   2\n"
    "   0   1   0   52.00    5.00   2\n";

Run_result run(std::vector<std::string> arguments, const Temp_dir& dir) {
  return run_binary(arguments, "", dir.path());
}

std::vector<std::string> with(std::vector<std::string> arguments,
                              const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

const std::vector<std::string> quality_options = {"-p", "2/m", "--cell", "5",  "6",
                                                  "7",  "90",  "100",    "90", "--json"};

// Every verb takes the same form for a file; the JSON of each says which.
TEST(HklfForm, EveryVerbTakesTheFormTheFileOrTheOptionGives) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::string> options;  // --hklf, given to every verb
    int form;                          // 4 or 5; 0: refused (exit 2)
    const char* reason;
    int batches;  // HKLF 4: batch labels other than 0
  };
  const Case cases[] = {
      {"HKLF 4 without labels", hklf4_plain, {}, 4, "no_overlap_groups", 0},
      {"HKLF 4 with batches", hklf4_batches, {}, 4, "no_overlap_groups", 2},
      {"HKLF 4 asked for", hklf4_batches, {"--hklf", "4"}, 4, "asked", 2},
      {"HKLF 5", hklf5_groups, {}, 5, "overlap_groups", 0},
      {"HKLF 5 without overlaps, read alone", hklf5_no_overlaps, {}, 4, "no_overlap_groups", 2},
      {"HKLF 5 without overlaps, --hklf 5", hklf5_no_overlaps, {"--hklf", "5"}, 5, "asked", 0},
      {"HKLF 5 with --hklf 4", hklf5_groups, {"--hklf", "4"}, 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Temp_dir dir;
    dir.write("data.hkl", c.text);
    const Run_result info = run(with({"info", "data.hkl", "--json"}, c.options), dir);
    const Run_result twin = run(with({"twin", "data.hkl", "--json"}, c.options), dir);
    const Run_result stats =
        run(with({"stats", "data.hkl", "-p", "2/m", "--json"}, c.options), dir);
    const Run_result quality =
        run(with(with({"quality", "data.hkl"}, quality_options), c.options), dir);
    const Run_result edit = run(with({"edit", "data.hkl", "-o", "out.hkl"}, c.options), dir);
    if (c.form == 0) {
      for (const Run_result* refused : {&info, &twin, &stats, &quality, &edit}) {
        EXPECT_EQ(refused->status, 2);
        EXPECT_EQ(refused->out, "");
        EXPECT_NE(refused->err.find("--hklf 4: the file holds 1 overlap group (negative labels)"),
                  std::string::npos)
            << refused->err;
      }
      continue;
    }
    for (const Run_result* done : {&info, &twin, &stats, &quality, &edit}) {
      ASSERT_EQ(done->status, 0) << done->err;
    }
    const bool batches = c.form == 4;
    const Json i = Json::parse(info.out);
    const Json t = Json::parse(twin.out);
    const Json s = Json::parse(stats.out);
    const Json q = Json::parse(quality.out);
    for (const Json* document : {&i, &t, &s, &q}) {
      EXPECT_EQ(document->at("form"), batches ? "HKLF 4" : "HKLF 5");
      EXPECT_EQ(document->at("labels"), batches ? "batches" : "components");
    }
    EXPECT_EQ(i.at("hklf"), c.form);
    EXPECT_EQ(i.at("form_reason"), c.reason);
    if (std::string(c.reason) == "overlap_groups") {
      EXPECT_TRUE(i.at("form_override").is_null());
    } else {
      EXPECT_EQ(i.at("form_override"), batches ? "--hklf 5" : "--hklf 4");
    }
    EXPECT_EQ(i.contains("batches"), batches);
    EXPECT_EQ(i.contains("twin_components"), !batches);
    if (batches) {
      EXPECT_EQ(i.at("batches"), c.batches);
    }
    // No twin fraction from batches; the analysis of components as before.
    EXPECT_EQ(t.contains("fractions"), !batches);
    EXPECT_EQ(t.contains("laws"), !batches);
    EXPECT_EQ(s.contains("batches"), batches);
    EXPECT_EQ(s.contains("merged_across_batches"), batches);
    EXPECT_EQ(s.contains("components"), !batches);
    EXPECT_EQ(q.contains("merged"), batches);
    EXPECT_EQ(q.contains("components"), !batches);
    EXPECT_FALSE(q.contains("batches"));  // only with --per-batch
  }
}

// quality merges HKLF 4 data across batches; --per-batch gives each batch apart on the same
// shells, with T's per-label Rmerge; stats gives both; the text never says twin component.
TEST(HklfForm, BatchesMergedAcrossAndApart) {
  Temp_dir dir;
  dir.write("batches.hkl", hklf4_batches);
  const Run_result quality =
      run(with(with({"quality", "batches.hkl"}, quality_options), {"--per-batch", "--shells", "2"}),
          dir);
  ASSERT_EQ(quality.status, 0) << quality.err;
  const Json q = Json::parse(quality.out);
  const Json& merged = q.at("merged").at("overall");
  EXPECT_EQ(merged.at("observations"), 9);
  EXPECT_EQ(merged.at("unique"), 4);
  EXPECT_DOUBLE_EQ(merged.at("multiplicity").get<double>(), 2.25);
  EXPECT_NEAR(merged.at("rmerge").get<double>(), 28.0 / 620.0, 1e-7);
  ASSERT_EQ(q.at("batches").size(), 3u);
  for (const Json& batch : q.at("batches")) {
    EXPECT_EQ(batch.at("shells").size(), q.at("merged").at("shells").size());
  }

  const Run_result stats = run({"stats", "batches.hkl", "-p", "2/m", "--json"}, dir);
  ASSERT_EQ(stats.status, 0) << stats.err;
  const Json s = Json::parse(stats.out);
  EXPECT_NEAR(s.at("merged_across_batches").at("rmerge").get<double>(), 28.0 / 620.0, 1e-7);
  EXPECT_EQ(s.at("merged_across_batches").at("count"), 9);
  // Two lines without an equivalent: no Rmerge across the batches, null with the reason.
  dir.write("apart.hkl", "   1   2   3  100.00   10.00   1\n   2   5   7  100.00   10.00   2\n");
  const Run_result apart = run({"stats", "apart.hkl", "-p", "2/m", "--json"}, dir);
  ASSERT_EQ(apart.status, 0) << apart.err;
  const Json across = Json::parse(apart.out).at("merged_across_batches");
  EXPECT_EQ(across.at("count"), 2);
  for (const char* key : {"rmerge", "rmerge_point_group_1"}) {
    EXPECT_TRUE(across.at(key).is_null()) << key;
    EXPECT_NE(across.at("undefined").at(key).get<std::string>().find("0/0"), std::string::npos);
  }
  // Per batch, T's figures: batch 2 repeats {110, 90} only; stats and quality agree.
  ASSERT_EQ(s.at("batches").size(), 2u);  // T shows no block for label 0
  const Json& two = s.at("batches").at(1);
  EXPECT_EQ(two.at("label"), 2);
  EXPECT_NEAR(two.at("rmerge").get<double>(), 0.1, 1e-7);
  for (const Json& batch : q.at("batches")) {
    if (batch.at("label") == 2) {
      EXPECT_EQ(batch.at("overall").at("rmerge"), two.at("rmerge"));
    }
  }

  Temp_dir text_dir;
  text_dir.write("batches.hkl", hklf4_batches);
  std::vector<std::string> text_options = quality_options;
  text_options.pop_back();  // no --json
  const Run_result table =
      run(with(with({"quality", "batches.hkl"}, text_options), {"--per-batch"}), text_dir);
  const Run_result report = run({"stats", "batches.hkl", "-p", "2/m"}, text_dir);
  for (const Run_result* text : {&table, &report}) {
    EXPECT_EQ(text->status, 0) << text->err;
    EXPECT_EQ(text->out.find("TWIN COMPONENT"), std::string::npos) << text->out;
    EXPECT_EQ(text->out.find("Twin component"), std::string::npos) << text->out;
  }
  EXPECT_NE(table.out.find("All batches merged (equivalents merged across 2 batches and the "
                           "lines without a batch number)"),
            std::string::npos)
      << table.out;
  EXPECT_NE(table.out.find("Batch 2 (equivalents merged within the batch)"), std::string::npos);
  EXPECT_NE(report.out.find(" BATCH 2\n"), std::string::npos) << report.out;
  EXPECT_NE(report.out.find(" ALL BATCHES MERGED"), std::string::npos) << report.out;

  // --per-batch has nothing to do on HKLF 5 data.
  dir.write("groups.hkl", hklf5_groups);
  EXPECT_EQ(
      run(with(with({"quality", "groups.hkl"}, quality_options), {"--per-batch"}), dir).status, 1);
}

// edit --drop-batches: every label 1, so that --merge merges across batches; refused where the
// labels are twin components.
TEST(HklfForm, EditDropsBatches) {
  Temp_dir dir;
  dir.write("batches.hkl", hklf4_batches);
  const Run_result dropped =
      run({"edit", "batches.hkl", "--drop-batches", "-o", "dropped.hkl"}, dir);
  ASSERT_EQ(dropped.status, 0) << dropped.err;
  const std::vector<std::string> lines = split_lines(read_file(dir.path() / "dropped.hkl"));
  ASSERT_EQ(lines.size(), 9u);
  for (const std::string& line : lines) EXPECT_EQ(line.substr(28), "   1");

  const Run_result merged = run(
      {"edit", "batches.hkl", "-p", "2/m", "--drop-batches", "--merge", "-o", "merged.hkl"}, dir);
  ASSERT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(split_lines(read_file(dir.path() / "merged.hkl")).size(), 4u);  // four unique

  dir.write("groups.hkl", hklf5_groups);
  dir.write("no_overlaps.hkl", hklf5_no_overlaps);
  const Run_result components =
      run({"edit", "groups.hkl", "--drop-batches", "-o", "refused.hkl"}, dir);
  const Run_result asked =
      run({"edit", "no_overlaps.hkl", "--hklf", "5", "--drop-batches", "-o", "refused.hkl"}, dir);
  const Run_result after_twin = run({"edit", "batches.hkl", "--add-twin", "1:-1 0 0 0 -1 0 0 0 1",
                                     "--drop-batches", "-o", "refused.hkl"},
                                    dir);
  for (const Run_result* refused : {&components, &asked, &after_twin}) {
    EXPECT_EQ(refused->status, 2);
    EXPECT_NE(refused->err.find("--drop-batches: "), std::string::npos) << refused->err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "refused.hkl"));
}

// The real HKLF 4 files: info counts their batches, twin gives no fraction for them, and the
// tables of SH2185 (23 batches, mmm) and Zucker2 (15 batches, 2/m) merged across the batches
// have the unique count and Rmerge of cctbx's merge_equivalents on the same data.
TEST(HklfForm, RealHklf4Files) {
  struct File {
    const char* name;
    int batches;
    int without_batch;
  };
  const File files[] = {
      {"hklf4_crystals_CCDC677069_batches.hkl", 104, 81},
      {"hklf4_crystals_bruce_shelx4.hkl", 0, 7667},
      {"hklf4_crystals_hibflq_merotwin.hkl", 3, 0},
      {"hklf4_finalcif_DK_Zucker2_batches.hkl", 15, 0},
      {"hklf4_finalcif_SH2185_Cu.hkl", 23, 0},
      {"hklf4_finalcif_twinabs_twin4.hkl", 0, 3952},
      {"hklf4_gsas2_2b_merotwin.hkl", 0, 8435},
      {"hklf4_structurefinder_DK_NTD106c.hkl", 8, 0},
  };
  Temp_dir dir;
  for (const File& file : files) {
    SCOPED_TRACE(file.name);
    const std::filesystem::path path = realdata_file(file.name);
    if (path.empty()) GTEST_SKIP() << "the real data are not there";
    const Run_result info = run({"info", path.string(), "--json"}, dir);
    ASSERT_EQ(info.status, 0) << info.err;
    const Json i = Json::parse(info.out);
    EXPECT_EQ(i.at("form"), "HKLF 4");
    EXPECT_EQ(i.at("batches"), file.batches);
    EXPECT_EQ(i.at("without_batch"), file.without_batch);
    const Run_result twin = run({"twin", path.string()}, dir);
    ASSERT_EQ(twin.status, 0) << twin.err;
    EXPECT_NE(twin.out.find("HKLF 4 data: no overlap groups, so the file holds no twin law"),
              std::string::npos)
        << twin.out;
    EXPECT_EQ(twin.out.find("Twin fractions"), std::string::npos) << twin.out;
    EXPECT_EQ(twin.out.find("Component "), std::string::npos) << twin.out;
  }
  // Merged across the batches, against cctbx's merge_equivalents on the same lines (SH2185's
  // overload kept) with plain means (miller.array without sigmas, anomalous_flag False, P222 and
  // P2).
  const struct {
    const char* name;
    const char* point_group;
    std::vector<std::string> cell;
    int observations;
    int unique;
    double rmerge;
  } merges[] = {
      {"hklf4_finalcif_SH2185_Cu.hkl",
       "mmm",
       {"7.7192", "11.0672", "20.9366", "90", "90", "90"},
       17407,
       2172,
       0.0329371149},
      {"hklf4_finalcif_DK_Zucker2_batches.hkl",
       "2/m",
       {"7.7160", "8.6638", "10.8118", "90", "102.982", "90"},
       119065,
       9642,
       0.0346638413},
  };
  for (const auto& m : merges) {
    SCOPED_TRACE(m.name);
    const Run_result quality = run(with({"quality", realdata_file(m.name).string(), "-p",
                                         m.point_group, "--json", "--keep-overloads", "--cell"},
                                        m.cell),
                                   dir);
    ASSERT_EQ(quality.status, 0) << quality.err;
    const Json document = Json::parse(quality.out);
    const Json& overall = document.at("merged").at("overall");
    EXPECT_EQ(overall.at("observations"), m.observations);
    EXPECT_EQ(overall.at("unique"), m.unique);
    EXPECT_NEAR(overall.at("rmerge").get<double>(), m.rmerge, 1e-8);
  }
}

}  // namespace
