// The crystal a verb is told of on the command line: the point group and space group (-p,
// --space-group) and the unit cell (--cell, --ins), chosen by one rule and with one set of
// warnings for every verb.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "crystal/unit_cell.h"
#include "data_set/data_set.h"
#include "quality/merging_quality.h"
#include "report/twinning_tests_report.h"
#include "symmetry/space_group.h"

struct Symmetry_choice {
  int32_t point_group = 1;
  bool point_group_given = false;
  std::optional<Space_group> space_group;
};

// The point group from -p (nullopt: not given), else the space group's. A space group whose
// Laue class differs from that of -p is a usage error; a -p of the same Laue class that is
// neither the space group's point group nor its Laue class is taken with a warning. A space
// group in a setting outside the 37 needs -p (its Laue class cannot be compared with the
// list's). Without either, point group 1, or a usage error where the verb needs a point group.
Symmetry_choice choose_symmetry(const std::optional<std::string>& point_group,
                                const std::string& space_group, bool point_group_needed);

// The space group the verb is to take: --space-group where given, else the one that the
// symmetry operations of --ins give (LATT and SYMM, or a CIF's symmetry loop), else none
// (empty). Operations that match no space group are a warning.
std::string space_group_with_ins(const std::string& space_group, const std::string& ins_file);
// Once the symmetry is chosen: a warning where --space-group was given and the --ins file's
// operations give another group (--space-group wins).
void warn_of_other_ins_space_group(const Symmetry_choice& choice, const std::string& space_group,
                                   const std::string& ins_file);

struct Cell_choice {
  Unit_cell cell;
  std::string source;       // "--cell", or "FILE, CELL line N" (or the CIF items)
  bool from_file = false;   // read from --ins
  double wavelength = 0.0;  // the file's, where it gives one; 0 otherwise
};

// A rhombohedral space group in hexagonal axes (R 3:H) with a cell in rhombohedral axes (a = b = c,
// alpha = beta = gamma, not 90) would take two thirds of the reflections for absent: a usage
// error (fail_file for a cell from --ins) that says so. The point-group list has no setting
// in rhombohedral axes, so the cell must be given in hexagonal axes.
void check_setting_fits_cell(const Symmetry_choice& symmetry, const Cell_choice& cell);

// Whether a wavelength is usable: finite and from 0.01 to 10 angstrom.
bool usable_wavelength(double wavelength);

// The cell of --ins (read; a file without a cell or a cell that is no cell is fail_file, a
// CELL line of six numbers a warning; a wavelength given that is not usable is fail_file) or of
// --cell (a cell that is no cell is fail_usage); nullopt when neither is given.
std::optional<Cell_choice> choose_cell(const std::vector<double>& cell,
                                       const std::string& ins_file);

// The reciprocal metric of the cell given as six numbers (--cell) or read from a file (--ins),
// for the overlap of a non-integer twin law: a cell that is no cell is a usage error for --cell
// and a file error for --ins, as quality reports them. source names where the cell came from.
Reciprocal_metric overlap_cell_metric(const std::vector<double>& cell, const std::string& ins_file,
                                      std::string& source);

// The symmetry and cell the twinning tests need, from -p, --space-group, --max-obliquity (above
// 0, at most 10 degrees) and the cell (optional here), and the words the report gives of them.
struct Twinning_choice {
  int32_t point_group = 1;  // for the overlap-group analysis
  Crystal crystal;          // the space group and the cell
  Twinning_report_context context;
};
Twinning_choice choose_twinning_crystal(const std::optional<std::string>& point_group,
                                        const std::string& space_group,
                                        const std::vector<double>& cell,
                                        const std::string& ins_file, double max_obliquity);

// The possible reflections are counted only so far out (see Counting_bound): a few far lines
// are left out of the request's figures with a warning, a cell that puts much of the data out
// there is refused (fail_file for a cell from --ins, else fail_usage).
void apply_counting_bound(const Data_set& data, const Cell_choice& chosen, int32_t point_group,
                          Quality_request& request);
