// dravelkorn twin's twinning tests on the real program: synthetic twins of known law and
// fraction written as HKLF 4 files, the options that choose symmetry and cell, and the real
// merohedral twins and untwinned crystals.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "test_support.h"
#include "tools/twinned_data.h"

namespace {

// Runs the program on reflection files and compares its twinning statistics, its laws derived from
// the cell and its fraction estimates with known answers. Synthetic data start from a named
// recipe, are written as text into a temporary directory and go through the binary; real data are
// passed by path. JSON output is parsed and checked field by field, while text, plot and error
// output are searched for fixed phrases. Laws from real HKLF 4 data are compared through the point
// group, because one twin law can be written as several matrices.
nlohmann::json json_of(const Run_result& run) {
  // A fatal ASSERT cannot be used in a function that returns a value. The failure with its stderr
  // is recorded first, because parse throws when the output is not JSON.
  EXPECT_EQ(run.status, 0) << run.err;
  return nlohmann::json::parse(run.out);
}

// The six values go into args as separate arguments, in the order a, b, c, alpha, beta, gamma, so
// the option that takes them must be the last one already there.
std::string cell_text(const Unit_cell& c, std::vector<std::string>& args) {
  for (double v : {c.a, c.b, c.c, c.alpha, c.beta, c.gamma}) args.push_back(std::to_string(v));
  return "";
}

// Whether the law (nine numbers) is one of the document's cell laws up to an operation of
// the point group on either side: the same index pairs (h, Th) up to equivalents, checked on a
// few general reflections through the laws themselves.
bool has_law(const nlohmann::json& laws, const std::vector<int>& law,
             const std::vector<std::vector<int>>& group) {
  // Matrices are stored row by row and act on the index column: 0 1 0 1 0 0 0 0 -1 takes (1, 2, 5)
  // to (2, 1, -5).
  const auto apply = [](const std::vector<int>& m, const std::vector<int>& h) {
    return std::vector<int>{m[0] * h[0] + m[1] * h[1] + m[2] * h[2],
                            m[3] * h[0] + m[4] * h[1] + m[5] * h[2],
                            m[6] * h[0] + m[7] * h[1] + m[8] * h[2]};
  };
  // Friedel opposites count as equivalent, so a group without an inversion centre behaves here
  // like its Laue class.
  const auto equivalent = [&](const std::vector<int>& a, const std::vector<int>& b) {
    for (const auto& g : group) {
      const std::vector<int> x = apply(g, a);
      if (x == b || std::vector<int>{-x[0], -x[1], -x[2]} == b) return true;
    }
    return false;
  };
  for (const auto& entry : laws) {
    std::vector<int> found;
    // The cast cuts off decimals, so the comparison is meant for laws with whole-number elements.
    for (const auto& e : entry["law"]) found.push_back(static_cast<int>(e.get<double>()));
    bool same = true;
    // All three reflections must match, though each may do so through a different g. Under point
    // group 4, the law 0 1 0 1 0 0 0 0 -1 gives (2, 1, -5) for (1, 2, 5), and 1 0 0 0 -1 0 0 0 -1
    // gives (1, -2, -5); a quarter turn about c joins the two, so they are the same law for this
    // reflection.
    for (const std::vector<int>& h : {std::vector<int>{1, 2, 5}, {3, -1, 4}, {2, 7, -3}}) {
      // T h must be equivalent to T' g h for some g: try every g.
      bool any = false;
      for (const auto& g : group) any = any || equivalent(apply(law, h), apply(found, apply(g, h)));
      same = same && any;
    }
    if (same) return true;
  }
  return false;
}

TEST(TwinTestsVerb, SyntheticTwinsAsHklf4) {
  struct Case {
    const char* recipe;
    const char* point_group;
    const char* verdict;
    std::size_t laws;
  };
  // The last column is the exact number of laws expected from the cell and the point group; the
  // untwinned recipe must give an empty list.
  const Case cases[] = {{"tetragonal", "4", "twinned", 1},
                        {"monoclinic", "2", "twinned", 1},
                        {"untwinned", "222", "untwinned", 0},
                        {"centric-twin", "4/m", "twinned", 1}};
  Temp_dir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recipe);
    Twinned_data_recipe recipe;
    ASSERT_TRUE(named_recipe(c.recipe, recipe));
    dir.write("data.hkl", hklf4_text(make_twinned_data(recipe)));
    std::vector<std::string> args{"twin", "data.hkl", "-p", c.point_group, "--json", "--cell"};
    // The cell numbers must directly follow --cell, which is why that option closes the list
    // above.
    cell_text(recipe.cell, args);
    const nlohmann::json doc = json_of(run_binary(args, "", dir.path()));
    EXPECT_EQ(doc["form"], "HKLF 4");
    const auto& tests = doc["intensity_tests"];
    EXPECT_EQ(tests["verdict"], c.verdict) << tests["verdict_text"];
    for (const char* k : {"acentric", "centric"}) {
      for (const char* f : {"mean_abs_l", "mean_l2", "pairs", "second_moment",
                            "mean_abs_e2_minus_1", "reflections"}) {
        // Only the presence of the key is tested: a figure that is null still passes.
        EXPECT_TRUE(tests[k].contains(f)) << k << ' ' << f;
      }
    }
    // Fatal, because the loop below reads element 0, and indexing a const JSON array out of range
    // is undefined. That loop runs once per domain of the recipe, so a recipe without domains
    // never reads it.
    ASSERT_EQ(doc["cell_laws"].size(), c.laws);
    for (const Twin_domain& d : recipe.domains) {
      const auto& law = doc["cell_laws"][0];
      EXPECT_EQ(law["law"].size(), 9u);
      // The estimate comes from intensities and is not exact: a recipe fraction of 0.20 would pass
      // from 0.17 to 0.23.
      EXPECT_NEAR(law["h_test_alpha"].get<double>(), d.fraction, 0.03);
      EXPECT_GT(law["pairs"].get<int>(), 100);
      EXPECT_EQ(law["type"],
                c.recipe == std::string("monoclinic") ? "pseudo-merohedral" : "merohedral");
    }
  }
}

TEST(TwinTestsVerb, SymmetryCellAndPlotOptions) {
  Temp_dir dir;
  Twinned_data_recipe recipe;
  ASSERT_TRUE(named_recipe("tetragonal", recipe));
  dir.write("data.hkl", hklf4_text(make_twinned_data(recipe)));
  // The first number on a CELL line is the wavelength; the cell is the six that follow.
  dir.write("cell.ins", "TITL x\nCELL 0.71073 8 8 14 90 90 90\n");
  // The space group alone gives the point group; the text says where centric reflections
  // were decided.
  const Run_result text = run_binary(
      {"twin", "data.hkl", "--space-group", "P4", "--ins", "cell.ins", "--plot", "l.svg"}, "",
      dir.path());
  ASSERT_EQ(text.status, 0) << text.err;
  for (const char* line : {"point group 4\n",
                           "Centric reflections and epsilon from the space "
                           "group P 4\n",
                           "Verdict: twinning likely: <|L|> ", "2 [1 0 0]", "merohedral"}) {
    EXPECT_NE(text.out.find(line), std::string::npos) << line << '\n' << text.out;
  }
  const std::string svg = read_file(dir.path() / "l.svg");
  // rfind with start 0 can match only at the very beginning, so this means that the file starts
  // with the tag.
  EXPECT_EQ(svg.rfind("<svg", 0), 0u);
  EXPECT_NE(svg.find("acentric observed"), std::string::npos);

  // Without a cell: the L-test alone, the moments and laws null with their reasons.
  const nlohmann::json bare =
      json_of(run_binary({"twin", "data.hkl", "-p", "4", "--json"}, "", dir.path()));
  EXPECT_TRUE(bare["cell_laws"].is_null());
  // A figure that is null has its reason under the same name in "undefined".
  EXPECT_NE(bare["undefined"]["cell_laws"].get<std::string>().find("no cell"), std::string::npos);
  EXPECT_TRUE(bare["intensity_tests"]["acentric"]["second_moment"].is_null());
  EXPECT_GT(bare["intensity_tests"]["acentric"]["mean_abs_l"].get<double>(), 0.0);
  // With no space group given, the source named for the centric reflections must be the -p option.
  EXPECT_NE(bare["intensity_tests"]["centric_from"].get<std::string>().find("-p"),
            std::string::npos);

  // Each row is appended to "twin data.hkl" and must end with status 1 and the phrase on standard
  // error.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } errors[] = {
      {{"--space-group", "Q99"}, "unknown space group"},
      {{"-p", "mmm", "--space-group", "P4"}, "not of the same Laue class"},
      {{"--max-obliquity", "0"}, "--max-obliquity"},
      {{"--cell", "8", "8", "14", "90", "90", "190"}, "--cell"},
      {{"--cell", "8", "8", "14", "90", "90", "90", "--ins", "cell.ins"}, "excludes"},
  };
  for (const auto& e : errors) {
    SCOPED_TRACE(e.message);
    std::vector<std::string> args{"twin", "data.hkl"};
    args.insert(args.end(), e.args.begin(), e.args.end());
    const Run_result run = run_binary(args, "", dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(e.message), std::string::npos) << run.err;
  }
}

// Too little data: no figure is made up, and the verdict says why it cannot tell.
TEST(TwinTestsVerb, TooFewReflectionsDecideNothing) {
  Temp_dir dir;
  // HKLF 4 has fixed columns, four characters for each index and eight for intensity and sigma, so
  // the spaces matter. The 0 0 0 line ends the data, which leaves two reflections.
  dir.write("few.hkl",
            "   1   2   3  100.00    1.00\n   2   2   3   80.00    1.00\n"
            "   0   0   0    0.00    0.00\n");
  const nlohmann::json doc = json_of(run_binary(
      {"twin", "few.hkl", "-p", "4", "--json", "--cell", "8", "8", "14", "90", "90", "90"}, "",
      dir.path()));
  const auto& tests = doc["intensity_tests"];
  EXPECT_EQ(tests["verdict"], "undecided");
  EXPECT_NE(tests["verdict_text"].get<std::string>().find("cannot tell"), std::string::npos);
  EXPECT_TRUE(tests["acentric"]["second_moment"].is_null());
  EXPECT_NE(tests["acentric"]["undefined"]["second_moment"].get<std::string>().find("fewer"),
            std::string::npos);
  // The law follows from the cell and the point group alone, so it is still listed; only its
  // fraction lacks data.
  ASSERT_EQ(doc["cell_laws"].size(), 1u);
  EXPECT_TRUE(doc["cell_laws"][0]["h_test_alpha"].is_null());
  EXPECT_TRUE(doc["cell_laws"][0]["undefined"].contains("h_test_alpha"));
}

TEST(TwinTestsVerbOnRealData, KnownTwinsAndUntwinnedCrystals) {
  // The identity and the two threefold rotations about c, row by row; has_law needs the full
  // group, identity included.
  const std::vector<std::vector<int>> p3{
      {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, -1, 0, 1, -1, 0, 0, 0, 1}, {-1, 1, 0, -1, 0, 0, 0, 0, 1}};
  const std::vector<std::vector<int>> p4{{1, 0, 0, 0, 1, 0, 0, 0, 1},
                                         {-1, 0, 0, 0, -1, 0, 0, 0, 1},
                                         {0, -1, 0, 1, 0, 0, 0, 0, 1},
                                         {0, 1, 0, -1, 0, 0, 0, 0, 1}};
  // Takes (h, k, l) to (k, h, -l). The program may report another matrix of the same law, hence
  // the comparison through the group.
  const std::vector<int> published{0, 1, 0, 1, 0, 0, 0, 0, -1};
  const struct {
    const char* file;
    std::vector<std::string> symmetry_and_cell;
    const char* verdict;
    const std::vector<std::vector<int>>* group;  // nullptr: no law from the cell
    double fraction;                             // the H-test estimate expected
  } cases[] = {
      {"hklf4_gsas2_2b_merotwin.hkl",
       {"--space-group", "P32", "--cell", "12.7506", "12.7506", "27.6245", "90", "90", "120"},
       "twinned",
       &p3,
       0.4966},
      {"hklf4_crystals_hibflq_merotwin.hkl",
       {"--space-group", "I41/a", "--cell", "6.4118", "6.4118", "27.5508", "90", "90", "90"},
       "twinned",
       &p4,
       0.42},
      {"hklf4_finalcif_DK_Zucker2_batches.hkl",
       {"--space-group", "P21", "--cell", "7.7160", "8.6638", "10.8118", "90", "102.982", "90"},
       "untwinned",
       nullptr,
       0.0},
      {"hklf4_finalcif_SH2185_Cu.hkl",
       {"--space-group", "P212121", "--cell", "7.7192", "11.0672", "20.9366", "90", "90", "90"},
       "untwinned",
       nullptr,
       0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto path = realdata_file(c.file);
    // The skip leaves the whole test, so the cases after a missing file are not run either.
    if (path.empty()) GTEST_SKIP() << "real data folder missing";
    Temp_dir dir;
    std::vector<std::string> args{"twin", path.string(), "--json"};
    args.insert(args.end(), c.symmetry_and_cell.begin(), c.symmetry_and_cell.end());
    const nlohmann::json doc = json_of(run_binary(args, "", dir.path()));
    EXPECT_EQ(doc["intensity_tests"]["verdict"], c.verdict)
        << doc["intensity_tests"]["verdict_text"];
    if (c.group == nullptr) {
      // empty() is true for an empty array and also for null.
      EXPECT_TRUE(doc["cell_laws"].empty());
      continue;
    }
    // Fatal and checked first: without a match the loop below would skip every law and pass
    // without testing anything.
    ASSERT_TRUE(has_law(doc["cell_laws"], published, *c.group)) << doc["cell_laws"];
    for (const auto& law : doc["cell_laws"]) {
      // A trigonal crystal on a hexagonal cell can have several twin laws. Wrapping one law in an
      // array lets has_law pick out the published one; the others are not compared with the
      // fraction.
      if (!has_law(nlohmann::json::array({law}), published, *c.group)) continue;
      EXPECT_EQ(law["type"], "merohedral");
      EXPECT_NEAR(law["h_test_alpha"].get<double>(), c.fraction, 0.03);
    }
  }
}

// The merohedral HKLF 5 files made from real HKLF 4 data: every line in an overlap group, so the
// fraction comes from the pairs of groups at h and T h, and must match the HKLF 4 figure.
TEST(TwinTestsVerbOnRealData, MerohedralHklf5FractionsMatchTheirHklf4Figure) {
  const struct {
    const char* hklf5;
    const char* hklf4;
    std::vector<std::string> symmetry_and_cell;
    double low, high;  // the range the published refinement and the HKLF 4 figure give
  } cases[] = {
      {"hklf5_derived_gsas2_2b_merotwin.hkl",
       "hklf4_gsas2_2b_merotwin.hkl",
       {"--space-group", "P32", "--cell", "12.7506", "12.7506", "27.6245", "90", "90", "120"},
       0.45,
       0.52},
      {"hklf5_derived_crystals_hibflq_merotwin.hkl",
       "hklf4_crystals_hibflq_merotwin.hkl",
       {"--space-group", "I41/a", "--cell", "6.4118", "6.4118", "27.5508", "90", "90", "90"},
       0.37,
       0.42},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hklf5);
    const auto hklf5 = realdata_file(c.hklf5), hklf4 = realdata_file(c.hklf4);
    if (hklf5.empty() || hklf4.empty()) GTEST_SKIP() << "real data folder missing";
    Temp_dir dir;
    // Both files get the same space group and cell, so the two runs differ only in the data.
    const auto run = [&](const std::filesystem::path& path) {
      std::vector<std::string> args{"twin", path.string(), "--json"};
      args.insert(args.end(), c.symmetry_and_cell.begin(), c.symmetry_and_cell.end());
      return json_of(run_binary(args, "", dir.path()));
    };
    const nlohmann::json five = run(hklf5), four = run(hklf4);
    ASSERT_EQ(five["file_law_fractions"].size(), 1u) << five["file_law_fractions"];
    const auto& file_law = five["file_law_fractions"][0];
    // Here the matrix must agree element by element, not just up to the point group. JSON numbers
    // compare by value, so 1 equals 1.0.
    EXPECT_EQ(file_law["law"], nlohmann::json::parse("[0,1,0,1,0,0,0,0,-1]"));
    const double alpha = file_law["h_test_alpha"].get<double>();
    EXPECT_GE(alpha, c.low);
    EXPECT_LE(alpha, c.high);
    // The largest estimate among the cell laws stands for the twin's law. With no laws it stays 0,
    // and an alpha within the range above then fails the comparison.
    double best = 0.0;
    for (const auto& law : four["cell_laws"])
      best = std::max(best, law["h_test_alpha"].get<double>());
    EXPECT_NEAR(alpha, best, 0.05);
    // The groups are the twinned intensities: their statistics see the twin.
    EXPECT_EQ(five["intensity_tests"]["verdict"], "twinned");
    EXPECT_EQ(five["intensity_tests"]["overlap_groups"], true);
  }
}

}  // namespace

namespace {

// The README shows the tests on the generated tetragonal twin and their whole output.
TEST(TwinTestsVerb, ReadmeOutputIsWhatTheProgramWrites) {
  const std::vector<std::string> readme =
      split_lines(read_file(std::filesystem::path(DRAVELKORN_SOURCE_DIR) / "README.md"));
  // Returns the lines of the fenced block that follows an HTML comment marker, or nothing if the
  // marker is missing or is the last line.
  const auto block_after = [&](const std::string& marker) {
    std::vector<std::string> block;
    auto line = std::find(readme.begin(), readme.end(), "<!-- " + marker + " -->");
    // The increment moves from the marker to the opening fence, and the one that starts the loop
    // below moves past it. With the marker at index 10 the block starts at index 12. The fence
    // line itself is not checked, so it must directly follow the marker.
    if (line == readme.end() || ++line == readme.end()) return block;
    for (++line; line != readme.end() && line->rfind("```", 0) != 0; ++line) block.push_back(*line);
    return block;
  };
  const std::vector<std::string> command = block_after("twin tests: command");
  ASSERT_EQ(command.size(), 1u);
  // The arguments below are typed by hand, so this line ties them to the README; a change to the
  // command has to be made in both places.
  ASSERT_EQ(command[0], "dravelkorn twin tetragonal.hkl -p 4 --cell 8 8 14 90 90 90");
  Temp_dir dir;
  Twinned_data_recipe recipe;
  ASSERT_TRUE(named_recipe("tetragonal", recipe));
  dir.write("tetragonal.hkl", hklf4_text(make_twinned_data(recipe)));
  const Run_result run =
      run_binary({"twin", "tetragonal.hkl", "-p", "4", "--cell", "8", "8", "14", "90", "90", "90"},
                 "", dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  // The whole output is compared, so the generated data must be the same on every run, and any
  // change in wording or figures needs the README block updated.
  EXPECT_EQ(split_lines(run.out), block_after("twin tests: output"));
}

}  // namespace
