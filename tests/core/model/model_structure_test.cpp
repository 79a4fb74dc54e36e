// Structure factors of a model CIF: against cctbx on the published model of a real twin,
// against the formula on one- and two-atom structures (special positions, dispersion, Uij),
// the observations kept and left out, and the model CIFs refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>

#include "core_test_support.h"
#include "model/model_structure.h"
#include "symmetry/point_group_table.h"

namespace {

namespace fs = std::filesystem;

// The published model of the non-merohedral twin with the indices of its HKLF 4 data:
// F^2 as cctbx computes it from the same CIF, reflection by reflection.
TEST(ModelStructure, BruceModelAgreesWithCctbx) {
  const fs::path cif = realdata_file("model_crystals_bruce_start.cif");
  const fs::path hkl = realdata_file("hklf4_crystals_bruce_shelx4.hkl");
  if (cif.empty() || hkl.empty()) GTEST_SKIP() << "no shared real data";
  const Model_structure_result model = read_model_cif(cif.string());
  ASSERT_TRUE(model.ok()) << model.error;
  EXPECT_EQ(model.model.structure.sites.size(), 78u);
  EXPECT_EQ(model.model.space_group.symbol(), "P -1");
  EXPECT_EQ(point_group_symbol(model.model.point_group), "-1");
  EXPECT_NE(model.model.dispersion.find("from the CIF"), std::string::npos);

  const Model_read_result data = read_model_data(hkl.string(), cif.string());
  ASSERT_TRUE(data.ok()) << data.error;
  EXPECT_EQ(data.data.reflections.size(), 7667u);
  EXPECT_EQ(data.rows_left_out, 0);
  EXPECT_DOUBLE_EQ(data.data.cell.a, 7.2855);
  const Model_reflection& first = data.data.reflections.front();
  EXPECT_EQ(first.hkl, (Miller_indices{2, 0, 0}));
  EXPECT_DOUBLE_EQ(first.fo2, 99998.01f);
  EXPECT_DOUBLE_EQ(first.sigma, 1159.78f);

  if (!have_cctbx()) GTEST_SKIP() << "python3-cctbx not installed";
  std::vector<Miller_indices> indices;
  for (const Model_reflection& r : data.data.reflections) indices.push_back(r.hkl);
  const std::vector<double> reference = cctbx_f_squared(cif, indices);
  ASSERT_EQ(reference.size(), indices.size());
  double largest = 0.0;
  for (double f2 : reference) largest = std::max(largest, f2);
  double difference = 0.0;
  double sum = 0.0;
  double worst = 0.0;
  for (std::size_t i = 0; i < indices.size(); ++i) {
    const double ours = data.data.reflections[i].fc2;
    difference += std::fabs(ours - reference[i]);
    sum += reference[i];
    // Relative to the reflection, with a floor of 1e-6 of the strongest for the weakest.
    worst =
        std::max(worst, std::fabs(ours - reference[i]) / std::max(reference[i], 1e-6 * largest));
  }
  RecordProperty("r_factor", std::to_string(difference / sum));
  RecordProperty("worst_relative", std::to_string(worst));
  std::printf("F^2 against cctbx: sum|diff|/sum %.3g, worst relative %.3g\n", difference / sum,
              worst);
  EXPECT_LT(difference / sum, 1e-6);
  EXPECT_LT(worst, 1e-4);

  // Fo^2 against the scaled Fc^2 of the untwinned model (the scale by weighted least
  // squares): the misfit the twin explains, R1(F^2) about 0.26.
  double fo_fc = 0.0, fc_fc = 0.0;
  for (const Model_reflection& r : data.data.reflections) {
    const double w = 1.0 / (r.sigma * r.sigma);
    fo_fc += w * r.fo2 * r.fc2;
    fc_fc += w * r.fc2 * r.fc2;
  }
  const double k = fo_fc / fc_fc;
  double misfit = 0.0, observed = 0.0;
  for (const Model_reflection& r : data.data.reflections) {
    misfit += std::fabs(r.fo2 - k * r.fc2);
    observed += r.fo2;
  }
  std::printf("R1(F^2) of the untwinned model: %.4f (k %.4g)\n", misfit / observed, k);
  EXPECT_GT(misfit / observed, 0.20);
  EXPECT_LT(misfit / observed, 0.32);
}

// A CIF of one carbon site in an orthogonal cell, with the options of a case.
std::string one_site_cif(const std::string& symmetry, const std::string& site,
                         const std::string& extra) {
  return "data_m\n_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n"
         "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n" +
         symmetry +
         "loop_\n_atom_type_symbol\n_atom_type_scat_dispersion_real\n"
         "_atom_type_scat_dispersion_imag\nC 0.0033 0.0016\n"
         "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
         "_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n"
         "_atom_site_occupancy\n" +
         site + extra;
}

const std::string p_1 = "loop_\n_symmetry_equiv_pos_as_xyz\n'x, y, z'\n'-x, -y, -z'\n";

// Carbon's IT92 form factor (International Tables Vol. C, Table 6.1.1.4) at
// s = sin(theta)/lambda, with the coefficients as a model CIF lists them.
double carbon_f0(double s) {
  const double a[4] = {2.3100, 1.0200, 1.5886, 0.8650};
  const double b[4] = {20.8439, 10.2075, 0.5687, 51.6512};
  double f = 0.2156;
  for (int i = 0; i < 4; ++i) f += a[i] * std::exp(-b[i] * s * s);
  return f;
}

// F^2 by the formula for one carbon site in P-1 (cell 5 x 6 x 7, orthogonal), f' 0.0033,
// f'' 0.0016: the site and its inverse, or the site once on the centre of symmetry.
TEST(ModelStructure, OneSiteByTheFormula) {
  struct Case {
    const char* what;
    std::string site;   // an _atom_site_ row
    std::string aniso;  // an _atom_site_aniso_ loop, or nothing
    double x, y, z, u, occupancy;
    bool special;  // on the centre: counted once
  };
  const std::string aniso_02 =
      "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n"
      "_atom_site_aniso_U_33\n_atom_site_aniso_U_23\n_atom_site_aniso_U_13\n"
      "_atom_site_aniso_U_12\nC1 0.02 0.02 0.02 0 0 0\n";
  const Case cases[] = {
      {"general position", "C1 C 0.1 0.2 0.3 0.02 1\n", "", 0.1, 0.2, 0.3, 0.02, 1.0, false},
      {"half occupied", "C1 C 0.1 0.2 0.3 0.02 0.5\n", "", 0.1, 0.2, 0.3, 0.02, 0.5, false},
      {"on the centre of symmetry", "C1 C 0 0 0 0.02 1\n", "", 0, 0, 0, 0.02, 1.0, true},
      {"on the centre at 1/2 0 1/2", "C1 C 0.5 0 0.5 0.01 1\n", "", 0.5, 0, 0.5, 0.01, 1.0, true},
      {"isotropic Uij in place of Uiso", "C1 C 0.1 0.2 0.3 0.05 1\n", aniso_02, 0.1, 0.2, 0.3, 0.02,
       1.0, false},
      {"no U: at rest", "C1 C 0.1 0.2 0.3 ? 1\n", "", 0.1, 0.2, 0.3, 0.0, 1.0, false},
  };
  const std::vector<Miller_indices> indices = {{1, 0, 0}, {1, 2, 3}, {0, 0, 4}, {-3, 5, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Model_structure_result model =
        read_model_cif_text(one_site_cif(p_1, c.site, c.aniso), "m.cif");
    ASSERT_TRUE(model.ok()) << model.error;
    const std::vector<double> f2 = model_f_squared(model.model, indices);
    ASSERT_EQ(f2.size(), indices.size());
    for (std::size_t i = 0; i < indices.size(); ++i) {
      const Miller_indices& m = indices[i];
      const double one_over_d2 = m.h * m.h / 25.0 + m.k * m.k / 36.0 + m.l * m.l / 49.0;
      const double s2 = one_over_d2 / 4.0;
      const double t = std::exp(-8.0 * std::numbers::pi * std::numbers::pi * c.u * s2);
      const double real = carbon_f0(std::sqrt(s2)) + 0.0033;
      const double atom = c.occupancy * t * t * (real * real + 0.0016 * 0.0016);
      const double phase = 2.0 * std::numbers::pi * (m.h * c.x + m.k * c.y + m.l * c.z);
      // The site and its inverse sum to 2 cos(phase); a site on the centre is there once.
      const double geometry =
          c.special ? std::cos(phase) * std::cos(phase) : 4.0 * std::cos(phase) * std::cos(phase);
      const double expected = c.occupancy * atom * geometry;
      EXPECT_NEAR(f2[i], expected, 1e-9 * std::max(1.0, expected)) << m.h << m.k << m.l;
    }
  }
}

TEST(ModelStructure, DispersionWithoutAtomTypes) {
  // No f' and f'' in the CIF: Cromer-Liberman at its wavelength, close to the tabulated
  // values for Pd with Mo K alpha (International Tables: -0.9988, 1.0072).
  const std::string cif =
      "data_m\n_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n"
      "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n" +
      p_1 +
      "_diffrn_radiation_wavelength 0.71073\n"
      "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
      "Pd1 0.1 0.2 0.3\n";
  const Model_structure_result model = read_model_cif_text(cif, "m.cif");
  ASSERT_TRUE(model.ok()) << model.error;
  ASSERT_EQ(model.model.f_prime.size(), 1u);
  EXPECT_NEAR(model.model.f_prime[0], -0.9988, 0.1);
  EXPECT_NEAR(model.model.f_double_prime[0], 1.0072, 0.1);
  EXPECT_NE(model.model.dispersion.find("Cromer and Liberman"), std::string::npos);
  // Neither: none, and said so.
  std::string without = cif;
  const std::string wavelength = "_diffrn_radiation_wavelength 0.71073\n";
  without.erase(without.find(wavelength), wavelength.size());
  const Model_structure_result bare = read_model_cif_text(without, "m.cif");
  ASSERT_TRUE(bare.ok()) << bare.error;
  EXPECT_EQ(bare.model.f_double_prime[0], 0.0);
  EXPECT_NE(bare.model.dispersion.find("no anomalous dispersion"), std::string::npos);
}

// Observations become rows in their order: 0 0 0, absences of the space group and sigma <= 0
// left out and counted; a repeated measurement keeps its row and has the same Fc^2.
TEST(ModelStructure, ObservationsKeptAndLeftOut) {
  const std::string p21c =
      "loop_\n_space_group_symop_operation_xyz\n'x, y, z'\n'-x, y+1/2, -z+1/2'\n'-x, -y, -z'\n"
      "'x, -y+1/2, z+1/2'\n";
  const Model_structure_result model =
      read_model_cif_text(one_site_cif(p21c, "C1 C 0.1 0.2 0.3 0.02 1\n", ""), "m.cif");
  ASSERT_TRUE(model.ok()) << model.error;
  EXPECT_EQ(point_group_symbol(model.model.point_group), "2/m");
  const std::vector<Measured_reflection> observations = {
      {{1, 1, 2}, 50.0f, 2.0f},   {{0, 0, 0}, 1.0f, 1.0f},  {{0, 1, 0}, 5.0f, 1.0f},
      {{1, 0, 1}, 5.0f, 1.0f},    {{2, 1, 1}, 7.0f, 0.0f},  {{1, 1, 2}, 48.0f, 2.5f},
      {{-1, 1, -2}, 49.0f, 2.0f}, {{0, 2, 0}, 30.0f, 1.0f},
  };
  const Model_read_result data = model_data_from_observations(model.model, observations, "o");
  ASSERT_TRUE(data.ok()) << data.error;
  EXPECT_EQ(data.rows_left_out, 4);
  ASSERT_EQ(data.data.reflections.size(), 4u);
  const auto& rows = data.data.reflections;
  EXPECT_EQ(rows[0].hkl, (Miller_indices{1, 1, 2}));
  EXPECT_EQ(rows[1].hkl, (Miller_indices{1, 1, 2}));
  EXPECT_GT(rows[0].fc2, 1.0);
  EXPECT_DOUBLE_EQ(rows[1].fo2, 48.0);
  EXPECT_DOUBLE_EQ(rows[1].sigma, 2.5);
  EXPECT_EQ(rows[0].fc2, rows[1].fc2);
  // -1 1 -2 is an equivalent by the twofold: the same F^2 up to rounding.
  EXPECT_NEAR(rows[2].fc2, rows[0].fc2, 1e-9 * rows[0].fc2);
  EXPECT_GT(rows[3].fc2, 0.0);
  EXPECT_EQ(data.data.point_group, model.model.point_group);
  ASSERT_TRUE(data.data.space_group.has_value());
  EXPECT_EQ(data.data.space_group->symbol(), "P 1 21/c 1");
}

TEST(ModelStructure, ModelCifsThatAreRefused) {
  struct Case {
    const char* what;
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"no CIF", "C1 C 0.1 0.2 0.3\n", "not a CIF file"},
      {"an FCF file, no sites",
       "data_x\nloop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n1 2 3\n", "no atom sites"},
      {"no symmetry",
       "data_m\n_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n_cell_angle_alpha 90\n"
       "_cell_angle_beta 90\n_cell_angle_gamma 90\nloop_\n_atom_site_label\n"
       "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nC1 0.1 0.2 0.3\n",
       "no symmetry"},
      {"an element without form factors", one_site_cif(p_1, "Q1 Qq 0.1 0.2 0.3 0.02 1\n", ""),
       "no element"},
      {"a site without coordinates", one_site_cif(p_1, "C1 C 0.1 ? 0.3 0.02 1\n", ""),
       "no coordinates"},
      {"no cell",
       "data_m\n" + p_1 +
           "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
           "_atom_site_fract_z\nC1 0.1 0.2 0.3\n",
       "no _cell_length_a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Model_structure_result result = read_model_cif_text(c.text, "m.cif");
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
  }
}

}  // namespace
