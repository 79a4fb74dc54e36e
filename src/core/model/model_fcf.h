// Reading the reflections of a refinement from an FCF file (a CIF) by its item names: Fo^2,
// sigma(Fo^2) and Fc^2 (LIST 4, or any loop that holds _refln_F_squared_calc), or Fc from
// _refln_F_calc with its phase (LIST 6), with the cell and the symmetry of the file.
#pragma once

#include <string>
#include <string_view>

#include "fcf/fcf.h"
#include "model/model_data.h"

// Whether a text is a CIF (an FCF file) rather than a reflection file: its first line that is
// neither blank nor a comment opens a data block (data_..., any case), after a UTF-8
// byte-order mark. A reflection file starts with numbers.
bool is_cif_text(std::string_view text);
// The same for a file, from its first 64 KiB; false with the reason in error when it cannot
// be read.
bool is_cif_file(const std::string& name, std::string& error);

// The data block that holds the loop of _refln_index_h (the first such block); its
// reflections as Model_data, the search's Fc^2 on the file's scale:
//   _refln_F_squared_meas, _refln_F_squared_sigma   Fo^2 and its sigma (required)
//   _refln_F_squared_calc                           Fc^2 (LIST 4; LIST 8 files hold it too)
//   _refln_F_calc (with _refln_phase_calc)          Fc, squared (LIST 6)
// Rows whose status (_refln_observed_status) is "-", systematically absent, carry no fit
// and are left out and counted, as are rows with a value that is no number or sigma <= 0.
// Cell and space group from the block (see cif_crystal.h); the point group is the Laue
// class of the space group. source names the text in errors and in the result.
Model_read_result read_model_fcf_text(std::string_view text, const std::string& source);
// The same from a file (at most 1 GiB).
Model_read_result read_model_fcf(const std::string& file_name);

// The rows an HKL file is written with (h, k, l, Fo^2, sigma), as the conversion of a LIST 8
// file reads them: the values in single precision.
std::vector<Fcf_row> hkl_rows(const Model_data& data);
