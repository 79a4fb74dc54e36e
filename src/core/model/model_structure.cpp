// Structure factors of a model CIF with gemmi's small-molecule structure and its
// structure-factor calculator (IT92 form factors), anomalous dispersion added as the
// imaginary part, which gemmi's real addends do not carry.
#include "model/model_structure.h"

#include <gemmi/fprime.hpp>
#include <gemmi/it92.hpp>
#include <gemmi/sfcalc.hpp>

#include <algorithm>
#include <cmath>
#include <complex>
#include <exception>
#include <memory>

#include "hklf5/hklf5_reader.h"
#include "model/cif_crystal.h"
#include "model/cif_document.h"

namespace {

// Builds a structure model from CIF text and computes F^2 from it, alone or beside measured
// intensities. Reading runs in a fixed order: cell and symmetry, site checks, symmetry images,
// occupancies, then dispersion, and model_f_squared relies on all of these being in place. f_prime
// and f_double_prime run parallel to structure.sites, so the sites must not be reordered or
// removed afterwards. Failures of the readers come back in the error string of the result, which
// is empty on success.
constexpr std::size_t max_model_cif_size = std::size_t{256} << 20;
// h c in eV angstrom: the photon energy of a wavelength (CODATA 2018).
constexpr double hc_ev_angstrom = 12398.41984;

using Form_factors = gemmi::IT92<double>;

// The symmetry images of the cell (every operation but the identity, centring included), from
// the space group that the CIF's operations gave, whether or not gemmi's tables name it.
void set_cell_images(gemmi::UnitCell& cell, const Space_group& group) {
  // Images already in the cell would be summed on top of the ones added here.
  cell.images.clear();
  for (const Space_group_operation& op : group.operations()) {
    for (const auto& centring : group.centring_translations()) {
      gemmi::Mat33 rotation;
      gemmi::Vec3 translation;
      bool identity = true;
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
          const int32_t r = op.rotation(static_cast<std::size_t>(i), static_cast<std::size_t>(j));
          rotation[i][j] = r;
          // Stays true only for the unit matrix with a zero shift, so a pure centring translation
          // is still kept as an image.
          identity = identity && r == (i == j ? 1 : 0);
        }
        // Translations count in 24ths of a cell edge and are wrapped into one cell: 18 + 12 = 30
        // becomes 6, a shift of 0.25, and 12 + 12 becomes 0.
        const int32_t t =
            (op.translation[static_cast<std::size_t>(i)] + centring[static_cast<std::size_t>(i)]) %
            24;
        translation.at(i) = t / 24.0;
        identity = identity && t == 0;
      }
      // The calculator adds the atom at its own position itself; listing the identity as an image
      // would count it twice.
      if (!identity) cell.images.emplace_back(gemmi::Transform{rotation, translation});
    }
  }
  cell.cs_count = static_cast<short>(cell.images.size());
}

// f' and f'' of each site: the CIF's atom type of the site (by symbol, else by element),
// else the Cromer-Liberman values at the wavelength, else none.
void set_dispersion(Model_structure& model) {
  // The source is chosen for the whole model: a single site without usable CIF values sends every
  // site to the calculation, so the two sources never mix.
  const gemmi::SmallStructure& st = model.structure;
  bool from_cif = true;
  for (const gemmi::SmallStructure::Site& site : st.sites) {
    const gemmi::SmallStructure::AtomType* type = st.get_atom_type(site.type_symbol);
    if (type == nullptr) {
      // Without a break, the last atom type of the element wins where several match.
      for (const auto& candidate : st.atom_types)
        if (candidate.element.elem == site.element.elem) type = &candidate;
    }
    if (type == nullptr || !std::isfinite(type->dispersion_real) ||
        !std::isfinite(type->dispersion_imag)) {
      from_cif = false;
      break;
    }
    model.f_prime.push_back(type->dispersion_real);
    model.f_double_prime.push_back(type->dispersion_imag);
  }
  if (from_cif) {
    model.dispersion = "f' and f'' from the CIF (_atom_type_scat_dispersion_real/imag)";
    return;
  }
  // Replaces whatever the loop pushed before it stopped, so both vectors again have one entry per
  // site.
  model.f_prime.assign(st.sites.size(), 0.0);
  model.f_double_prime.assign(st.sites.size(), 0.0);
  // Written as a negation so that a wavelength that is NaN ends here too, with the zeros kept.
  if (!(st.wavelength > 0.0)) {
    model.dispersion =
        "no anomalous dispersion: the CIF gives neither f' and f'' nor a "
        "wavelength";
    return;
  }
  // For example, 0.71073 angstrom gives about 17444.6 eV.
  const double energy = hc_ev_angstrom / st.wavelength;
  for (std::size_t i = 0; i < st.sites.size(); ++i) {
    double fpp = 0.0;
    // The function returns f' and hands back f'' through the pointer.
    model.f_prime[i] = gemmi::cromer_liberman(st.sites[i].element.atomic_number(), energy, &fpp);
    model.f_double_prime[i] = fpp;
  }
  model.dispersion = "f' and f'' by Cromer and Liberman at the CIF's wavelength";
}

}  // namespace

Model_structure_result read_model_cif_text(std::string_view text, const std::string& source) {
  Model_structure_result result;
  Cif_file file;
  result.error = read_cif_text(text, source, file, true);
  if (!result.error.empty()) return result;
  std::size_t index = 0;
  while (index < file.blocks.size() &&
         file.blocks[index].loop_with("_atom_site_fract_x") == nullptr)
    ++index;
  if (index == file.blocks.size()) {
    result.error = "no atom sites (_atom_site_fract_x): no model CIF";
    return result;
  }
  const Cif_block_values& block = file.blocks[index];
  Model_structure& model = result.model;
  model.source = source;
  // Structures and blocks share their index. Only the structure is moved out, so the reference to
  // the block stays valid.
  model.structure = std::move(file.structures[index]);
  // Serves only to receive the space group and point group from set_model_symmetry.
  Model_data crystal;
  result.error = read_block_cell(block, model.cell);
  // Skipped after a cell error, so that the first error is the one reported.
  if (result.error.empty()) result.error = set_model_symmetry(block, crystal);
  if (!result.error.empty()) return result;
  model.space_group = *crystal.space_group;
  model.point_group = crystal.point_group;

  gemmi::SmallStructure& st = model.structure;
  for (const gemmi::SmallStructure::Site& site : st.sites) {
    // One NaN coordinate would spread through the sum and make every F^2 NaN.
    if (!std::isfinite(site.fract.x) || !std::isfinite(site.fract.y) ||
        !std::isfinite(site.fract.z)) {
      result.error = "atom site " + site.label + " has no coordinates";
      return result;
    }
    if (site.element == gemmi::El::X || !Form_factors::has(site.element.elem)) {
      result.error =
          "atom site " + site.label + ": no element for its type '" + site.type_symbol + "'";
      return result;
    }
    if (!std::isfinite(site.occ) || !std::isfinite(site.u_iso)) {
      result.error = "atom site " + site.label + ": occupancy or U that is no number";
      return result;
    }
  }
  st.cell.set(model.cell.a, model.cell.b, model.cell.c, model.cell.alpha, model.cell.beta,
              model.cell.gamma);
  // Must come before the occupancy conversion, which finds a site's multiplicity from these
  // images: an atom on an inversion centre goes from occupancy 1 to 0.5, and its two coinciding
  // images add up to 1 again.
  set_cell_images(st.cell, model.space_group);
  // _atom_site_occupancy is the chemical occupancy; the sum over the symmetry images counts
  // an atom on a special position once per operation that leaves it in place.
  st.change_occupancies_to_crystallographic();
  set_dispersion(model);
  return result;
}

Model_structure_result read_model_cif(const std::string& file_name) {
  std::string text;
  Model_structure_result result;
  result.error = read_text_file(file_name, max_model_cif_size, text);
  if (!result.error.empty()) return result;
  return read_model_cif_text(text, file_name);
}

std::vector<double> model_f_squared(const Model_structure& model,
                                    std::span<const Miller_indices> indices) {
  const gemmi::SmallStructure& st = model.structure;
  gemmi::StructureFactorCalculator<Form_factors> calculator(st.cell);
  std::vector<double> result;
  result.reserve(indices.size());
  for (const Miller_indices& index : indices) {
    const gemmi::Miller hkl{{index.h, index.k, index.l}};
    // Needed for each index before any form factor is fetched: both f0 and the Debye-Waller factor
    // depend on its resolution.
    calculator.set_stol2_and_scattering_factors(hkl);
    std::complex<double> f = 0.0;
    for (std::size_t i = 0; i < st.sites.size(); ++i) {
      const gemmi::SmallStructure::Site& site = st.sites[i];
      const double f0 = calculator.get_scattering_factor(site.element);
      // The sum over the images with f0 + f' as the real form factor; the same sum with f''
      // is the imaginary part of the scattering.
      f += calculator.calculate_sf_from_atom_sf(site.fract, site, hkl, f0 + model.f_prime[i]);
      // Saves the second pass over the images for sites without f''.
      if (model.f_double_prime[i] != 0.0) {
        f += std::complex<double>(0.0, 1.0) *
             calculator.calculate_sf_from_atom_sf(site.fract, site, hkl, model.f_double_prime[i]);
      }
    }
    // std::norm is the squared magnitude: F = 3 + 4i gives 25.
    result.push_back(std::norm(f));
  }
  return result;
}

Model_read_result model_data_from_observations(const Model_structure& model,
                                               std::span<const Measured_reflection> observations,
                                               const std::string& source) {
  Model_read_result result;
  Model_data& data = result.data;
  data.cell = model.cell;
  data.space_group = model.space_group;
  data.point_group = model.point_group;
  data.source = source;
  std::vector<Miller_indices> indices;
  for (const Measured_reflection& o : observations) {
    const Miller_indices hkl = o.hkl;
    // The negated comparison also drops a sigma that is NaN.
    if (hkl == Miller_indices{} || model.space_group.is_absent(hkl) || !(o.sigma > 0.0f) ||
        !std::isfinite(o.intensity)) {
      ++result.rows_left_out;
      continue;
    }
    // Fc^2 is a placeholder until the structure factors are known.
    data.reflections.push_back(
        {hkl, static_cast<double>(o.intensity), static_cast<double>(o.sigma), 0.0});
    indices.push_back(hkl);
  }
  if (data.reflections.empty()) {
    result.error = "no observation with indices, intensity and sigma > 0";
    return result;
  }
  // Each distinct index once: a file may hold repeated measurements.
  std::sort(indices.begin(), indices.end());
  // Five observations of two distinct indices cost two structure-factor sums, not five.
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  std::vector<double> f_squared;
  try {
    f_squared = model_f_squared(model, indices);
  } catch (const std::exception& e) {
    result.error = std::string("structure factors: ") + e.what();
    return result;
  }
  for (Model_reflection& r : data.reflections) {
    // Always finds its index, since each kept row put its own into the sorted list.
    const auto at = std::lower_bound(indices.begin(), indices.end(), r.hkl);
    r.fc2 = f_squared[static_cast<std::size_t>(at - indices.begin())];
  }
  // The model computes the twin partners that the data lack.
  const auto shared = std::make_shared<const Model_structure>(model);
  // The closure owns a share of a copy of the model, so it keeps working after the caller's model
  // is gone.
  data.f_squared_at = [shared](Miller_indices hkl) {
    return model_f_squared(*shared, std::span<const Miller_indices>(&hkl, 1)).front();
  };
  return result;
}

Model_read_result read_model_data(const std::string& hkl_name, const std::string& cif_name) {
  Model_read_result result;
  const Model_structure_result model = read_model_cif(cif_name);
  if (!model.ok()) {
    result.error = cif_name + ": " + model.error;
    return result;
  }
  const Read_result read = read_hklf5_file(hkl_name);
  if (!read.ok()) {
    result.error = hkl_name + ": " + read.error;
    return result;
  }
  std::vector<Measured_reflection> observations;
  observations.reserve(static_cast<std::size_t>(read.reflection_count));
  for (const Reflection_list* node = read.head; node != nullptr; node = node->next) {
    // A chained overlap or a negative component marks an intensity that sums several reflections,
    // which a single index cannot describe; the whole file is refused.
    if (node->next_overlap != nullptr || node->component < 0) {
      result.error = hkl_name + ": overlap groups (HKLF 5): the model's F^2 needs HKLF 4 data";
      return result;
    }
    observations.push_back({{node->h, node->k, node->l}, node->intensity, node->sigma});
  }
  result = model_data_from_observations(model.model, observations,
                                        hkl_name + " with the model " + cif_name);
  // The model's own errors were prefixed with the CIF name above; those from here on carry the
  // reflection file's name.
  if (!result.ok()) result.error = hkl_name + ": " + result.error;
  return result;
}
