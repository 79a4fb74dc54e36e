// The CIF of the quality verb (--cif): the request with its blocks, the twinning items and the
// overloads counted as measured.
#pragma once

#include <optional>
#include <string>

#include "batch/crystal_choice.h"
#include "data_set/data_set.h"
#include "hklf5/file_form.h"
#include "quality/merging_quality.h"
#include "twin/twin_analysis.h"

// --twin-law: nine numbers, or "cell" for the laws of the unit cell; read before the file.
struct Twin_law_option {
  bool of_cell = false;
  std::optional<Real_matrix> given;
};

// Reads --twin-law; a warning where no --cif would use it.
Twin_law_option read_twin_law_option(const std::string& twin_law, const std::string& cif_file);

// Writes the CIF of the figures to cif_file: the blocks, the overloads of overload_set counted
// as measured, the twinning items (twins: the laws of an HKLF 5 file, or null; twin_law for
// HKLF 4 data).
void write_quality_cif(const std::string& file_name, const std::string& cif_file, bool per_batch,
                       const Quality_report& report, const std::string& symbol,
                       const Space_group* group, double wavelength, const File_form& form,
                       const Twin_analysis* twins, Data_set& overload_set, const Data_set& data,
                       const Quality_request& request, const Twin_law_option& twin_law,
                       const Symmetry_choice& symmetry);
