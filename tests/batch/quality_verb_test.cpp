// dravelkorn quality: the table and the JSON document on the example, Rmerge as the detailed
// statistics give it, the plot file, and the usage and file errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <numbers>
#include <sstream>

#include "hklf5/hklf5_reader.h"
#include "list/sort.h"
#include "stats/statistics.h"
#include "stats_fixtures.h"
#include "test_support.h"

namespace {

const std::filesystem::path examples = std::filesystem::path(DRAVELKORN_SOURCE_DIR) / "examples";
const std::string example = (examples / "twin_2fold.hkl").string();
const std::string example_ins = (examples / "twin_2fold.ins").string();

Run_result quality(std::vector<std::string> arguments, const Temp_dir& dir) {
  arguments.insert(arguments.begin(), "quality");
  return run_binary(arguments, "", dir.path());
}

// The detailed statistics of a file under a point group, as the menu's C and T give them after
// start-up (the order of equal sort keys, and so the order of the float sums, depends on it).
Detailed_statistics statistics_of(const std::string& file, int32_t point_group) {
  Read_result read = read_hklf5_file(file);
  EXPECT_TRUE(read.ok()) << read.error;
  Reflection_list* head = read.release();
  sort_reflections(head);  // at start-up
  reduce_list(head, point_group);
  sort_reflections(head);
  Detailed_statistics statistics = compute_detailed_statistics(head);
  free_list(head);
  return statistics;
}

TEST(QualityVerb, JsonOnTheExampleHoldsTheDetailedStatisticsRmerge) {
  Temp_dir dir;
  // The cell given as such: the .ins file's LATT and SYMM would give P21/c, whose absences
  // the detailed statistics do not set aside.
  const Run_result run = quality(
      {example, "-p", "2/m", "--cell", "7.21", "5.63", "7.25", "90", "90.8", "90", "--json"}, dir);
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json document = nlohmann::json::parse(run.out);
  EXPECT_EQ(document["format"], 1);
  EXPECT_EQ(document["command"], "quality");
  EXPECT_EQ(document["point_group"]["number"], 5);
  EXPECT_EQ(document["point_group"]["symbol"], "2/m");
  EXPECT_EQ(document["cell"]["beta"], 90.8);
  EXPECT_EQ(document["half_set_seed"], 20261216);
  EXPECT_EQ(document["shells"].size(), 10u);
  const Detailed_statistics t = statistics_of(example, 5);
  ASSERT_EQ(document["components"].size(), t.components.size());
  for (std::size_t i = 0; i < t.components.size(); ++i) {
    const nlohmann::json& line = document["components"][i];
    EXPECT_EQ(line["label"], t.components[i].label);
    EXPECT_EQ(line["shells"].size(), 10u);
    EXPECT_EQ(line["overall"]["observations"], t.components[i].non_overlapping_count);
    EXPECT_EQ(static_cast<float>(line["overall"]["rmerge"].get<double>()),
              t.components[i].current_group.rmerge);
    EXPECT_EQ(static_cast<float>(line["overall"]["mean_intensity"].get<double>()),
              t.components[i].mean_intensity);
  }
  EXPECT_EQ(static_cast<float>(document["overlap_groups"]["overall"]["rmerge"].get<double>()),
            t.overlapping.point_group_1.rmerge);
  EXPECT_EQ(static_cast<float>(document["all_components"]["overall"]["rmerge"].get<double>()),
            t.non_overlapping.current_group.rmerge);
  // An undefined figure is null with the reason beside it.
  bool found_undefined = false;
  for (const nlohmann::json& shell : document["components"][2]["shells"]) {
    if (!shell["cc_half"].is_null()) continue;
    found_undefined = true;
    EXPECT_TRUE(shell["undefined"]["cc_half"].is_string());
  }
  EXPECT_TRUE(found_undefined);
}

TEST(QualityVerb, TableCellOptionCutOffAndPlot) {
  Temp_dir dir;
  const Run_result run =
      quality({example, "-p", "5", "--cell", "7.21", "5.63", "7.25", "90", "90.8", "90", "--shells",
               "4", "--dmin", "1.5", "--plot", "plot.svg"},
              dir);
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* part :
       {"Point group: 2/m\n", "(--cell)\n", " in 4 shells of about equal numbers of unique",
        "Cut-off: d >= 1.500 A; ", "Twin component 1 (single reflections)\n",
        "Twin component 3 (single reflections)\n", "All components (sums of the components",
        "Overlap groups (identical groups compared)\n",
        "   d max   d min    Nobs  Nuniq  Mult  Compl%     Mean I  <I>/<sig> obs  I/sig merged"
        "  <I>/<sig> CIF  Rmerge"
        "   Rmeas    Rpim   CC1/2  Pairs\n",
        "Space group: not given; completeness counts a primitive lattice without absences\n",
        "Wavelength: not given", "Resolution shells\n   d max   d min  sin(th)/lambda  Possible\n",
        "   overall      "}) {
    EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
  }
  const std::string svg = read_file(dir.path() / "plot.svg");
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find(">component 3<"), std::string::npos);
}

// A space group: its point group stands for -p, its absences are set aside and counted, the
// wavelength of the CELL line gives theta, and completeness is anomalous where the point group
// has no inversion.
TEST(QualityVerb, SpaceGroupWavelengthAndCompleteness) {
  Temp_dir dir;
  const Run_result run =
      quality({example, "--space-group", "Pc", "--ins", example_ins, "--json"}, dir);
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json document = nlohmann::json::parse(run.out);
  EXPECT_EQ(document["point_group"]["symbol"], "m");
  EXPECT_EQ(document["space_group"]["symbol"], "P 1 c 1");
  EXPECT_EQ(document["wavelength"]["angstrom"], 0.71073);
  EXPECT_TRUE(document["anomalous"]);
  const nlohmann::json& shell = document["shells"][0];
  EXPECT_NEAR(std::sin(shell["theta_min"].get<double>() * std::numbers::pi / 180.0) / 0.71073,
              shell["sin_theta_over_lambda_min"].get<double>(), 1e-12);
  EXPECT_NEAR(shell["sin_theta_over_lambda_min"].get<double>(), 0.5 / shell["d_max"].get<double>(),
              1e-12);
  // h 0 l with l odd are absent; the example has some of them in each component.
  int32_t absent = 0;
  for (const nlohmann::json& line : document["components"]) {
    absent += line["absences"]["observations"].get<int32_t>();
    const nlohmann::json& overall = line["overall"];
    EXPECT_LE(overall["completeness"].get<double>(), overall["laue_completeness"].get<double>());
    EXPECT_EQ(overall["completeness"].get<double>(),
              overall["completeness_observed"].get<double>() /
                  overall["completeness_possible"].get<double>());
  }
  EXPECT_GT(absent, 0);
  EXPECT_EQ(document["all_components"]["absences"]["observations"], absent);
  EXPECT_TRUE(document["overlap_groups"]["overall"]["completeness"].is_null());

  // -p beside the space group: one of the same Laue class that is neither its point group nor
  // its Laue class is taken, with a warning.
  const Run_result other =
      quality({example, "--space-group", "P21", "-p", "m", "--ins", example_ins}, dir);
  ASSERT_EQ(other.status, 0) << other.err;
  EXPECT_NE(other.err.find("m is neither the point group of P 1 21 1 (2) nor its Laue class"),
            std::string::npos)
      << other.err;
  EXPECT_NE(other.out.find("Point group: m\n"), std::string::npos);
}

// The CIF file: it parses with a CIF 1.1 parser (gemmi's, through Debian's python3-gemmi),
// holds every item listed in the README, and its Rint is the overall Rmerge of the table.
bool have_python_gemmi() {
  return std::system("/usr/bin/python3 -c 'import gemmi' >/dev/null 2>&1") == 0;
}

// The blocks of a CIF file as gemmi reads them: for each, its name and every item's value as
// text (loops as lists of columns).
nlohmann::json read_cif_with_gemmi(const std::filesystem::path& file, const Temp_dir& dir) {
  const std::filesystem::path script = dir.write("read_cif.py", R"(import gemmi, json, sys
doc = gemmi.cif.read(sys.argv[1])
blocks = []
for block in doc:
    items = {}
    for item in block:
        if item.pair is not None:
            items[item.pair[0]] = item.pair[1]
        elif item.loop is not None:
            for i, tag in enumerate(item.loop.tags):
                items[tag] = [item.loop.val(r, i) for r in range(item.loop.length())]
    blocks.append({"name": block.name, "items": items})
print(json.dumps(blocks))
)");
  const std::filesystem::path out = dir.path() / "cif.json";
  const std::string command =
      "/usr/bin/python3 '" + script.string() + "' '" + file.string() + "' > '" + out.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return nlohmann::json::parse(read_file(out));
}

const char* const cif_items[] = {"_diffrn_reflns_number",
                                 "_diffrn_reflns_av_R_equivalents",
                                 "_diffrn_reflns_av_unetI/netI",
                                 "_diffrn_reflns_limit_h_min",
                                 "_diffrn_reflns_limit_h_max",
                                 "_diffrn_reflns_limit_k_min",
                                 "_diffrn_reflns_limit_k_max",
                                 "_diffrn_reflns_limit_l_min",
                                 "_diffrn_reflns_limit_l_max",
                                 "_diffrn_measured_fraction_theta_max",
                                 "_diffrn_measured_fraction_theta_full",
                                 "_diffrn_reflns_Laue_measured_fraction_max",
                                 "_diffrn_reflns_Laue_measured_fraction_full",
                                 "_diffrn_reflns_point_group_measured_fraction_max",
                                 "_diffrn_reflns_point_group_measured_fraction_full",
                                 "_reflns_number_total",
                                 "_reflns_number_gt",
                                 "_reflns_threshold_expression",
                                 "_reflns_shell_d_res_high",
                                 "_reflns_shell_d_res_low",
                                 "_reflns_shell_number_measured_all",
                                 "_reflns_shell_number_unique_all",
                                 "_reflns_shell_percent_possible_all",
                                 "_reflns_shell_Rmerge_I_all",
                                 "_reflns_shell_meanI_over_sigI_all"};
const char* const theta_items[] = {"_diffrn_reflns_theta_min", "_diffrn_reflns_theta_max",
                                   "_diffrn_reflns_theta_full"};

std::string four_decimals(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", value);
  return text;
}

// HKLF 4 data with --twin-law: two individuals, the identity and the law as given (row by
// row), no fraction refined, and the details say the law came from the user.
TEST(QualityVerb, CifTwinItemsOfHklf4DataFromTheGivenLaw) {
  if (!have_python_gemmi()) GTEST_SKIP() << "python3-gemmi not installed";
  Temp_dir dir;
  std::string text;
  for (int h = 1; h <= 6; ++h) {
    for (int k = 0; k <= 4; ++k) {
      char line[64];
      std::snprintf(line, sizeof line, "%4d%4d%4d%8.2f%8.2f\n", h, k, 1, 100.0 * h + k, 5.0);
      text += line;
      text += line;
    }
  }
  dir.write("four.hkl", text);
  const Run_result run =
      quality({"four.hkl", "-p", "2/m", "--hklf", "4", "--cell", "7", "8", "9", "90", "95", "90",
               "--cif", "out.cif", "--twin-law", "-1 0 0, 0 -1 0, 0.5 0 1"},
              dir);
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json blocks = read_cif_with_gemmi(dir.path() / "out.cif", dir);
  ASSERT_FALSE(blocks.empty());
  const nlohmann::json& items = blocks[0]["items"];
  ASSERT_TRUE(items.contains("_twin_individual_id")) << read_file(dir.path() / "out.cif");
  EXPECT_EQ(items["_twin_individual_id"], nlohmann::json({"1", "2"}));
  EXPECT_EQ(items["_twin_individual_mass_fraction_refined"], nlohmann::json({"?", "?"}));
  EXPECT_NE(items["_twin_special_details"].get<std::string>().find("--twin-law"),
            std::string::npos);
  const char* const elements[] = {"11", "12", "13", "21", "22", "23", "31", "32", "33"};
  const double law[] = {-1, 0, 0, 0, -1, 0, 0.5, 0, 1};
  for (std::size_t e = 0; e < 9; ++e) {
    const nlohmann::json& column =
        items[std::string("_twin_individual_twin_matrix_") + elements[e]];
    EXPECT_EQ(std::stod(column[0].get<std::string>()), e % 4 == 0 ? 1.0 : 0.0) << e;
    EXPECT_EQ(std::stod(column[1].get<std::string>()), law[e]) << elements[e];
  }
}

// HKLF 4 data with --twin-law cell: the individuals of the cell's laws, the reference with the
// identity and one per law, the published law of each merohedral twin among them (up to a
// rotation of the Laue class: any law of its coset describes the same twin), the fractions
// unknown and the details naming how the laws were found. A cell without laws writes no
// twinning items, with a warning.
TEST(QualityVerb, CifTwinItemsOfHklf4DataFromTheCellLaws) {
  if (!have_python_gemmi()) GTEST_SKIP() << "python3-gemmi not installed";
  using Matrix = std::array<int, 9>;
  const auto product = [](const Matrix& a, const Matrix& b) {
    Matrix c{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) c[3 * i + j] += a[3 * i + k] * b[3 * k + j];
    return c;
  };
  const Matrix identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
  const Matrix swap_ab{0, 1, 0, 1, 0, 0, 0, 0, -1};  // the law both sources give
  const struct {
    const char* file;
    const char* space_group;
    std::vector<std::string> cell;
    std::size_t individuals;       // 0: no law, no twinning items
    std::vector<Matrix> laue;      // the Laue class's rotations on indices
    const char* merohedral_about;  // in the details
  } cases[] = {
      {"hklf4_crystals_hibflq_merotwin.hkl",
       "I41/a",
       {"6.4118", "6.4118", "27.5508", "90", "90", "90"},
       2,
       {identity,
        {0, -1, 0, 1, 0, 0, 0, 0, 1},
        {-1, 0, 0, 0, -1, 0, 0, 0, 1},
        {0, 1, 0, -1, 0, 0, 0, 0, 1}},
       "Individual 2: merohedral, 2-fold rotation"},
      {"hklf4_gsas2_2b_merotwin.hkl",
       "P32",
       {"12.7506", "12.7506", "27.6245", "90", "90", "120"},
       4,
       {identity, {0, 1, 0, -1, -1, 0, 0, 0, 1}, {-1, -1, 0, 1, 0, 0, 0, 0, 1}},
       "Individual 4: merohedral, 2-fold rotation"},
      {"hklf4_finalcif_SH2185_Cu.hkl",
       "P212121",
       {"7.7192", "11.0672", "20.9366", "90", "90", "90"},
       0,
       {},
       ""},
  };
  Temp_dir dir;
  const char* const elements[] = {"11", "12", "13", "21", "22", "23", "31", "32", "33"};
  for (const auto& c : cases) {
    const auto file = realdata_file(c.file);
    if (file.empty()) GTEST_SKIP() << "real data not found";
    std::vector<std::string> arguments{file.string(), "--space-group", c.space_group, "--cell"};
    arguments.insert(arguments.end(), c.cell.begin(), c.cell.end());
    arguments.insert(arguments.end(), {"--cif", "cell.cif", "--twin-law", "cell"});
    const Run_result run = quality(arguments, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json blocks = read_cif_with_gemmi(dir.path() / "cell.cif", dir);
    ASSERT_EQ(blocks.size(), 1u);
    const nlohmann::json& items = blocks[0]["items"];
    if (c.individuals == 0) {
      EXPECT_FALSE(items.contains("_twin_individual_id")) << c.file;
      EXPECT_NE(run.err.find("--twin-law cell: the cell has no twin law within 3.0 degrees "
                             "obliquity for point group 222; no twinning items written"),
                std::string::npos)
          << run.err;
      continue;
    }
    ASSERT_TRUE(items.contains("_twin_individual_id")) << c.file;
    ASSERT_EQ(items["_twin_individual_id"].size(), c.individuals) << c.file;
    const std::string details = items["_twin_special_details"].get<std::string>();
    EXPECT_NE(details.find("twin laws of the unit cell"), std::string::npos) << details;
    std::string flat = details;
    std::replace(flat.begin(), flat.end(), '\n', ' ');
    EXPECT_NE(flat.find(c.merohedral_about), std::string::npos) << flat;
    std::vector<Matrix> matrices(c.individuals);
    for (std::size_t e = 0; e < 9; ++e) {
      const nlohmann::json& column =
          items[std::string("_twin_individual_twin_matrix_") + elements[e]];
      for (std::size_t i = 0; i < c.individuals; ++i) {
        EXPECT_EQ(items["_twin_individual_mass_fraction_refined"][i], "?");
        matrices[i][e] = static_cast<int>(std::lround(std::stod(column[i].get<std::string>())));
      }
    }
    EXPECT_EQ(matrices[0], identity);
    bool published_found = false;
    for (std::size_t i = 1; i < c.individuals; ++i) {
      for (const Matrix& g : c.laue) published_found |= product(g, swap_ab) == matrices[i];
    }
    EXPECT_TRUE(published_found) << c.file;
  }
}

// --twin-law where it cannot be used: HKLF 5 data (their laws are the file's) and a run without
// --cif are warnings, the law not used; a law that is not nine numbers is a usage error before
// the file is read.
TEST(QualityVerb, TwinLawWhereItIsNotUsed) {
  const auto bruce = realdata_file("hklf5_crystals_bruce_shelx5.hkl");
  if (bruce.empty()) GTEST_SKIP() << "real data not found";
  Temp_dir dir;
  const std::vector<std::string> cell{"--cell",   "7.28550",  "12.39540", "16.47080",
                                      "98.32998", "90.80698", "99.24500"};
  const struct {
    std::vector<std::string> options;
    int status;
    const char* warning;
  } cases[] = {
      {{"--cif", "b.cif", "--twin-law", "cell"},
       0,
       "--twin-law: the twinning items of HKLF 5 data come from the file's components and the "
       "laws fitted to its overlap groups; --twin-law is not used"},
      {{"--twin-law", "1 0 0 0 1 0 0 0 1"},
       0,
       "--twin-law: only the CIF's twinning items use the law, and no --cif is given; "
       "--twin-law is not used"},
      {{"--cif", "b.cif", "--twin-law", "1 2 3"},
       1,
       "--twin-law: '1 2 3' is not a matrix of nine numbers"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments{bruce.string(), "-p", "-1"};
    arguments.insert(arguments.end(), cell.begin(), cell.end());
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const Run_result run = quality(arguments, dir);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.warning), std::string::npos) << run.err;
  }
  // The HKLF 5 file's own law is written all the same.
  const std::string cif = read_file(dir.path() / "b.cif");
  EXPECT_NE(cif.find("Twin individuals are the components of the HKLF 5 file"), std::string::npos)
      << cif;
  // The law is read before the file: a missing file with a bad law is a usage error.
  const Run_result missing = quality(
      {"missing.hkl", "-p", "-1", "--cell", "7", "8", "9", "90", "90", "90", "--twin-law", "x"},
      dir);
  EXPECT_EQ(missing.status, 1) << missing.err;
}

// The example (HKLF 5: a block per component and one for the overlap groups, no wavelength
// given) and a real HKLF 5 file (component 1 and the overlap groups, with the wavelength): each
// parses, holds every item, and gives as Rint the overall Rmerge of its table.
TEST(QualityVerb, CifParsesWithEveryItemAndRintIsTheOverallRmerge) {
  if (!have_python_gemmi()) GTEST_SKIP() << "python3-gemmi not installed";
  Temp_dir dir;
  const auto bruce = realdata_file("hklf5_crystals_bruce_shelx5.hkl");
  struct Case {
    std::vector<std::string> arguments;
    std::size_t blocks;
    bool theta;
  };
  // The twin data set first, then each component and the overlap groups.
  std::vector<Case> cases = {
      {{example, "-p", "2/m", "--cell", "7.21", "5.63", "7.25", "90", "90.8", "90"}, 5, false}};
  if (!bruce.empty()) {
    // Component 2 has no single reflection: no block of its own.
    cases.push_back({{bruce.string(), "--space-group", "P-1", "--cell", "7.28550", "12.39540",
                      "16.47080", "98.32998", "90.80698", "99.24500", "--wavelength", "0.71073"},
                     3,
                     true});
  }
  int defined_rint = 0;
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--cif", "out.cif", "--json"});
    const Run_result run = quality(arguments, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json document = nlohmann::json::parse(run.out);
    const std::string cif = read_file(dir.path() / "out.cif");
    EXPECT_EQ(cif.rfind("#\\#CIF_1.1\n", 0), 0u);
    EXPECT_EQ(cif.find("theta items are left out") == std::string::npos, c.theta);
    const nlohmann::json blocks = read_cif_with_gemmi(dir.path() / "out.cif", dir);
    ASSERT_EQ(blocks.size(), c.blocks) << cif;
    std::vector<nlohmann::json> lines{document["twin_data_set"]};
    for (const nlohmann::json& line : document["components"]) {
      if (line["overall"]["observations"] > 0) lines.push_back(line);
    }
    lines.push_back(document["overlap_groups"]);
    ASSERT_EQ(lines.size(), c.blocks);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      const nlohmann::json& items = blocks[b]["items"];
      for (const char* name : cif_items) EXPECT_TRUE(items.contains(name)) << name;
      for (const char* name : theta_items) EXPECT_EQ(items.contains(name), c.theta) << name;
      const nlohmann::json& overall = lines[b]["overall"];
      // Rint as the table prints Rmerge; unknown where the table has none (a merged file).
      EXPECT_EQ(items["_diffrn_reflns_av_R_equivalents"],
                overall["rmerge"].is_null() ? "?" : four_decimals(overall["rmerge"].get<double>()))
          << blocks[b]["name"];
      if (!overall["rmerge"].is_null()) ++defined_rint;
      EXPECT_EQ(items["_reflns_number_total"], std::to_string(overall["unique"].get<int>()));
      EXPECT_EQ(items["_reflns_shell_d_res_high"].size(), document["shells"].size());
      EXPECT_EQ(items["_reflns_threshold_expression"], "'I > 2\\s(I)'");
    }
    EXPECT_NE(cif.find("\n# The twin data set as refined: component 1's reflections"),
              std::string::npos);
    EXPECT_NE(cif.find("\n# Supplementary: twin component 1: its single reflections\n"),
              std::string::npos);
    if (c.theta) {
      // The twin data set as the refinement of these data counts it: 3408 single reflections
      // of component 1 and 4261 overlap groups, theta 1.683 to 29.012, measured fraction 0.995
      // (component 1's singles alone: 3408 lines, fraction 0.44).
      // The journals' full resolution: sin(theta)/lambda = 0.6, theta = 25.24 degrees at
      // 0.71073 angstrom (the data reach 0.73 angstrom). -1 holds the inversion: Laue and
      // point-group fractions are one, and there are no Friedel pairs; the table's
      // completeness is over the data's own d range, the CIF's from d infinite (close, not
      // equal).
      const nlohmann::json& items = blocks[0]["items"];
      EXPECT_EQ(items["_diffrn_reflns_number"], "7669");
      EXPECT_EQ(items["_diffrn_reflns_theta_min"], "1.683");
      EXPECT_EQ(items["_diffrn_reflns_theta_max"], "29.012");
      EXPECT_EQ(items["_diffrn_measured_fraction_theta_max"], "0.995");
      EXPECT_EQ(items["_reflns_Friedel_coverage"], "0.000");
      EXPECT_EQ(items["_reflns_Friedel_fraction_max"], ".");
      EXPECT_EQ(blocks[1]["items"]["_diffrn_reflns_number"], "3408");
      // The twinning items: component 1 the reference (identity), component 2 with the law
      // fitted to the groups, which is the law the integration gave for these data (within
      // the 0.01 of its three decimals and of the groups' rounding); no fraction refined.
      ASSERT_TRUE(items.contains("_twin_individual_id")) << cif;
      EXPECT_EQ(items["_twin_individual_id"], nlohmann::json({"1", "2"}));
      EXPECT_EQ(items["_twin_individual_mass_fraction_refined"], nlohmann::json({"?", "?"}));
      EXPECT_TRUE(items["_twin_special_details"].get<std::string>().find("fitted") !=
                  std::string::npos);
      const auto law_file = realdata_file("hklf5_crystals_bruce_twinlaw.txt");
      std::istringstream law_text(read_file(law_file));
      const char* const elements[] = {"11", "12", "13", "21", "22", "23", "31", "32", "33"};
      for (std::size_t e = 0; e < 9; ++e) {
        double expected = 0.0;
        law_text >> expected;
        const nlohmann::json& column =
            items[std::string("_twin_individual_twin_matrix_") + elements[e]];
        EXPECT_EQ(std::stod(column[0].get<std::string>()), e % 4 == 0 ? 1.0 : 0.0) << e;
        EXPECT_NEAR(std::stod(column[1].get<std::string>()), expected, 0.01) << elements[e];
      }
      EXPECT_EQ(items["_diffrn_reflns_theta_full"], "25.242");
      const auto value = [&](const char* name) {
        return std::stod(items[name].get<std::string>());
      };
      EXPECT_NEAR(value("_diffrn_reflns_point_group_measured_fraction_max"),
                  lines[0]["overall"]["completeness"].get<double>(), 0.01);
      EXPECT_EQ(value("_diffrn_reflns_Laue_measured_fraction_max"),
                value("_diffrn_reflns_point_group_measured_fraction_max"));
      EXPECT_EQ(value("_diffrn_measured_fraction_theta_full"),
                value("_diffrn_reflns_Laue_measured_fraction_full"));
    }
  }
  EXPECT_GT(defined_rint, 2);
}

// Real files with many series or none of a component's: the HKLF 4 file with 105 batches, with
// --per-batch, draws the data merged across batches and the first eleven batches and names every
// other batch in the note (each batch once, whole); its CIF is one block of the data merged
// across batches whose Rint is the merged table's Rmerge and whose reflection count adds the
// overload to the merged observations. The merohedral HKLF 5 file, all of
// whose reflections are in overlap groups, draws the overlap groups.
TEST(QualityVerb, RealFilesPlotEverySeriesOrNameItAndCifOfBatchesIsTheMergedData) {
  const auto batches = realdata_file("hklf4_crystals_CCDC677069_batches.hkl");
  const auto merohedral = realdata_file("hklf5_derived_gsas2_2b_merotwin.hkl");
  if (batches.empty() || merohedral.empty()) GTEST_SKIP() << "real data not found";
  Temp_dir dir;
  const Run_result run =
      quality({batches.string(), "--space-group", "C2/m", "--cell", "19.0547", "5.9001", "23.5604",
               "90", "94.4109", "90", "--wavelength", "1.54184", "--per-batch", "--plot",
               "batches.svg", "--cif", "batches.cif", "--json"},
              dir);
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json document = nlohmann::json::parse(run.out);
  const std::string svg = read_file(dir.path() / "batches.svg");
  // The legend's entries and the names in the note, each a whole name.
  std::vector<std::string> drawn, named;
  for (std::size_t at = svg.find("<text "); at != std::string::npos;
       at = svg.find("<text ", at + 1)) {
    const std::size_t close = svg.find('>', at);
    const std::string attributes = svg.substr(at, close - at);
    const std::string text = svg.substr(close + 1, svg.find('<', close) - close - 1);
    if (attributes.find("font-size") != std::string::npos) continue;  // title, note
    if (text.rfind("batch ", 0) == 0 || text == "all batches merged") drawn.push_back(text);
  }
  // The note's lines (small type): each holds whole names, broken after a comma.
  const std::string prefix = "Not drawn (more than 12 series): ";
  const std::string small = "font-size=\"12\">";
  for (std::size_t at = svg.find(small); at != std::string::npos; at = svg.find(small, at + 1)) {
    const std::size_t from = at + small.size();
    std::string text = svg.substr(from, svg.find('<', from) - from);
    if (named.empty()) {
      ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
      text = text.substr(prefix.size());
    }
    if (!text.empty() && text.back() == ',') text.pop_back();
    for (std::size_t start = 0; start < text.size();) {
      std::size_t comma = text.find(", ", start);
      if (comma == std::string::npos) comma = text.size();
      named.push_back(text.substr(start, comma - start));
      start = comma + 2;
    }
  }
  ASSERT_EQ(drawn.size(), 12u);
  EXPECT_EQ(drawn.front(), "all batches merged");
  const nlohmann::json& batch_lines = document["batches"];
  ASSERT_EQ(batch_lines.size(), 105u);
  ASSERT_EQ(named.size(), batch_lines.size() - 11) << svg;
  for (std::size_t b = 0; b < batch_lines.size(); ++b) {
    const std::string name = "batch " + std::to_string(batch_lines[b]["label"].get<int>());
    EXPECT_EQ(b < 11 ? drawn[b + 1] : named[b - 11], name);
  }

  const std::string cif = read_file(dir.path() / "batches.cif");
  EXPECT_NE(cif.find("# All reflections, equivalents merged across batches\n"), std::string::npos);
  if (have_python_gemmi()) {
    const nlohmann::json blocks = read_cif_with_gemmi(dir.path() / "batches.cif", dir);
    ASSERT_EQ(blocks.size(), 1u);
    const nlohmann::json& items = blocks[0]["items"];
    const nlohmann::json& merged = document["merged"]["overall"];
    EXPECT_EQ(items["_diffrn_reflns_av_R_equivalents"],
              four_decimals(merged["rmerge"].get<double>()));
    EXPECT_EQ(items["_reflns_number_total"], std::to_string(merged["unique"].get<int>()));
    // Its overload (line 7684) was measured: counted, though not merged.
    ASSERT_EQ(document["overloads"]["reflections"], 1);
    EXPECT_EQ(items["_diffrn_reflns_number"],
              std::to_string(merged["observations"].get<int>() + 1));
  }

  const Run_result twin =
      quality({merohedral.string(), "--space-group", "P32", "--cell", "12.7506", "12.7506",
               "27.6245", "90", "90", "120", "--plot", "merohedral.svg"},
              dir);
  ASSERT_EQ(twin.status, 0) << twin.err;
  const std::string picture = read_file(dir.path() / "merohedral.svg");
  EXPECT_NE(picture.find(">overlap groups<"), std::string::npos);
  EXPECT_NE(picture.find(">No observation: component 1, component 2<"), std::string::npos);
  EXPECT_NE(picture.find("<polyline"), std::string::npos);
}

TEST(QualityVerb, UsageAndFileErrors) {
  Temp_dir dir;
  dir.write("no_cell.ins", "TITL x\nLATT 1\nEND\n");
  dir.write("flat.ins", "CELL 0.71 5 5 5 120 120 120\n");
  const std::vector<std::string> cell{"--cell", "7.21", "5.63", "7.25", "90", "90.8", "90"};
  const auto with_cell = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), cell.begin(), cell.end());
    return arguments;
  };
  const struct {
    std::vector<std::string> arguments;
    int status;
    const char* message;
  } cases[] = {
      {{example, "-p", "2/m"}, 1, "a unit cell is needed"},
      {with_cell({example}), 1, "a point group is needed: -p POINT_GROUP or --space-group"},
      {with_cell({example, "--space-group", "P 2/q"}), 1, "--space-group: unknown space group"},
      {with_cell({example, "--space-group", "P 1 1 21"}), 1, "outside the 37"},
      {with_cell({example, "-p", "2", "--wavelength", "-1"}), 1, "--wavelength"},
      {with_cell({example, "-p", "2/q"}), 1, "unknown point group '2/q'"},
      {with_cell({example, "-p", "2/m", "--ins", example_ins}), 1, "excludes"},
      {{example, "-p", "2/m", "--cell", "5", "5", "5", "120", "120", "120"},
       1,
       "--cell: the cell angles 120 120 120 enclose no volume"},
      {{example, "-p", "2/m", "--cell", "5", "5", "5", "90", "90"}, 1, "cell"},
      {with_cell({example, "-p", "2/m", "--shells", "0"}), 1, "--shells"},
      {with_cell({example, "-p", "2/m", "--limits", "3,-1"}), 1, "--limits"},
      {{example, "-p", "2/m", "--ins", "missing.ins"}, 2, "missing.ins: "},
      {{example, "-p", "2/m", "--ins", "no_cell.ins"}, 2, "no_cell.ins: no CELL line"},
      {{example, "-p", "2/m", "--ins", "flat.ins"}, 2, "flat.ins: the cell angles"},
      {with_cell({"missing.hkl", "-p", "2/m"}), 2, "missing.hkl: "},
  };
  for (const auto& c : cases) {
    const Run_result run = quality(c.arguments, dir);
    std::string line;
    for (const std::string& a : c.arguments) line += a + ' ';
    EXPECT_EQ(run.status, c.status) << line << "\n" << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << line << "\n" << run.err;
    EXPECT_EQ(run.out, "") << line;
  }
}

// The README's example: its table is what the program prints, and the picture under docs/ is
// what it draws. Run in a folder with a copy of the example under examples/, so that the names
// (and the plot's title) are the README's.
TEST(QualityVerb, ReadmeExampleAndPictureAreTheProgramOutput) {
  Temp_dir dir;
  dir.copy_examples({"twin_2fold.hkl", "twin_2fold.ins"});
  const Run_result run = quality({"examples/twin_2fold.hkl", "-p", "2/m", "--ins",
                                  "examples/twin_2fold.ins", "--shells", "6", "--plot", "plot.svg"},
                                 dir);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::filesystem::path source(DRAVELKORN_SOURCE_DIR);
  const std::string readme = read_file(source / "README.md");
  const std::string marker = "<!-- quality: output -->\n```text\n";
  const std::size_t start = readme.find(marker);
  ASSERT_NE(start, std::string::npos);
  const std::size_t end = readme.find("```\n", start + marker.size());
  const std::string block = readme.substr(start + marker.size(), end - start - marker.size());
  EXPECT_NE(run.out.find(block), std::string::npos) << run.out;
  EXPECT_NE(readme.find("--shells 6 --plot docs/quality_twin_2fold.svg"), std::string::npos);
  EXPECT_EQ(read_file(dir.path() / "plot.svg"), read_file(source / "docs/quality_twin_2fold.svg"));
}

}  // namespace

namespace {

// HKLF 4 data whose CIF the refinement program wrote from the same reflections: theta_min
// from the reflections that count (the absent 0 1 0 and 0 0 1 set aside), the Friedel items of
// the two non-centrosymmetric structures and unetI/netI (the merged sigma the larger of the
// internal and the external estimate), each as in that CIF (within its last decimal), besides
// the figures that already agreed (reflection count, Rint, unique reflections). SH2185's line
// 1927 (1 -2 0, 999999.) counts as measured but is merged only with --keep-overloads, as in
// that CIF (Rint 0.0317; 0.0316 without it).
TEST(QualityVerb, CifOfRealDataAgreesWithTheRefinementProgramsCif) {
  if (!have_python_gemmi()) GTEST_SKIP() << "python3-gemmi not installed";
  const std::vector<std::string> sh2185_cell{"7.7192", "11.0672", "20.9366", "90", "90", "90"};
  const struct {
    const char* file;
    const char* space_group;
    std::vector<std::string> cell;
    const char* wavelength;
    std::vector<std::string> options;
    std::map<std::string, double> items;
  } cases[] = {
      {"hklf4_finalcif_SH2185_Cu.hkl",
       "P212121",
       sh2185_cell,
       "1.54184",
       {},
       {{"_diffrn_reflns_number", 17343},
        {"_diffrn_reflns_av_R_equivalents", 0.0316},
        {"_diffrn_reflns_av_unetI/netI", 0.0203},
        {"_reflns_number_total", 3667},
        {"_diffrn_reflns_theta_min", 4.223},
        {"_reflns_Friedel_coverage", 0.707},
        {"_reflns_Friedel_fraction_max", 0.942},
        {"_reflns_Friedel_fraction_full", 0.999}}},
      {"hklf4_finalcif_SH2185_Cu.hkl",
       "P212121",
       sh2185_cell,
       "1.54184",
       {"--keep-overloads"},
       {{"_diffrn_reflns_number", 17343},
        {"_diffrn_reflns_av_R_equivalents", 0.0317},
        {"_diffrn_reflns_av_unetI/netI", 0.0203}}},
      {"hklf4_finalcif_DK_Zucker2_batches.hkl",
       "P21",
       {"7.7160", "8.6638", "10.8118", "90", "102.982", "90"},
       "0.71073",
       {},
       {{"_diffrn_reflns_av_unetI/netI", 0.0241},
        {"_diffrn_reflns_theta_min", 2.709},
        {"_reflns_Friedel_coverage", 0.925},
        {"_reflns_Friedel_fraction_max", 0.995},
        {"_reflns_Friedel_fraction_full", 0.986}}},
  };
  Temp_dir dir;
  for (const auto& c : cases) {
    const auto file = realdata_file(c.file);
    if (file.empty()) GTEST_SKIP() << "real data not found";
    std::vector<std::string> arguments{file.string(), "--space-group", c.space_group, "--cell"};
    arguments.insert(arguments.end(), c.cell.begin(), c.cell.end());
    arguments.insert(arguments.end(), {"--wavelength", c.wavelength, "--cif", "real.cif"});
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const Run_result run = quality(arguments, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json blocks = read_cif_with_gemmi(dir.path() / "real.cif", dir);
    ASSERT_EQ(blocks.size(), 1u);
    const nlohmann::json& items = blocks[0]["items"];
    for (const auto& [name, value] : c.items) {
      ASSERT_TRUE(items.contains(name)) << name;
      // Angles within 0.01 degree, the R values as written (4 decimals), the rest within 0.001.
      const double tolerance = name.find("theta") != std::string::npos  ? 0.01
                               : name.find("_av_") != std::string::npos ? 0.00005
                                                                        : 0.001;
      EXPECT_NEAR(std::stod(items[name].get<std::string>()), value, tolerance)
          << c.file << " " << name << " " << (c.options.empty() ? "" : c.options[0]);
    }
  }
}

// The merohedral twin as HKLF 4 and as HKLF 5 (every reflection a group of two): the groups
// whose members are all absent in P32 (0 0 l, l not 3n) are set aside as the HKLF 4 run sets
// its absences aside, and both CIFs give the same theta_min and limits.
TEST(QualityVerb, AbsentOverlapGroupsAreSetAside) {
  const auto hklf4 = realdata_file("hklf4_gsas2_2b_merotwin.hkl");
  const auto hklf5 = realdata_file("hklf5_derived_gsas2_2b_merotwin.hkl");
  if (hklf4.empty() || hklf5.empty()) GTEST_SKIP() << "real data not found";
  Temp_dir dir;
  std::map<std::string, std::string> cifs;
  for (const auto& [file, name] : {std::pair{hklf4, "4.cif"}, std::pair{hklf5, "5.cif"}}) {
    const Run_result run =
        quality({file.string(), "--space-group", "P32", "--cell", "12.7506", "12.7506", "27.6245",
                 "90", "90", "120", "--wavelength", "0.71073", "--cif", name},
                dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Resolution: 11.042 to 0.840 A"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("21 lines of 21 systematically absent reflections set aside"),
              std::string::npos)
        << run.out;
    const std::string cif = read_file(dir.path() / name);
    cifs[name] = cif.substr(cif.find("\ndata_"));
    cifs[name] = cifs[name].substr(0, cifs[name].find("_diffrn_measured_fraction"));
  }
  // The HKLF 5 file's first block (the twin data set) holds the same items as the HKLF 4 file's.
  EXPECT_NE(cifs["5.cif"].find("_diffrn_reflns_theta_min                         1.844\n"),
            std::string::npos)
      << cifs["5.cif"];
  EXPECT_EQ(cifs["4.cif"].substr(cifs["4.cif"].find("_diffrn_reflns_number")),
            cifs["5.cif"].substr(cifs["5.cif"].find("_diffrn_reflns_number")));
}

}  // namespace

namespace {

// --ins with the .ins header of SH2185 (its cell, LATT -1 and three SYMM cards) finds
// P 21 21 21 without --space-group, in quality and twin; --space-group still wins, with a
// warning where it differs.
TEST(QualityVerb, InsSymmetryGivesTheSpaceGroup) {
  const auto file = realdata_file("hklf4_finalcif_SH2185_Cu.hkl");
  if (file.empty()) GTEST_SKIP() << "real data not found";
  Temp_dir dir;
  dir.write("SH2185.ins",
            "TITL SH2185_Cu in P2(1)2(1)2(1)\nCELL 1.54184 7.7192 11.0672 20.9366 90 90 90\n"
            "ZERR 1.00 0.000069 0.000100 0.000192 0.0000 0.0000 0.0000\nLATT -1\n"
            "SYMM -x+1/2,-y, z+1/2\nSYMM -x, y+1/2,-z+1/2\nSYMM  x+1/2,-y+1/2,-z\n"
            "SFAC C H N O\nUNIT 92.00 92.00 1.00 4.00\nHKLF 4\nEND\n");
  const Run_result run = quality({file.string(), "--ins", "SH2185.ins"}, dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Point group: 222\nSpace group: P 21 21 21 ("), std::string::npos)
      << run.out;
  const Run_result twin =
      run_binary({"twin", file.string(), "--ins", "SH2185.ins", "--json"}, "", dir.path());
  ASSERT_EQ(twin.status, 0) << twin.err;
  EXPECT_NE(twin.out.find("P 21 21 21"), std::string::npos) << twin.out.substr(0, 2000);
  const Run_result other =
      quality({file.string(), "--ins", "SH2185.ins", "--space-group", "P222"}, dir);
  ASSERT_EQ(other.status, 0) << other.err;
  EXPECT_NE(other.out.find("Space group: P 2 2 2 ("), std::string::npos);
  EXPECT_NE(other.err.find("--space-group P 2 2 2 is taken; SH2185.ins (LATT -1 and 3 SYMM "
                           "lines) gives P 21 21 21"),
            std::string::npos)
      << other.err;
}

}  // namespace

namespace {

// Overloads (999999. by default, or --overload VALUE): named by line, left out of every
// merging figure unless --keep-overloads; info counts them without taking them out.
TEST(QualityVerb, OverloadsAreNamedAndLeftOut) {
  const auto ccdc = realdata_file("hklf4_crystals_CCDC677069_batches.hkl");
  const auto sh2185 = realdata_file("hklf4_finalcif_SH2185_Cu.hkl");
  if (ccdc.empty() || sh2185.empty()) GTEST_SKIP() << "real data not found";
  Temp_dir dir;
  const std::vector<std::string> ccdc_cell{"--space-group", "C2/m", "--cell",  "19.0547", "5.9001",
                                           "23.5604",       "90",   "94.4109", "90"};
  const std::vector<std::string> sh_cell{"--space-group", "P212121", "--cell", "7.7192", "11.0672",
                                         "20.9366",       "90",      "90",     "90"};
  const struct {
    std::string file;
    std::vector<std::string> options;
    const char* named;  // in the warning and the text
    int reflections;
    int observations;  // of the merged table, overall
  } cases[] = {
      {ccdc.string(), {}, "1 overload (intensity at or above 999999): line 7684", 1, 0},
      {sh2185.string(), {}, "1 overload (intensity at or above 999999): line 1927", 1, 17342},
      {sh2185.string(), {"--keep-overloads"}, "line 1927; kept", 1, 17343},
      // A lower marker: every intensity at or above it.
      {sh2185.string(),
       {"--overload", "990000"},
       "3 overloads (intensity at or above 990000): "
       "lines 1927, 1929, 1931",
       3,
       17340},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments{c.file};
    const auto& cell = c.file == ccdc.string() ? ccdc_cell : sh_cell;
    arguments.insert(arguments.end(), cell.begin(), cell.end());
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const Run_result text = quality(arguments, dir);
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.err.find(c.named), std::string::npos) << text.err;
    EXPECT_NE(text.out.find("Overloads: "), std::string::npos);
    arguments.push_back("--json");
    const Run_result run = quality(arguments, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json document = nlohmann::json::parse(run.out);
    EXPECT_EQ(document["overloads"]["reflections"], c.reflections);
    if (c.observations > 0) {
      EXPECT_EQ(document["merged"]["overall"]["observations"], c.observations) << c.named;
    }
  }
  // CCDC677069: the marker, merged as an intensity, raises the first shell's mean I (70108
  // without it, 70411 with it).
  const Run_result info = run_binary({"info", ccdc.string()}, "", dir.path());
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("Overloads: 1 overload (intensity at or above 999999): line 7684\n"),
            std::string::npos)
      << info.out;
  std::vector<std::string> arguments{ccdc.string()};
  arguments.insert(arguments.end(), ccdc_cell.begin(), ccdc_cell.end());
  arguments.push_back("--json");
  const nlohmann::json left_out = nlohmann::json::parse(quality(arguments, dir).out);
  arguments.push_back("--keep-overloads");
  const nlohmann::json kept = nlohmann::json::parse(quality(arguments, dir).out);
  EXPECT_EQ(kept["merged"]["overall"]["observations"].get<int>(),
            left_out["merged"]["overall"]["observations"].get<int>() + 1);
  EXPECT_NEAR(kept["merged"]["shells"][0]["mean_intensity"].get<double>(), 70411.32, 0.01);
  EXPECT_NEAR(left_out["merged"]["shells"][0]["mean_intensity"].get<double>(), 70108.33, 0.01);
}

}  // namespace

namespace {

// HKLF 5 data with an overload among component 1's single reflections and one closing an overlap
// group: every CIF block (the twin data set, each component, the overlap groups) counts them as
// measured, so its _diffrn_reflns_number is that of the file without markers, while the merged
// observations leave them out and a header comment says so.
TEST(QualityVerb, OverloadsCountAsMeasuredInEveryCifBlock) {
  Temp_dir dir;
  dir.copy_examples({"twin_2fold.hkl", "twin_2fold.ins"});
  std::string marked = read_file(dir.path() / "examples/twin_2fold.hkl");
  for (const char* line : {"   1   3   3 2791.35", "  -3   1  -1  269.77"}) {
    const std::size_t at = marked.find(line);
    ASSERT_NE(at, std::string::npos) << line;
    marked.replace(at + 12, 8, " 999999.");
  }
  dir.write("marked.hkl", marked);
  std::map<std::string, std::vector<std::string>> counts;
  std::map<std::string, int> observations;
  for (const char* file : {"examples/twin_2fold.hkl", "marked.hkl"}) {
    const std::vector<std::string> options{
        file, "-p", "2/m", "--ins", "examples/twin_2fold.ins", "--cif", "out.cif"};
    const Run_result run = quality(options, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string cif = read_file(dir.path() / "out.cif");
    for (std::size_t at = cif.find("\n_diffrn_reflns_number"); at != std::string::npos;
         at = cif.find("\n_diffrn_reflns_number", at + 1)) {
      counts[file].push_back(cif.substr(at + 1, cif.find('\n', at + 1) - at - 1));
    }
    EXPECT_EQ(cif.find("count as measured in _diffrn_reflns_number") != std::string::npos,
              std::string(file) == "marked.hkl");
    std::vector<std::string> json_options = options;
    json_options.push_back("--json");
    const nlohmann::json document = nlohmann::json::parse(quality(json_options, dir).out);
    observations[file] = document["components"][0]["overall"]["observations"].get<int>();
  }
  ASSERT_EQ(counts["marked.hkl"].size(), 5u);  // twin data set, components 1 to 3, groups
  EXPECT_EQ(counts["marked.hkl"], counts["examples/twin_2fold.hkl"]);
  EXPECT_EQ(observations["marked.hkl"], observations["examples/twin_2fold.hkl"] - 1);
}

}  // namespace
