// The merging figures of `quality` as text: the header lines, the resolution shells and one
// table per twin component (or batch), all components and the overlap groups.
#pragma once

#include <cstdint>
#include <string>

#include "crystal/unit_cell.h"
#include "hklf5/file_form.h"
#include "quality/merging_quality.h"
#include "symmetry/space_group.h"

// What the report says besides the figures.
struct Quality_text_context {
  std::string file_name;
  std::string form_name;  // "HKLF 4" or "HKLF 5"
  File_form form;
  int32_t point_group = 1;
  std::string point_group_symbol;
  const Space_group* space_group = nullptr;
  Unit_cell cell;
  std::string cell_source;
  double wavelength = 0.0;  // 0: none (no theta)
  std::string wavelength_source;
  bool limits_given = false;  // the shells lie between given limits
  double d_min = 0.0;         // the cut-off; 0: none
  bool per_batch = false;     // HKLF 4: each batch apart as well
  std::string overload_note;  // what became of the overloads; empty: the file has none
};

// The text; batch_report holds the batches apart (HKLF 4 with per_batch), else nothing.
std::string quality_text(const Quality_report& report, const Quality_report& batch_report,
                         const Quality_text_context& c);

// Why a merging figure is undefined, in words ("" for a defined one): the JSON's "undefined"
// entries.
std::string quality_gap_text(Quality_gap gap);
