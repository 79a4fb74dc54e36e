// The words of the quality CIF: its blocks and their titles, the notes of its header and the
// twinning items.
#include "report/quality_cif_request.h"

#include <filesystem>

#include "symmetry/point_group_table.h"
#include "text/number_text.h"

// The CIF's blocks: one per twin component where the file holds overlap groups or several
// labels, and one for the overlap groups; else one for all reflections. Named after the file;
// lines without an observation have no block. HKLF 4 data are described merged across batches,
// with or without --per-batch: the _diffrn_reflns_ and _reflns_ items describe the data set
// that goes into refinement, and a journal's check reads one such block; the batches apart are
// a diagnostic, given in the text, the JSON and the plot.
Cif_request quality_cif_request(const std::string& file_name, bool per_batch,
                                const Quality_report& report, const std::string& symbol,
                                const Space_group* group, double wavelength, bool batches) {
  Cif_request request;
  request.file_name = file_name;
  request.point_group = symbol;
  request.space_group = group != nullptr ? group->symbol() : "";
  request.wavelength = wavelength;
  std::string stem = std::filesystem::path(file_name).stem().string();
  if (stem.empty() || stem == "-") stem = "reflections";
  const bool twinned =
      report.overlap_groups.overall.observations > 0 || report.components.size() > 1;
  std::vector<std::string> empty;
  if (report.has_twin_data_set) {
    const std::string label = std::to_string(report.twin_data_set.label);
    request.blocks.push_back(
        {cif_block_name(stem),
         "The twin data set as refined: component " + label +
             "'s reflections, single and overlapped (each overlap group once, under component " +
             label + "'s indices, with the group's intensity)",
         &report.twin_data_set});
  }
  const std::string supplementary = report.has_twin_data_set ? "Supplementary: " : "";
  for (const Quality_line& line : report.components) {
    const std::string label = std::to_string(line.label);
    if (line.overall.observations == 0) {
      empty.push_back("component " + label);
    } else if (twinned) {
      request.blocks.push_back(
          {cif_block_name(stem + "_component_" + label),
           supplementary + "twin component " + label + ": its single reflections", &line});
    } else {
      request.blocks.push_back(
          {cif_block_name(stem),
           batches ? "All reflections, equivalents merged across batches" : "All reflections",
           &line});
    }
  }
  if (batches && per_batch) {
    request.notes.push_back(
        "The batches apart (--per-batch) are in the text and JSON output; "
        "the block describes the data merged across batches.");
  }
  if (report.overlap_groups.overall.observations > 0) {
    request.blocks.push_back(
        {cif_block_name(stem + "_overlap_groups"),
         supplementary + "overlap groups: identical groups compared (no completeness: they are no "
                         "component's)",
         &report.overlap_groups});
  }
  if (!empty.empty()) {
    std::string note = "No single reflection, no block:";
    for (std::size_t i = 0; i < empty.size(); ++i) note += (i == 0 ? " " : ", ") + empty[i];
    request.notes.push_back(note + '.');
  }
  return request;
}

// The twin individuals of an HKLF 5 file: the reference component with the identity, and each
// other component with the law fitted to the overlap groups it shares with the reference (its
// matrix unknown where none could be fitted). No fraction is refined here: '?'.
void add_twin_individuals(Cif_request& cif, const Twin_analysis& twins) {
  if (twins.reference == 0) return;
  cif.twin_individuals.push_back({std::to_string(twins.reference)});
  std::string details = "Twin individuals are the components of the HKLF 5 file; " +
                        std::to_string(twins.reference) +
                        " is the reference. Each matrix takes the reference's indices to the "
                        "individual's and was fitted by least squares to the overlap groups "
                        "the two share in the file, under point group " +
                        point_group_symbol(twins.point_group) + ".";
  for (const Component_law& law : twins.laws) {
    Cif_twin_individual individual{std::to_string(law.component)};
    if (law.fit.fitted) {
      individual.matrix = law.fit.law;
      details +=
          " Component " + std::to_string(law.component) + ": " +
          std::to_string(law.fit.groups_used) + " of " + std::to_string(law.shared_groups) +
          " shared groups reproduced" +
          (law.fit.simplified ? ", the law of simple fractions nearest the fitted one." : ".");
    } else {
      individual.matrix_known = false;
      details +=
          " Component " + std::to_string(law.component) + ": no law (" + law.fit.refusal + ").";
    }
    cif.twin_individuals.push_back(individual);
  }
  details += " No mass fraction is refined from merging figures: they are left unknown.";
  cif.twin_details = details;
}

void add_user_twin_law(Cif_request& cif, const Real_matrix& law) {
  cif.twin_individuals.push_back({"1"});
  Cif_twin_individual second{"2"};
  second.matrix = law;
  cif.twin_individuals.push_back(second);
  cif.twin_details =
      "Two twin individuals; the matrix of individual 2 takes the indices of "
      "individual 1 to its own and was given by the user (--twin-law), not "
      "derived from these HKLF 4 data. No fraction was refined.";
}

void add_cell_law_individuals(Cif_request& cif, const Cell_laws& laws, int32_t point_group,
                              double max_obliquity) {
  const std::string obliquity = fixed_text_unsigned_zero(max_obliquity, 1);
  cif.twin_individuals.push_back({"1"});
  std::string details =
      std::to_string(laws.laws.size() + 1) +
      " twin individuals; individual 1 is the reference. The matrices of the others take its "
      "indices to their own and are the twin laws of the unit cell for point group " +
      point_group_symbol(point_group) +
      ": the rotations of the lattice, from its twofold axes within " + obliquity +
      " degrees obliquity (Le Page 1982), outside the Laue class, one per coset. They follow "
      "from the cell's metric, not from these HKLF 4 data.";
  for (std::size_t i = 0; i < laws.laws.size(); ++i) {
    const Cell_law& law = laws.laws[i];
    const std::string id = std::to_string(i + 2);
    Cif_twin_individual individual{id};
    individual.matrix = law.law;
    cif.twin_individuals.push_back(individual);
    details += " Individual " + id + ": " + (law.merohedral ? "merohedral" : "pseudo-merohedral") +
               ", " + std::to_string(360 / law.angle_degrees) + "-fold rotation about [" +
               std::to_string(law.axis[0]) + ' ' + std::to_string(law.axis[1]) + ' ' +
               std::to_string(law.axis[2]) + "], obliquity " +
               fixed_text_unsigned_zero(law.obliquity_degrees, 2) + " degrees.";
  }
  cif.twin_details = details + " No fraction was refined.";
}
