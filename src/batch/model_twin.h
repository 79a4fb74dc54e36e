// dravelkorn twin MODEL.fcf and dravelkorn twin DATA.hkl --model MODEL.cif: the twin-law search
// against a refined (or just solved) model, its text or JSON, the plot and the HKLF 5 file.
#pragma once

#include <optional>
#include <string>

#include "symmetry/miller_indices.h"

struct Model_twin_options {
  std::string file_name;   // an FCF file, or the HKLF 4 data with model_file
  std::string model_file;  // a model CIF (empty: file_name is an FCF file)
  int32_t max_index = 12;
  double max_obliquity = 10.0;
  int32_t worst = 50;
  int32_t keep = 20;
  double overlap = 0.0;  // 0: the scan
  std::optional<Real_matrix> law;
  std::string plot_file;
  std::string hkl_file;  // the data for the HKLF 5 file
  std::string output;    // the HKLF 5 file
  bool json = false;
};

int run_model_twin(const Model_twin_options& options);
