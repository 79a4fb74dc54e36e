// The twinning tests of a whole data set: intensity statistics on the merged reflections of an
// HKLF 4 file, or on the single reflections of each component of an HKLF 5 file, and the twin
// laws the cell allows with a twin-fraction estimate for each.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "crystal/unit_cell.h"
#include "data_set/data_set.h"
#include "hklf5/file_form.h"
#include "list/reflection_list.h"
#include "twin/cell_laws.h"
#include "twin/intensity_statistics.h"

struct Twinning_test_setup {
  Reflection_symmetry symmetry = Reflection_symmetry::of_point_group(1);
  std::optional<Unit_cell> cell;
  char centring = 'P';  // from the space group; P without one
  double max_obliquity = default_max_obliquity;
  // HKLF 5: the integer laws the file's overlap groups give (component, law from the reference
  // component's indices to the component's), whose fractions are read on the groups.
  std::vector<std::pair<uint32_t, Index_matrix>> file_laws;
};

// The tests on one set of reflections.
struct Data_set_tests {
  uint32_t component = 0;  // 0: every line of an HKLF 4 file
  // The overlap groups of an HKLF 5 file, each one reflection at the indices of its line of
  // the reference component (component), with its intensity: the twinned intensities J(h).
  bool overlap_groups = false;
  std::size_t lines = 0;         // lines read into the set
  std::size_t merged_lines = 0;  // of them merged (not absent, not 0 0 0)
  std::size_t absent_lines = 0;
  std::size_t unique = 0;  // unique reflections after merging
  bool tested = false;     // false: too few reflections (see why_not)
  std::string why_not;
  Intensity_tests tests;
  std::vector<Law_fraction> fractions;  // one per cell law (on the set the laws refer to)
};

// The fraction of a law of the file, from the pairs of overlap groups at h and T h (the
// reference component's indices): their intensities J(h) and J(Th) are those of an HKLF 4
// file of the twin, to which the H-test and the Britton plot apply.
struct File_law_fraction {
  uint32_t component = 0;
  Index_matrix law{};
  Law_fraction fraction;
};

struct Twinning_tests {
  bool hklf5 = false;  // the data are HKLF 5: their labels are twin components
  // HKLF 4: one; HKLF 5: one per component (single reflections), ascending, then the overlap
  // groups where the file has an integer law.
  std::vector<Data_set_tests> sets;
  std::size_t law_set = 0;        // the set the fractions of the laws were estimated on
  std::optional<Cell_laws> laws;  // nullopt without a cell
  std::vector<File_law_fraction> file_law_fractions;  // one per setup.file_laws, on the groups
};

// Fewer unique reflections than this in a component of an HKLF 5 file are not tested.
inline constexpr std::size_t min_component_reflections = 100;

// Runs the tests on a list as the reader made it, in the form decided for it (see
// hklf5/file_form.h). HKLF 5: the single reflections (outside overlap groups) are tested per
// component; HKLF 4: every line is one data set whatever its label (batch numbers are not twin
// components).
Twinning_tests run_twinning_tests(const Reflection_list* head, const Twinning_test_setup& setup,
                                  Hklf_form form);
// The same on a data set read in file order: the symmetry from its crystal's space group, else
// from its point group; the laws from its cell, where it has one.
Twinning_tests run_twinning_tests(const Data_set& data, double max_obliquity, Hklf_form form,
                                  std::vector<std::pair<uint32_t, Index_matrix>> file_laws = {});
