// dravelkorn twin MODEL.fcf on the real program: the search against a model as JSON and text,
// the real controls without a law, a synthetic twin written as an FCF file with its HKLF 5
// file and plot, and the usage errors of the search's options.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "synthetic_model.h"
#include "test_support.h"
#include "twin/model_search.h"

namespace {

nlohmann::json json_of(const Run_result& run) {
  EXPECT_EQ(run.status, 0) << run.err;
  return nlohmann::json::parse(run.out);
}

std::filesystem::path realdata(const std::string& name) {
  return std::filesystem::path(DRAVELKORN_REALDATA_DIR) / name;
}

// An FCF file of LIST 4 (Fc^2, Fo^2, sigma) for a triclinic model.
std::string fcf_text(const Model_data& data) {
  const Unit_cell& c = data.cell;
  char line[160];
  std::string text = "data_synthetic\n_shelx_refln_list_code 4\n";
  std::snprintf(line, sizeof line,
                "_cell_length_a %.4f\n_cell_length_b %.4f\n_cell_length_c %.4f\n"
                "_cell_angle_alpha %.3f\n_cell_angle_beta %.3f\n_cell_angle_gamma %.3f\n",
                c.a, c.b, c.c, c.alpha, c.beta, c.gamma);
  text += line;
  text += "loop_\n_space_group_symop_operation_xyz\n'x, y, z'\n'-x, -y, -z'\n";
  text +=
      "loop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_refln_F_squared_calc\n"
      "_refln_F_squared_meas\n_refln_F_squared_sigma\n_refln_observed_status\n";
  for (const Model_reflection& r : data.reflections) {
    std::snprintf(line, sizeof line, "%d %d %d %.3f %.3f %.3f o\n", r.hkl.h, r.hkl.k, r.hkl.l,
                  r.fc2, r.fo2, r.sigma);
    text += line;
  }
  return text;
}

std::string hkl_text(const Model_data& data) {
  std::string text;
  char line[64];
  for (const Model_reflection& r : data.reflections) {
    std::snprintf(line, sizeof line, "%4d%4d%4d%8.2f%8.2f\n", r.hkl.h, r.hkl.k, r.hkl.l, r.fo2,
                  r.sigma);
    text += line;
  }
  return text + "   0   0   0    0.00    0.00\n";
}

void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

const Unit_cell triclinic{6.91, 9.43, 12.84, 84.2, 78.9, 70.3};

TEST(TwinModel, RealRefinementsHoldNoLaw) {
  // An untwinned refinement (LIST 6) and a twinned one whose Fc^2 already holds the twin
  // (LIST 4): no law improves the fit.
  for (const char* name : {"fcf_list6_structurefinder_P-1.fcf", "fcf_list4_gsas2_3a_twin.fcf"}) {
    SCOPED_TRACE(name);
    const auto file = realdata(name);
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "no shared real data";
    Temp_dir dir;  // the run's standard streams go there: tests run side by side
    const nlohmann::json doc =
        json_of(run_binary({"twin", file.string(), "--json"}, "", dir.path()));
    EXPECT_EQ(doc["command"], "twin");
    EXPECT_EQ(doc["model_verdict"], "no law improves the fit");
    ASSERT_FALSE(doc["model_laws"].empty());
    for (const auto& law : doc["model_laws"]) EXPECT_FALSE(law["significant"].get<bool>());
    EXPECT_TRUE(doc["second_law"].is_null());
    const auto& first = doc["model_laws"][0];
    for (const char* key : {"law", "kind", "rotation", "obliquity", "score", "worst_explained",
                            "basf", "basf_su", "r1_before", "r1_after", "wr2_before", "wr2_after",
                            "significant", "overlap_radius", "partners_missing", "shelx"})
      EXPECT_TRUE(first.contains(key)) << key;
    EXPECT_EQ(first["law"].size(), 9u);
    for (const char* key : {"axis_direct", "axis_reciprocal", "angle"})
      EXPECT_TRUE(first["rotation"].contains(key)) << key;
  }
}

TEST(TwinModel, SyntheticTwinFromAnFcfFileWithItsHklf5FileAndPlot) {
  const Real_matrix law =
      law_of_rotation(reciprocal_direction({0, 1, -4}, triclinic), 180.0, triclinic);
  const Model_data data = make_model({triclinic, 2, law, 0.3, 31});
  Temp_dir dir;
  write_file(dir.path() / "model.fcf", fcf_text(data));
  write_file(dir.path() / "data.hkl", hkl_text(data));
  const nlohmann::json doc = json_of(run_binary(
      {"twin", "model.fcf", "--json", "--hkl", "data.hkl", "-o", "twin5.hkl", "--plot", "fit.svg"},
      "", dir.path()));
  EXPECT_EQ(doc["model_verdict"], "a twin law improves the fit");
  const auto& best = doc["model_laws"][0];
  EXPECT_TRUE(best["significant"].get<bool>());
  EXPECT_NEAR(best["basf"].get<double>(), 0.3, 0.03);
  EXPECT_EQ(best["kind"], "non-merohedral");
  Real_matrix found{};
  for (std::size_t i = 0; i < 9; ++i) found[i] = best["law"][i].get<double>();
  EXPECT_LT(law_difference(found, law, 2), 0.01);
  EXPECT_EQ(best["shelx"][0], "HKLF 5");
  EXPECT_EQ(best["shelx"][1].get<std::string>().rfind("BASF 0.", 0), 0u);
  EXPECT_LT(best["r1_after"].get<double>(), best["r1_before"].get<double>());
  EXPECT_EQ(doc["output"], "twin5.hkl");

  // The HKLF 5 file: overlap groups (a line of component -2 before a line of component 1).
  std::ifstream hklf5(dir.path() / "twin5.hkl");
  std::string line;
  int twin_lines = 0, reference_lines = 0;
  while (std::getline(hklf5, line)) {
    if (line.size() < 32) continue;
    const int component = std::stoi(line.substr(28, 4));
    twin_lines += component == -2;
    reference_lines += component == 1;
  }
  EXPECT_GT(twin_lines, 100);
  EXPECT_GT(reference_lines, twin_lines);
  std::ifstream svg(dir.path() / "fit.svg");
  const std::string plot((std::istreambuf_iterator<char>(svg)), {});
  EXPECT_EQ(plot.rfind("<svg", 0), 0u);
  EXPECT_NE(plot.find("fill=\"red\""), std::string::npos);

  // The text names the law, the fraction and what to paste.
  const Run_result text = run_binary({"twin", "model.fcf"}, "", dir.path());
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("(0 1 -4)*"), std::string::npos);
  EXPECT_NE(text.out.find("Verdict: a twin law improves the fit"), std::string::npos);
  EXPECT_NE(text.out.find("  HKLF 5\n"), std::string::npos);
  EXPECT_NE(text.out.find("--add-twin \"1:"), std::string::npos);
}

// The real non-merohedral twin: the published model and its HKLF 4 data give the published
// law, a twofold about the reciprocal direction (0 1 -9)*; an FCF file of the same data with
// Fc^2 from the model by cctbx gives the same.
void expect_bruce_law(const nlohmann::json& doc) {
  EXPECT_EQ(doc["model_verdict"], "a twin law improves the fit");
  const auto& best = doc["model_laws"][0];
  const Real_matrix published{-1, 0, 0, -0.007, -1, -0.222, 0.063, -0.001, 1};
  Real_matrix found{};
  for (std::size_t i = 0; i < 9; ++i) found[i] = best["law"][i].get<double>();
  EXPECT_LT(law_difference(found, published, 2), 0.01);
  EXPECT_EQ(best["kind"], "non-merohedral");
  EXPECT_TRUE(best["significant"].get<bool>());
  EXPECT_NEAR(best["basf"].get<double>(), 0.29, 0.03);
  EXPECT_NEAR(best["r1_before"].get<double>(), 0.24, 0.03);
  EXPECT_LT(best["r1_after"].get<double>(), 0.16);
  EXPECT_NEAR(best["rotation"]["angle"].get<double>(), 180.0, 1e-6);
  // The axis (0 1 -9)*, largest element 1.
  EXPECT_NEAR(best["rotation"]["axis_reciprocal"][1].get<double>(), -1.0 / 9.0, 1e-6);
  EXPECT_EQ(best["shelx"][0], "HKLF 5");
  // The refined rotation fits better still.
  EXPECT_TRUE(best["refined"]["better"].get<bool>());
  EXPECT_LT(best["refined"]["r1_after"].get<double>(), best["r1_after"].get<double>());
}

TEST(TwinModel, BruceWalkThrough) {
  const auto hkl = realdata("hklf4_crystals_bruce_shelx4.hkl");
  const auto cif = realdata("model_crystals_bruce_start.cif");
  if (!std::filesystem::exists(hkl)) GTEST_SKIP() << "no shared real data";
  Temp_dir dir;  // the run's standard streams go there: tests run side by side
  const nlohmann::json doc = json_of(
      run_binary({"twin", hkl.string(), "--model", cif.string(), "--json"}, "", dir.path()));
  expect_bruce_law(doc);
  // The model CIF gives F^2 at any indices: the partners beyond the data (21 at the radius
  // 0.02) are computed, none is left out.
  EXPECT_EQ(doc["model_laws"][0]["partners_missing"], 0);

  if (std::system("/usr/bin/python3 -c 'import cctbx' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-cctbx not installed";
  const std::filesystem::path script =
      std::filesystem::path(DRAVELKORN_SOURCE_DIR) / "tests" / "batch" / "bruce_fcf.py";
  const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + cif.string() +
                              "' '" + hkl.string() + "' '" + (dir.path() / "bruce.fcf").string() +
                              "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  expect_bruce_law(json_of(run_binary({"twin", "bruce.fcf", "--json"}, "", dir.path())));
}

TEST(TwinModel, UsageErrors) {
  Temp_dir dir;
  const Model_data data =
      make_model({triclinic, 2, Real_matrix{1, 0, 0, 0, 1, 0, 0, 0, 1}, 0.0, 32});
  write_file(dir.path() / "model.fcf", fcf_text(data));
  write_file(dir.path() / "data.hkl", hkl_text(data));
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"twin", "data.hkl", "--max-index", "5"}, "--max-index is an option of the search"},
      {{"twin", "data.hkl", "--overlap", "0.02"}, "--overlap is an option of the search"},
      {{"twin", "model.fcf", "--hkl", "data.hkl"}, "--hkl and -o go together"},
      {{"twin", "model.fcf", "--max-index", "0"}, "--max-index"},
      {{"twin", "model.fcf", "--max-obliquity", "12"}, "--max-obliquity"},
      {{"twin", "model.fcf", "--law", "1 0 0 0 1 0"}, "--law"},
  };
  for (const Case& c : cases) {
    const Run_result run = run_binary(c.arguments, "", dir.path());
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

}  // namespace
