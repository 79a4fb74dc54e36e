// The unit cell as the files beside a reflection file give it: the CELL line of a SHELX
// instruction or result file, of an integration program's parameter file or note, or the
// _cell_ items of a CIF.
#pragma once

#include <string>
#include <string_view>

#include "crystal/unit_cell.h"

struct Cell_read_result {
  Unit_cell cell;
  std::string source;             // which line or items gave the cell
  double wavelength = 0.0;        // angstrom, where the file gives it; 0 when it does not
  bool wavelength_given = false;  // the file gives one (also an unusable one, such as 0)
  // Set when the line allows another reading the user should know of: a CELL line of six
  // numbers is read as a b c alpha beta gamma, although a SHELX CELL line that lost a value
  // looks the same.
  std::string note;
  // The space group of the file's symmetry operations: SHELX LATT and SYMM lines, or a CIF's
  // loop of _space_group_symop_operation_xyz (or _symmetry_equiv_pos_as_xyz), matched to a
  // setting of the International Tables by gemmi. Empty where the file gives no operations;
  // symmetry_note then empty too, else it says why no group was found.
  std::string space_group;      // extended Hermann-Mauguin symbol ("P 21 21 21")
  std::string symmetry_source;  // "LATT -1 and 3 SYMM lines", "CIF symmetry loop"
  std::string symmetry_note;
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};

// The first line whose first word is CELL (any case) with six or seven numbers after it:
//   CELL lambda a b c alpha beta gamma   (SHELX .ins/.res, and the notes that copy it)
//   CELL a b c alpha beta gamma volume   (integration parameter files, .p4p)
//   CELL a b c alpha beta gamma
// Seven numbers are read in the second form when the last is the volume of the cell the
// first six describe (within 0.5 %), else in the first, whose lambda is the wavelength.
// Without such a line, the CIF items _cell_length_a ... _cell_angle_gamma (standard
// uncertainties in parentheses ignored), and _diffrn_radiation_wavelength where present.
// The symmetry operations are looked for in the same text (see space_group above).
Cell_read_result read_cell_text(std::string_view text);
// The same from a file; a device is refused ("not a regular file") as a reflection file is,
// and so is a file larger than max_cell_file_size.
inline constexpr std::size_t max_cell_file_size = std::size_t{64} << 20;
Cell_read_result read_cell_file(const std::string& file_name);
