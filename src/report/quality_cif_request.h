// The words of the quality CIF: which blocks it holds and how each is titled, the notes of its
// header, and the twinning items with how the laws were found.
#pragma once

#include <string>

#include "quality/merging_cif.h"
#include "quality/merging_quality.h"
#include "symmetry/space_group.h"
#include "twin/cell_laws.h"
#include "twin/twin_analysis.h"

// The CIF's blocks: one per twin component where the file holds overlap groups or several
// labels, and one for the overlap groups; else one for all reflections. Named after the file;
// lines without an observation have no block. HKLF 4 data are described merged across batches,
// with or without per_batch (--per-batch): the _diffrn_reflns_ and _reflns_ items describe the
// data set that goes into refinement, and a journal's check reads one such block; the batches
// apart are a diagnostic, given in the text, the JSON and the plot.
Cif_request quality_cif_request(const std::string& file_name, bool per_batch,
                                const Quality_report& report, const std::string& symbol,
                                const Space_group* group, double wavelength, bool batches);

// The twin individuals of an HKLF 5 file: the reference component with the identity, and each
// other component with the law fitted to the overlap groups it shares with the reference (its
// matrix unknown where none could be fitted). No fraction is refined here: '?'.
void add_twin_individuals(Cif_request& cif, const Twin_analysis& twins);

// HKLF 4 data hold no twin components: two individuals, the second's law the user's
// (--twin-law), its fraction unknown.
void add_user_twin_law(Cif_request& cif, const Real_matrix& law);

// HKLF 4 data with --twin-law cell: individual 1 the reference with the identity, then one per
// law of the unit cell (laws: not empty) for the point group, found within max_obliquity
// degrees. The laws come from the metric alone, not from the data; no fraction is refined.
void add_cell_law_individuals(Cif_request& cif, const Cell_laws& laws, int32_t point_group,
                              double max_obliquity);
