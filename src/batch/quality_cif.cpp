// The CIF of the quality verb: the request with its blocks, the twinning items (HKLF 5 from the
// file's laws, HKLF 4 from --twin-law), and the overloads counted as measured.
#include "batch/quality_cif.h"

#include "batch/batch.h"
#include "crystal/reflection_symmetry.h"
#include "report/quality_cif_request.h"
#include "symmetry/point_group_table.h"
#include "text/number_text.h"
#include "twin/cell_laws.h"

namespace {

// HKLF 4 data with --twin-law cell: the twin individuals of the unit cell's laws (the lattice
// twofolds within the default obliquity, Le Page 1982, and the rotations they generate, one law
// per coset of the crystal's Laue class, as `twin` lists them). A cell without a law gives no
// twinning items, with a warning.
void add_cell_law_twinning(Cif_request& cif, const Unit_cell& cell,
                           const Symmetry_choice& symmetry) {
  const Reflection_symmetry reflection_symmetry =
      symmetry.space_group ? Reflection_symmetry::of_space_group(*symmetry.space_group)
                           : Reflection_symmetry::of_point_group(symmetry.point_group);
  const char centring = symmetry.space_group ? symmetry.space_group->centring() : 'P';
  const Cell_laws laws = find_cell_laws(cell, centring, reflection_symmetry, default_max_obliquity);
  if (!laws.ok() || laws.laws.empty()) {
    warn("--twin-law cell: " +
         (laws.ok()
              ? "the cell has no twin law within " +
                    fixed_text_unsigned_zero(default_max_obliquity, 1) +
                    " degrees obliquity for point group " + point_group_symbol(symmetry.point_group)
              : laws.error) +
         "; no twinning items written");
    return;
  }
  add_cell_law_individuals(cif, laws, symmetry.point_group, default_max_obliquity);
}

// The overloads set aside counted, block by block, among the reflections that count there
// (absences of the space group and the cut-off as for the rest; HKLF 4 merged across batches):
// an overload was measured, so _diffrn_reflns_number holds it, though no figure takes its
// intensity (the data set as SHELXL counts it, Rint and the rest without the marker).
void count_measured_overloads(Data_set& overload_set, const Crystal& crystal, int32_t point_group,
                              bool batches, Quality_request request, const Quality_report& report,
                              Cif_request& cif) {
  overload_set.sort();
  overload_set.choose_point_group(point_group);
  overload_set.set_crystal(crystal);
  if (batches) overload_set.drop_batches();
  request.shells = report.shells;
  const Quality_report over = compute_quality(overload_set, request);
  const auto of_label = [&](int32_t label) {
    for (const Quality_line& line : over.components) {
      if (line.label == label) return line.overall.observations;
    }
    return 0;
  };
  int32_t counted = 0;
  for (Cif_block& block : cif.blocks) {
    if (block.line == &report.twin_data_set) {
      block.overloads = over.has_twin_data_set ? over.twin_data_set.overall.observations
                                               : of_label(report.twin_data_set.label);
    } else if (block.line == &report.overlap_groups) {
      block.overloads = over.overlap_groups.overall.observations;
    } else {
      block.overloads = of_label(block.line->label);
    }
    counted += block.overloads;
  }
  if (counted > 0) {
    cif.notes.push_back(
        "Overloads (intensity at or above the marker) count as measured in _diffrn_reflns_number");
    cif.notes.push_back("and are left out of every other figure (--keep-overloads merges them).");
  }
}

}  // namespace

Twin_law_option read_twin_law_option(const std::string& twin_law, const std::string& cif_file) {
  Twin_law_option law;
  law.of_cell = twin_law == "cell";
  if (!twin_law.empty() && !law.of_cell) {
    law.given = parse_real_matrix(twin_law, "--twin-law");
  }
  if (!twin_law.empty() && cif_file.empty()) {
    warn(
        "--twin-law: only the CIF's twinning items use the law, and no --cif is given; "
        "--twin-law is not used");
  }
  return law;
}

void write_quality_cif(const std::string& file_name, const std::string& cif_file, bool per_batch,
                       const Quality_report& report, const std::string& symbol,
                       const Space_group* group, double wavelength, const File_form& form,
                       const Twin_analysis* twins, Data_set& overload_set, const Data_set& data,
                       const Quality_request& request, const Twin_law_option& twin_law,
                       const Symmetry_choice& symmetry) {
  Cif_request cif =
      quality_cif_request(file_name, per_batch, report, symbol, group, wavelength, form.batches());
  if (overload_set.reflection_count() > 0) {
    count_measured_overloads(overload_set, data.crystal(), data.point_group(), form.batches(),
                             request, report, cif);
  }
  if (twins != nullptr && report.has_twin_data_set) add_twin_individuals(cif, *twins);
  if (twin_law.given && form.batches()) {
    add_user_twin_law(cif, *twin_law.given);
  } else if (twin_law.of_cell && form.batches()) {
    add_cell_law_twinning(cif, data.crystal().cell.value(), symmetry);
  }
  write_output(cif_file, merging_cif(report, cif));
}
