// The reflections of a refined (or just solved) model: observed Fo^2 with its sigma beside the
// model's Fc^2, with the crystal they belong to. Read from an FCF file (LIST 4 or 6) or formed
// from an HKLF 4 file and a model CIF; the twin-law search scores candidate laws against it.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include "crystal/unit_cell.h"
#include "symmetry/miller_indices.h"
#include "symmetry/space_group.h"

struct Model_reflection {
  Miller_indices hkl;
  double fo2 = 0.0;    // observed F^2 (the intensity on the scale of the data)
  double sigma = 0.0;  // sigma(Fo^2)
  double fc2 = 0.0;    // F^2 of the model (on its own scale; the search fits the scale k)
};

struct Model_data {
  std::vector<Model_reflection> reflections;
  Unit_cell cell;                          // always present: the search needs the metric
  std::optional<Space_group> space_group;  // when the source names one (symmetry operations)
  int32_t point_group = 1;                 // the Laue-class equivalence used for Fc^2(h')
  std::string source;                      // what the reflections came from, for the report
  // F^2 of the model at any indices, on the scale of fc2, where the model can compute it (a
  // model CIF); empty for an FCF file, which holds only its own reflections.
  std::function<double(Miller_indices)> f_squared_at;
};

// Model data read from files, or the reason there are none.
struct Model_read_result {
  Model_data data;
  int32_t list_code = 0;      // an FCF file's _shelx_refln_list_code (0 where it gives none)
  int32_t rows_left_out = 0;  // rows without a number for Fo^2, sigma or Fc^2, or sigma <= 0
  // A loop of _refln_index_h was found: the file is an FCF of some LIST, where a failed
  // reading means a LIST without the items needed rather than no FCF file at all.
  bool reflection_loop = false;
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};
