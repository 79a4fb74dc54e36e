// The merging figures as the data items of the IUCr Core CIF dictionary (CIF 1.1) that
// refinement programs write and journals' checks read: one data block per table (the data
// merged, or each twin component of an HKLF 5 file).
#pragma once

#include <array>
#include <limits>
#include <string>
#include <vector>

#include "quality/merging_quality.h"
#include "symmetry/miller_indices.h"

// The resolution of the journals' "full" completeness: sin(theta)/lambda = 0.6 per angstrom
// (d = 0.833 angstrom).
constexpr double full_sin_theta_over_lambda = 0.6;

struct Cif_block {
  std::string name;     // the data block's name, after data_ (made safe for CIF)
  std::string comment;  // the line that says what the block describes
  const Quality_line* line = nullptr;
  // Overloads among the block's reflections (absences and the cut-off as for the rest): set
  // aside from every figure, yet measured, so counted in _diffrn_reflns_number.
  int32_t overloads = 0;
};

// One twin individual for the twinning items of the IUCr CIF dictionaries (TWIN_INDIVIDUAL):
// the matrix U that takes the reference individual's indices to this one's, (h' k' l')^T =
// U (h k l)^T, row by row; the identity for the reference.
struct Cif_twin_individual {
  std::string id;
  double mass_fraction = std::numeric_limits<double>::quiet_NaN();  // NaN: not known ('?')
  Real_matrix matrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
  bool matrix_known = true;  // false: the matrix items are '?'
};

struct Cif_request {
  std::string file_name;           // of the reflections, for the header comment
  std::string point_group;         // symbol
  std::string space_group;         // symbol; empty: none given
  double wavelength = 0.0;         // angstrom; 0: unknown (theta items left out)
  std::vector<std::string> notes;  // comment lines for the header
  std::vector<Cif_block> blocks;
  // The twin individuals, written in the first block; none: no twinning items.
  std::vector<Cif_twin_individual> twin_individuals;
  std::string twin_details;  // how the laws were found, for _twin_special_details
};

// The CIF text. Figures that cannot be formed are written as '?' (unknown).
std::string merging_cif(const Quality_report& report, const Cif_request& request);

// A data block name made of the characters CIF allows in one: printable ASCII other than
// blanks, the first not one that starts a reserved word; at most 70 characters after data_.
std::string cif_block_name(const std::string& text);
