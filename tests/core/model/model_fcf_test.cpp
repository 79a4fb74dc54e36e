// FCF files read by their CIF item names: the real LIST 4 and LIST 6 files, the rows left
// out, the files refused with their reason, and telling an FCF file from a reflection file.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core_test_support.h"
#include "model/model_fcf.h"
#include "model/model_structure.h"
#include "symmetry/point_group_table.h"

namespace {

// Checks that FCF text becomes model data by CIF item name, whatever the column order, and that
// unusable files are refused with a reason. Real_case holds what a real file must give: row count,
// cell, symmetry and first reflection. Short texts built in the tests cover the rows left out and
// each refusal, read by read_model_fcf_text without touching the disk. The remaining tests tell
// CIF text from reflection lines, and compare an FCF file row by row with the same data read
// through read_model_data. Tests on real files skip when the data are not there.
struct Real_case {
  const char* file;
  int32_t list_code;
  std::size_t rows;
  Unit_cell cell;
  const char* symbol;      // the space group found by its operations
  const char* laue_class;  // the point group of the model data
  Model_reflection first;  // the first row as the search gets it
};

// The point group of the model data is the Laue class, not the point group of the space group: P
// 61 gives 6/m and P 21 21 21 gives mmm.
TEST(ModelFcf, RealFilesOfList4And6) {
  // The first rows as the files print them; LIST 6 gives Fc, whose square is Fc^2.
  const Real_case cases[] = {
      {"fcf_list4_gsas2_1b_twin_crlf.fcf",
       4,
       2482,
       {6.2256, 12.9136, 17.4444, 90, 90, 90},
       "P 21 21 21",
       "mmm",
       {{2, 0, 0}, 5206.08, 124.54, 5444.25}},
      {"fcf_list4_gsas2_3a_twin.fcf",
       4,
       1465,
       {11.37, 11.37, 20.496, 90, 90, 120},
       "P 61",
       "6/m",
       {{-6, 8, -16}, 1391.94, 54.21, 1368.54}},
      {"fcf_list4_gsas2_S2dipyridyl.fcf",
       4,
       4508,
       {15.8489, 5.5008, 23.1175, 90, 96.916, 90},
       "P 1 21/c 1",
       "2/m",
       {{2, 0, 0}, 7400.26, 91.71, 7169.26}},
      {"fcf_list6_structurefinder_P-1.fcf",
       6,
       3174,
       {7.9492, 8.9757, 11.3745, 106.974, 91.963, 103.456},
       "P -1",
       "-1",
       {{1, 0, 0}, 1213.18, 23.57, 35.76 * 35.76}},
  };
  for (const Real_case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto path = realdata_file(c.file);
    // A skip leaves the whole test, not just this turn of the loop, so the first missing file also
    // ends the cases after it.
    if (path.empty()) GTEST_SKIP() << "no shared real data";
    const Model_read_result result = read_model_fcf(path.string());
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.list_code, c.list_code);
    EXPECT_EQ(result.rows_left_out, 0);
    const Model_data& data = result.data;
    // Fatal on a mismatch, because front() below needs at least one row.
    ASSERT_EQ(data.reflections.size(), c.rows);
    EXPECT_EQ(data.source, path.string());
    EXPECT_DOUBLE_EQ(data.cell.a, c.cell.a);
    EXPECT_DOUBLE_EQ(data.cell.c, c.cell.c);
    EXPECT_DOUBLE_EQ(data.cell.beta, c.cell.beta);
    EXPECT_DOUBLE_EQ(data.cell.gamma, c.cell.gamma);
    // The space group is optional and is dereferenced in the next check, so its absence has to
    // stop the test here.
    ASSERT_TRUE(data.space_group.has_value());
    EXPECT_EQ(data.space_group->symbol(), c.symbol);
    EXPECT_EQ(point_group_symbol(data.point_group), c.laue_class);
    const Model_reflection& first = data.reflections.front();
    EXPECT_EQ(first.hkl, c.first.hkl);
    EXPECT_DOUBLE_EQ(first.fo2, c.first.fo2);
    EXPECT_DOUBLE_EQ(first.sigma, c.first.sigma);
    // Relative, since for LIST 6 the value is a square worked out on reading: 35.76 * 35.76 =
    // 1278.7776. The values taken straight from the file are compared as doubles above.
    EXPECT_NEAR(first.fc2, c.first.fc2, 1e-9 * c.first.fc2);
  }
}

// A LIST 6 loop in another column order with an unobserved row, an absent one, a value
// that is no number and a sigma of 0: read by name, the last three left out.
TEST(ModelFcf, ItemsByNameAndRowsLeftOut) {
  // The columns run Fc, l, k, h, so the first row, 3.0 1 2 -3, is reflection -3 2 1 with Fc^2 = 9.
  // The status < marks a row as unobserved and does not exclude it, while - marks an absent one,
  // which is left out. Cell values carry their uncertainty in brackets, as in 5(1), which must be
  // read as 5.
  const std::string text =
      "data_x\n_shelx_refln_list_code 6\n"
      "_cell_length_a 5(1)\n_cell_length_b 6\n_cell_length_c 7\n"
      "_cell_angle_alpha 90\n_cell_angle_beta 100.5(2)\n_cell_angle_gamma 90\n"
      "loop_\n_symmetry_equiv_pos_as_xyz\n'x, y, z'\n'-x, y+1/2, -z+1/2'\n'-x, -y, -z'\n"
      "'x, -y-1/2, z-1/2'\n"
      "loop_\n_refln_F_calc\n_refln_index_l\n_refln_index_k\n_refln_index_h\n"
      "_refln_phase_calc\n_refln_F_squared_sigma\n_refln_F_squared_meas\n"
      "_refln_observed_status\n"
      "3.0 1 2 -3 180 0.5 9.5 o\n"
      "2.0 2 0 1 0 0.4 3.5 <\n"
      "1.0 0 1 0 0 0.3 0.2 -\n"
      "4.0 3 3 3 0 ? 15.0 o\n"
      "4.0 4 4 4 0 0 15.0 o\n";
  const Model_read_result result = read_model_fcf_text(text, "x.fcf");
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(result.list_code, 6);
  EXPECT_EQ(result.rows_left_out, 3);
  ASSERT_EQ(result.data.reflections.size(), 2u);
  const Model_reflection& first = result.data.reflections[0];
  EXPECT_EQ(first.hkl, (Miller_indices{-3, 2, 1}));
  EXPECT_DOUBLE_EQ(first.fo2, 9.5);
  EXPECT_DOUBLE_EQ(first.sigma, 0.5);
  EXPECT_DOUBLE_EQ(first.fc2, 9.0);
  EXPECT_EQ(result.data.reflections[1].hkl, (Miller_indices{1, 0, 2}));
  EXPECT_DOUBLE_EQ(result.data.cell.a, 5.0);
  EXPECT_DOUBLE_EQ(result.data.cell.beta, 100.5);
  // The last operation is written with -1/2 where the usual form has +1/2. Translations that
  // differ by a whole cell edge are the same, so the group is still found.
  EXPECT_EQ(result.data.space_group->symbol(), "P 1 21/c 1");
  EXPECT_EQ(point_group_symbol(result.data.point_group), "2/m");
}

// Each text has one fault and is otherwise complete, so the reason can only come from that fault.
// The shared pieces cell, p1 and list4 are valid on their own; a case leaves one out or puts a
// faulty one in its place.
TEST(ModelFcf, FilesThatAreRefused) {
  const std::string cell =
      "_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n"
      "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n";
  const std::string p1 = "loop_\n_space_group_symop_operation_xyz\n'x, y, z'\n";
  const std::string list4 =
      "loop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_refln_F_squared_calc\n"
      "_refln_F_squared_meas\n_refln_F_squared_sigma\n1 2 3 4.0 5.0 0.5\n";
  // A refusal has two parts: the message, and whether a loop of reflections was seen. The flag is
  // true even when the file fails later, for its cell or symmetry, and false for text that is no
  // CIF or a model without reflections.
  struct Case {
    const char* what;
    std::string text;
    bool reflection_loop;
    const char* error;  // a part of the reason
  };
  // The faulty cell has angles 10, 10 and 100: two angles must add up to more than the third, and
  // 10 + 10 does not reach 100. The operations that form no group lack their product: y, x, z
  // combined with -x, y, z is a fourfold rotation that is not in the list.
  const Case cases[] = {
      {"no CIF", "1 2 3 4.0 5.0\n", false, "not a CIF file"},
      {"a model without reflections", "data_m\n" + cell + p1, false, "no loop of reflections"},
      {"LIST 3: F, not F^2",
       "data_x\n" + cell + p1 +
           "loop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_refln_F_meas\n"
           "_refln_F_sigma\n1 2 3 4.0 0.5\n",
       true, "_refln_F_squared_meas"},
      {"no calculated value",
       "data_x\n" + cell + p1 +
           "loop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_refln_F_squared_meas\n"
           "_refln_F_squared_sigma\n1 2 3 4.0 0.5\n",
       true, "_refln_F_calc"},
      {"no cell", "data_x\n" + p1 + list4, true, "no _cell_length_a"},
      {"a cell that closes no parallelepiped",
       "data_x\n_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n_cell_angle_alpha 10\n"
       "_cell_angle_beta 10\n_cell_angle_gamma 100\n" +
           p1 + list4,
       true, "the cell"},
      {"no symmetry", "data_x\n" + cell + list4, true, "no symmetry"},
      {"operations that form no group",
       "data_x\n" + cell +
           "loop_\n_space_group_symop_operation_xyz\n'x, y, z'\n'y, x, z'\n"
           "'-x, y, z'\n" +
           list4,
       true, "do not form a group"},
      {"an operation that cannot be read",
       "data_x\n" + cell + "loop_\n_space_group_symop_operation_xyz\n'x, y, z'\n'x, q, z'\n" +
           list4,
       true, "cannot be read"},
      {"c as unique axis",
       "data_x\n" + cell + "loop_\n_space_group_symop_operation_xyz\n'x, y, z'\n'-x, -y, z+1/2'\n" +
           list4,
       true, "setting"},
      {"indices that are no whole numbers",
       "data_x\n" + cell + p1 +
           "loop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_refln_F_squared_calc\n"
           "_refln_F_squared_meas\n_refln_F_squared_sigma\n1 2.5 3 4.0 5.0 0.5\n",
       true, "not whole numbers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Model_read_result result = read_model_fcf_text(c.text, "x.fcf");
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.reflection_loop, c.reflection_loop);
    // Only a part of the message is compared, so its wording can change around the item or phrase
    // that tells the user what is wrong.
    EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
  }
}

// What decides is the first text that is neither blank nor comment: it has to begin with data_ in
// either case. A data_ inside a comment does not count, nor does the word data without its
// underscore.
TEST(ModelFcf, CifTextIsToldFromReflections) {
  struct Case {
    const char* what;
    std::string text;
    bool cif;
  };
  const Case cases[] = {
      {"an FCF header", "#\n# h,k,l, Fc-squared\n#\ndata_1b\n_shelx_refln_list_code 4\n", true},
      {"CR LF, blanks before the block", "\r\n   \r\n data_1b \r\n", true},
      {"a byte-order mark, upper case",
       "\xEF\xBB\xBF"
       "DATA_x\n",
       true},
      {"HKLF 4 lines", "   1   0   0  100.00    2.00\n   0   0   0    0.00    0.00\n", false},
      {"HKLF 4 line that touches", "   2   0   099998.01 1159.78\n", false},
      {"a comment, then numbers", "# data_x\n   1   2   3  4.0  5.0\n", false},
      {"empty", "", false},
      {"data without the underscore", "data x\n", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_cif_text(c.text), c.cif) << c.what;

  const auto fcf = realdata_file("fcf_list4_gsas2_1b_twin_crlf.fcf");
  const auto hkl = realdata_file("hklf4_crystals_bruce_shelx4.hkl");
  // The table above has already run, so a skip here loses only the checks on files.
  if (fcf.empty() || hkl.empty()) GTEST_SKIP() << "no shared real data";
  // One string serves the calls below. The first two must leave it empty, since a file that was
  // read and is no CIF is not an error; only the missing file may fill it. A false result alone
  // does not tell the two apart.
  std::string error;
  EXPECT_TRUE(is_cif_file(fcf.string(), error));
  EXPECT_FALSE(is_cif_file(hkl.string(), error));
  EXPECT_EQ(error, "");
  EXPECT_FALSE(is_cif_file("no such file.fcf", error));
  EXPECT_NE(error, "");
}

// The FCF file the tests make of the bruce data with cctbx's Fc^2 reads back as the same
// reflections as the HKLF 4 file with the model (Fc^2 on another scale: the ratio is one
// number).
TEST(ModelFcf, CctbxFcfOfTheBruceModel) {
  const auto cif = realdata_file("model_crystals_bruce_start.cif");
  const auto hkl = realdata_file("hklf4_crystals_bruce_shelx4.hkl");
  if (cif.empty() || hkl.empty()) GTEST_SKIP() << "no shared real data";
  if (!have_cctbx()) GTEST_SKIP() << "python3-cctbx not installed";
  // Comes after the skips because making the file needs cctbx as well as the real data.
  const auto fcf = bruce_model_fcf();
  ASSERT_FALSE(fcf.empty());
  EXPECT_EQ(fcf.parent_path().filename(), "generated");
  const Model_read_result from_fcf = read_model_fcf(fcf.string());
  ASSERT_TRUE(from_fcf.ok()) << from_fcf.error;
  const Model_read_result from_model = read_model_data(hkl.string(), cif.string());
  ASSERT_TRUE(from_model.ok()) << from_model.error;
  const auto& a = from_fcf.data.reflections;
  const auto& b = from_model.data.reflections;
  // The loop below pairs rows by position, so both readers must keep the same number of rows and
  // the same order.
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(from_fcf.data.point_group, from_model.data.point_group);
  EXPECT_NEAR(from_fcf.data.cell.gamma, from_model.data.cell.gamma, 1e-4);
  // The first reflection fixes the scale for all others, so the rounding of its Fc^2 enters every
  // comparison; the relative part of the tolerance below leaves room for that.
  const double ratio = a[0].fc2 / b[0].fc2;
  for (std::size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(i);
    // Fatal, since one row out of step would make every later comparison fail as well.
    ASSERT_EQ(a[i].hkl, b[i].hkl);
    // The HKL file's values are held in single precision.
    EXPECT_NEAR(a[i].fo2, b[i].fo2, 1e-3 + 1e-7 * a[i].fo2);
    EXPECT_NEAR(a[i].sigma, b[i].sigma, 1e-3 + 1e-7 * a[i].sigma);
    // Fc^2 written with 3 decimals.
    EXPECT_NEAR(a[i].fc2, ratio * b[i].fc2, 1e-3 + 1e-5 * a[i].fc2);
  }
}

}  // namespace
