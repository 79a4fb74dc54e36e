// A structure model read from a CIF (atom sites with occupancies and Uiso or Uij, cell,
// symmetry, anomalous dispersion) and the F^2 it gives for the indices of an HKLF 4 file:
// the model data of the twin-law search straight after a structure solution.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gemmi/small.hpp>

#include "model/model_data.h"
#include "twin/intensity_statistics.h"

struct Model_structure {
  // The atom sites as gemmi's small-molecule reader takes them (fractional coordinates, the
  // crystallographic occupancy: divided by the site multiplicity of a special position,
  // Uiso or Uij), with the cell and its symmetry images.
  gemmi::SmallStructure structure;
  Unit_cell cell;
  Space_group space_group;
  int32_t point_group = 1;  // the Laue class of the space group (1 to 37)
  // f' and f'' per site, from the CIF's _atom_type_scat_dispersion_real/imag, or where the
  // CIF gives none, from the Cromer-Liberman calculation at its wavelength, or 0 without one.
  std::vector<double> f_prime;
  std::vector<double> f_double_prime;
  std::string dispersion;  // where f' and f'' came from, for the report
  std::string source;
};

struct Model_structure_result {
  Model_structure model;
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};

// The first data block with atom sites (_atom_site_fract_x); its cell and symmetry as an FCF
// file's (model/cif_crystal.h). Refused: no sites, an element without form factors, a site
// without coordinates.
Model_structure_result read_model_cif_text(std::string_view text, const std::string& source);
// The same from a file (at most 256 MiB).
Model_structure_result read_model_cif(const std::string& file_name);

// F^2 = |F|^2 of the model for each of the indices, on the absolute scale (electrons^2):
// F(h) = sum over the sites and their symmetry images of occ (f0 + f' + i f'') T exp(2 pi i
// h.x), with f0 the IT92 four-Gaussian form factors (International Tables Vol. C, Table
// 6.1.1.4) and T the Debye-Waller factor of Uiso or Uij, as gemmi's structure-factor code
// forms them.
std::vector<double> model_f_squared(const Model_structure& model,
                                    std::span<const Miller_indices> indices);

// Model data from observed intensities and a model: each observation keeps its own row (no
// merging of equivalents: in a twinned crystal two reflections equivalent in one domain
// generally overlap with different reflections of the other, so their measured intensities
// differ), with Fc^2 for its indices on the model's absolute scale (the search fits the
// scale k). Observations left out and counted: indices 0 0 0, systematically absent in the
// model's space group, sigma <= 0.
Model_read_result model_data_from_observations(const Model_structure& model,
                                               std::span<const Measured_reflection> observations,
                                               const std::string& source);

// The same from an HKLF 4 file (every line an observation, read as the program reads
// reflection files) and a model CIF.
Model_read_result read_model_data(const std::string& hkl_name, const std::string& cif_name);
