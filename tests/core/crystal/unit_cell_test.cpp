// Unit cells: d-spacings from the reciprocal metric in the crystal systems, the rejection of
// cells that enclose no volume, and the CELL line of the files found beside reflection files.
#include "crystal/unit_cell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core_test_support.h"
#include "crystal/cell_file.h"

namespace {

// The check is an EXPECT because a googletest ASSERT returns without a value and so cannot stand
// in a function that returns double. After a refused cell the failure is recorded and the division
// below still runs, so the spacing it returns then means nothing.
double d_spacing(const Unit_cell& cell, int32_t h, int32_t k, int32_t l) {
  const Metric_result result = reciprocal_metric(cell);
  EXPECT_TRUE(result.ok()) << result.error;
  // The metric gives 1/d^2, so the spacing is the inverse root. The indices 0 0 0 have no spacing
  // (1/d^2 is zero), and no caller passes them.
  return 1.0 / std::sqrt(result.metric.one_over_d_squared({h, k, l}));
}

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

TEST(UnitCell, DSpacingsFollowTheTextbookFormulas) {
  // Monoclinic, b unique: 1/d^2 = (h^2/a^2 + l^2/c^2 - 2hl cos(beta)/(ac)) / sin^2(beta)
  // + k^2/b^2.
  const Unit_cell monoclinic{5.0, 6.0, 7.0, 90.0, 100.0, 90.0};
  // The cosine of an obtuse beta is negative (about -0.174 for 100 degrees), so the cross term
  // -2hl cos(beta)/(ac) raises 1/d^2 when h and l have the same sign and lowers it when they
  // differ.
  const double sb = std::sin(radians(100.0)), cb = std::cos(radians(100.0));
  // With h = l = 1 and ac = 35: (0.04 + 0.02041 + 0.00992) / 0.96985 = 0.07252, so d is about
  // 3.713.
  const double s_101 = (1.0 / 25.0 + 1.0 / 49.0 - 2.0 * cb / 35.0) / (sb * sb);
  // Here hl = -6, so -2hl is +12 and the cross term is written with a plus. The k term 1/36 stays
  // outside the division by sin^2(beta), because b is perpendicular to the a c plane.
  const double s_2m13 =
      (4.0 / 25.0 + 9.0 / 49.0 + 2.0 * 2.0 * 3.0 * cb / 35.0) / (sb * sb) + 1.0 / 36.0;
  // Hexagonal: 1/d^2 = 4/3 (h^2 + hk + k^2)/a^2 + l^2/c^2.
  const Unit_cell hexagonal{3.0, 3.0, 5.0, 90.0, 90.0, 120.0};
  // The expected spacings come from the closed formula of each crystal system, not from the metric
  // under test. For hexagonal 1 1 2, h^2 + hk + k^2 = 3, which gives 4/9 + 4/25 = 0.6044 and d of
  // about 1.286.
  const struct {
    const char* what;
    Unit_cell cell;
    int32_t h, k, l;
    double d;
  } cases[] = {
      {"cubic 100", {10.0, 10.0, 10.0, 90.0, 90.0, 90.0}, 1, 0, 0, 10.0},
      {"cubic 111", {10.0, 10.0, 10.0, 90.0, 90.0, 90.0}, 1, 1, 1, 10.0 / std::sqrt(3.0)},
      {"orthorhombic 234",
       {4.0, 5.0, 6.0, 90.0, 90.0, 90.0},
       2,
       3,
       4,
       1.0 / std::sqrt(4.0 / 16.0 + 9.0 / 25.0 + 16.0 / 36.0)},
      {"monoclinic 010", monoclinic, 0, 1, 0, 6.0},
      {"monoclinic 100", monoclinic, 1, 0, 0, 5.0 * sb},
      {"monoclinic 101", monoclinic, 1, 0, 1, 1.0 / std::sqrt(s_101)},
      {"monoclinic -2 1 3", monoclinic, -2, 1, 3, 1.0 / std::sqrt(s_2m13)},
      {"hexagonal 100", hexagonal, 1, 0, 0, 1.0 / std::sqrt(4.0 / 27.0)},
      {"hexagonal 1 1 2", hexagonal, 1, 1, 2, 1.0 / std::sqrt(4.0 / 3.0 * 3.0 / 9.0 + 4.0 / 25.0)},
  };
  for (const auto& c : cases) {
    // The tolerance scales with the spacing, so a spacing of 10 and one of 1.3 are held to the
    // same relative accuracy.
    EXPECT_NEAR(d_spacing(c.cell, c.h, c.k, c.l), c.d, 1e-12 * c.d) << c.what;
  }
}

TEST(UnitCell, TriclinicMetricIsTheInverseOfTheDirectOne) {
  // The real P-1 cell of the twinned data set; G* G must be the unit matrix.
  const Unit_cell cell{7.28550, 12.39540, 16.47080, 98.32998, 90.80698, 99.24500};
  const Metric_result result = reciprocal_metric(cell);
  // The test stops here on a refused cell, since the products below need a usable metric.
  ASSERT_TRUE(result.ok());
  const Reciprocal_metric& m = result.metric;
  const double ca = std::cos(radians(cell.alpha)), cb = std::cos(radians(cell.beta)),
               cg = std::cos(radians(cell.gamma));
  // The direct metric holds the dot products of the axes: squared lengths on the diagonal, and off
  // it the product of two lengths and the cosine of the angle between them (gamma for a b, beta
  // for a c, alpha for b c).
  const double g[3][3] = {{cell.a * cell.a, cell.a * cell.b * cg, cell.a * cell.c * cb},
                          {cell.a * cell.b * cg, cell.b * cell.b, cell.b * cell.c * ca},
                          {cell.a * cell.c * cb, cell.b * cell.c * ca, cell.c * cell.c}};
  // The metric keeps six numbers, and the symmetric matrix is filled out from them.
  const double gs[3][3] = {{m.g11, m.g12, m.g13}, {m.g12, m.g22, m.g23}, {m.g13, m.g23, m.g33}};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      double product = 0.0;
      for (int n = 0; n < 3; ++n) product += gs[i][n] * g[n][j];
      EXPECT_NEAR(product, i == j ? 1.0 : 0.0, 1e-12) << i << j;
    }
  }
  // The volume is checked apart from the metric, to the four decimals written here.
  EXPECT_NEAR(cell_volume(cell), 1451.5508, 1e-4);
}

TEST(UnitCell, CellsThatAreNoCellsAreRefusedWithTheReason) {
  // Each reason is looked for as a part of the message, so the message may say more. In the angle
  // rows, 60 + 60 is less than 150, so the axes cannot meet, and 120 three times makes 360, so
  // they lie flat in one plane. For lengths of 1e70 the squares (1e140) still fit a double but the
  // squared volume (1e420) does not.
  const struct {
    Unit_cell cell;
    const char* reason;
  } cases[] = {
      {{0.0, 5.0, 5.0, 90.0, 90.0, 90.0}, "cell length a = 0 is not a positive number"},
      {{5.0, -5.0, 5.0, 90.0, 90.0, 90.0}, "cell length b = -5 is not a positive number"},
      {{5.0, 5.0, NAN, 90.0, 90.0, 90.0}, "cell length c = nan is not a positive number"},
      {{5.0, 5.0, 5.0, 0.0, 90.0, 90.0}, "cell angle alpha = 0 is not between 0 and 180"},
      {{5.0, 5.0, 5.0, 90.0, 180.0, 90.0}, "cell angle beta = 180 is not between 0 and 180"},
      // One angle larger than the other two together, and three that add up to 360 degrees.
      {{5.0, 5.0, 5.0, 60.0, 60.0, 150.0}, "the cell angles 60 60 150 enclose no volume"},
      {{5.0, 5.0, 5.0, 120.0, 120.0, 120.0}, "the cell angles 120 120 120 enclose no volume"},
      // Lengths that overflow or underflow the metric: the d-spacings would not be numbers.
      {{1e-200, 1e-200, 1e-200, 90.0, 90.0, 90.0}, "gives d-spacings that are not finite"},
      {{1e200, 1e200, 1e200, 90.0, 90.0, 90.0}, "gives d-spacings that are not finite"},
      {{1e70, 1e70, 1e70, 90.0, 90.0, 90.0}, "gives d-spacings that are not finite"},
      {{1e-200, 5.0, 5.0, 90.0, 100.0, 90.0}, "gives d-spacings that are not finite"},
      {{5.0, 5.0, INFINITY, 90.0, 90.0, 90.0}, "cell length c = inf is not a positive number"},
  };
  for (const auto& c : cases) {
    const Metric_result result = reciprocal_metric(c.cell);
    EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
  }
  // Neighbours of the refused cells that must pass: three angles of 100 add up to 300, below 360,
  // so they enclose a volume.
  EXPECT_TRUE(reciprocal_metric({5.0, 5.0, 5.0, 100.0, 100.0, 100.0}).ok());
  // Extreme lengths alone are no reason to refuse: here the squares and their inverses stay finite
  // and the volume is 5.
  EXPECT_TRUE(reciprocal_metric({1e-20, 1e20, 5.0, 90.0, 90.0, 90.0}).ok());
}

TEST(CellFile, CellLinesOfTheUsualFiles) {
  // Seven numbers can be a wavelength and a cell or a cell and its volume, and the last number
  // decides. In 10 11 12 90 90 90 1320 it equals 10 * 11 * 12, so it is the volume. In 1.0 10 11
  // 12 90 90 90 the last 90 is not the volume of a cell 1 10 11 12 90 90 (about 22.9), so the
  // first number is the wavelength.
  const struct {
    const char* what;
    const char* text;
    Unit_cell cell;
    double wavelength;  // 0: the file gives none
  } cases[] = {
      {"SHELX instructions: wavelength first",
       "TITL x\nCELL 0.71073 7.2855 12.3954 16.4708 98.33 90.807 99.245\nZERR 2 0 0 0 0 0 0\n",
       {7.2855, 12.3954, 16.4708, 98.33, 90.807, 99.245},
       0.71073},
      {"keyword in lower case, indented",
       "  cell 1.54184 10 11 12 90 95 90\n",
       {10, 11, 12, 90, 95, 90},
       1.54184},
      {"parameter file: volume last, CELLSD ignored",
       "CELLSD 0.001 0.001 0.001 0.01 0.01 0.01 0.1\nCELL 10 11 12 90 90 90 1320\n",
       {10, 11, 12, 90, 90, 90},
       0},
      {"seven numbers whose last is no volume read as SHELX",
       "CELL 1.0 10 11 12 90 90 90\n",
       {10, 11, 12, 90, 90, 90},
       1.0},
      {"six numbers", "CELL 10 11 12 90 90 90\n", {10, 11, 12, 90, 90, 90}, 0},
      {"CR-only line ends",
       "TITL x\rCELL 0.71073 7.21 5.63 7.25 90 90.8 90\rZERR 2 0 0 0 0 0 0\r",
       {7.21, 5.63, 7.25, 90, 90.8, 90},
       0.71073},
      {"CIF items with CR-only line ends",
       "_cell_length_a 5\r_cell_length_b 6\r_cell_length_c 7\r_cell_angle_alpha 90\r"
       "_cell_angle_beta 91\r_cell_angle_gamma 90\r",
       {5, 6, 7, 90, 91, 90},
       0},
      {"CIF items with standard uncertainties",
       "_cell_length_a 7.7160(3)\n_cell_length_b 8.6638(4)\n_cell_length_c 10.8118(5)\n"
       "_cell_angle_alpha 90\n_cell_angle_beta 102.982(2)\n_cell_angle_gamma 90\n",
       {7.716, 8.6638, 10.8118, 90, 102.982, 90},
       0},
      {"CIF items with the wavelength",
       "_diffrn_radiation_wavelength 1.54184\n_cell_length_a 5\n_cell_length_b 6\n"
       "_cell_length_c 7\n_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n",
       {5, 6, 7, 90, 90, 90},
       1.54184},
  };
  for (const auto& c : cases) {
    const Cell_read_result result = read_cell_text(c.text);
    ASSERT_TRUE(result.ok()) << c.what << ": " << result.error;
    // Exact equality is meant: the text and the literal are the same decimal number and must round
    // to the same double. 7.7160(3) has to give 7.716, with the uncertainty in brackets dropped.
    EXPECT_EQ(result.cell.a, c.cell.a) << c.what;
    EXPECT_EQ(result.cell.b, c.cell.b) << c.what;
    EXPECT_EQ(result.cell.c, c.cell.c) << c.what;
    EXPECT_EQ(result.cell.alpha, c.cell.alpha) << c.what;
    EXPECT_EQ(result.cell.beta, c.cell.beta) << c.what;
    EXPECT_EQ(result.cell.gamma, c.cell.gamma) << c.what;
    EXPECT_EQ(result.wavelength, c.wavelength) << c.what;
  }
  // A CELL line with three numbers is an error and not a cell filled up with defaults.
  EXPECT_FALSE(read_cell_text("TITL x\nCELL 0.7 10 11\nEND\n").ok());
  // A path that cannot be opened is reported through the result too.
  EXPECT_FALSE(read_cell_file("/nonexistent/x.ins").ok());
}

// Six numbers are read as a b c alpha beta gamma, and the result says so: a SHELX CELL line
// that lost one value looks the same. Seven numbers need no word.
TEST(CellFile, SixNumbersSayWhichReadingWasTaken) {
  // This line is a wavelength and a cell without its last angle. Read as six parameters it gives a
  // = 0.71073 and angles 7.25, 90 and 90.8, which still enclose a volume, so only the note can
  // warn the user.
  const Cell_read_result six = read_cell_text("CELL 0.71073 7.21 5.63 7.25 90 90.8\n");
  ASSERT_TRUE(six.ok());
  EXPECT_EQ(six.cell.a, 0.71073);
  EXPECT_NE(six.note.find("six numbers, read as a b c alpha beta gamma"), std::string::npos)
      << six.note;
  EXPECT_EQ(read_cell_text("CELL 0.71073 7.21 5.63 7.25 90 90.8 90\n").note, "");
  EXPECT_EQ(read_cell_text("CELL 10 11 12 90 90 90 1320\n").note, "");
  EXPECT_EQ(read_cell_text("_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n"
                           "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n")
                .note,
            "");
}

// A cell file is read whole, so a device (whose stream need not end) and a file beyond a sane
// size are refused before their bytes pile up.
// The space group from the symmetry operations beside the cell: SHELX LATT and SYMM (LATT 1
// where the line is missing; a positive LATT adds the inversion, |LATT| the centring), or a
// CIF's loop of operations; operations of no space group, or a triplet that is none, say so.
TEST(CellFile, SymmetryOperationsGiveTheSpaceGroup) {
  const std::string cell = "CELL 0.71073 7.7 11.1 20.9 90 90 90\n";
  const std::string cif_cell =
      "data_x\n_cell_length_a 7.7\n_cell_length_b 8.7\n_cell_length_c 10.8\n"
      "_cell_angle_alpha 90\n_cell_angle_beta 103\n_cell_angle_gamma 90\n";
  // Worked rows: LATT -1 adds no inversion, so the identity and three SYMM lines make the four
  // operations of P 21 21 21. Without a LATT line the inversion is added, and one SYMM line is
  // enough for the four of P 1 21/c 1. A file with no symmetry at all leaves group, source and
  // note empty.
  const struct {
    std::string text;
    const char* space_group;
    const char* source;
    const char* note;  // part of the note; empty: none
  } cases[] = {
      {cell + "LATT -1\nSYMM -x+1/2,-y, z+1/2\nSYMM -x, y+1/2,-z+1/2\nSYMM  x+1/2,-y+1/2,-z\n",
       "P 21 21 21", "LATT -1 and 3 SYMM lines", ""},
      {cell + "SYMM -X, 1/2+Y, 1/2-Z\n", "P 1 21/c 1", "no LATT (LATT 1) and 1 SYMM line", ""},
      {cell + "latt -7\nsymm x, -y, 1/2+z\n", "C 1 c 1", "LATT -7 and 1 SYMM line", ""},
      {cell + "LATT 1\n", "P -1", "LATT 1 and 0 SYMM lines", ""},
      {cell + "TITL x\nSFAC C\n", "", "", ""},
      {cell + "LATT -1\nSYMM x+1/3,y,z\n", "", "LATT -1 and 1 SYMM line", "LATT -1 and 1 SYMM"},
      {cell + "LATT -1\nSYMM -x,q,z\n", "", "LATT -1 and 1 SYMM line", "LATT -1 and 1 SYMM line:"},
      {cell + "LATT 9\n", "", "LATT line", "LATT 9 is not a lattice type"},
      {cif_cell + "loop_\n_space_group_symop_id\n_space_group_symop_operation_xyz\n1 'x, y, z'\n"
                  "2 '-x, y+1/2, -z'\n",
       "P 1 21 1", "CIF symmetry loop", ""},
      {cif_cell + "loop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\n-x,-y,-z\nx+1/2,y+1/2,z\n"
                  "-x+1/2,-y+1/2,-z\n",
       "C -1", "CIF symmetry loop", ""},
  };
  for (const auto& c : cases) {
    const Cell_read_result result = read_cell_text(c.text);
    // Symmetry that cannot be used does not spoil the cell: the rows with a bad triplet or LATT 9
    // must still read as ok, with an empty space group and the reason in the note.
    ASSERT_TRUE(result.ok()) << result.error << "\n" << c.text;
    EXPECT_EQ(result.space_group, c.space_group) << c.text;
    EXPECT_EQ(result.symmetry_source, c.source) << c.text;
    // The empty case needs its own comparison, because searching for an empty string succeeds in
    // every note and would check nothing.
    if (*c.note == '\0') {
      EXPECT_EQ(result.symmetry_note, "") << c.text;
    } else {
      EXPECT_NE(result.symmetry_note.find(c.note), std::string::npos)
          << result.symmetry_note << "\n"
          << c.text;
    }
  }
}

TEST(CellFile, DevicesAndHugeFilesAreRefused) {
  Temp_dir dir;
  const std::string huge = (dir.path() / "huge.ins").string();
  {
    std::FILE* file = std::fopen(huge.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const std::string block(1 << 20, ' ');
    // The bound is inclusive, so one block of 1 MiB more than the limit is written: 65 blocks for
    // a limit of 64 MiB.
    for (std::size_t i = 0; i <= max_cell_file_size >> 20; ++i) {
      std::fwrite(block.data(), 1, block.size(), file);
    }
    // A readable CELL line ends the file, so the refusal can only come from the size and not from
    // a missing cell.
    std::fputs("\nCELL 0.7 10 11 12 90 90 90\n", file);
    // Closing writes out the buffered bytes, so the file has its full size before it is read.
    std::fclose(file);
  }
  EXPECT_EQ(read_cell_file(huge).error, "larger than 64 MiB: no file of cell parameters");
#ifndef _WIN32
  // This device delivers zeros without end, so a reader that did not check the kind of file first
  // would not reach an end of file. Windows has no such path.
  EXPECT_EQ(read_cell_file("/dev/zero").error, "not a regular file");
#endif
}

TEST(CellFile, RealFilesCarryingACellAfterTheirReflections) {
  // An instruction file's header and an integration program's note behind the 0 0 0 line.
  const struct {
    const char* name;
    Unit_cell cell;
  } cases[] = {
      {"hklf4_finalcif_SH2185_Cu.hkl", {7.719213, 11.067203, 20.936588, 90, 90, 90}},
      {"hklf4_finalcif_DK_Zucker2_batches.hkl", {7.720, 8.667, 10.814, 90.006, 102.988, 90.023}},
  };
  for (const auto& c : cases) {
    const auto path = realdata_file(c.name);
    // The skip leaves the whole test at the first file that is not there, so the remaining rows
    // are not tried either.
    if (path.empty()) GTEST_SKIP() << "real data not available";
    const Cell_read_result result = read_cell_file(path.string());
    ASSERT_TRUE(result.ok()) << c.name << ": " << result.error;
    // The numbers must match exactly, which shows that they come from the cell text and not from a
    // reflection line read as a cell.
    EXPECT_EQ(result.cell.a, c.cell.a) << c.name;
    EXPECT_EQ(result.cell.c, c.cell.c) << c.name;
    EXPECT_EQ(result.cell.beta, c.cell.beta) << c.name;
    EXPECT_EQ(result.cell.gamma, c.cell.gamma) << c.name;
  }
}

}  // namespace
