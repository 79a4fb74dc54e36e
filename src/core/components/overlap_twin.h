// Adding a twin component by a law with non-integer elements (a non-merohedral twin): only
// the reflections whose twin position falls close to a point of the reciprocal lattice gain a
// partner line; the others stay single, and those whose spots overlap only partly are left out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "components/component_edit.h"
#include "crystal/unit_cell.h"
#include "list/reflection_list.h"

// How far the twin position x = M h lies from the nearest lattice point round(x) (each index
// rounded half away from zero).
enum class Overlap_measure {
  // |B (x - round(x))|, B the reciprocal basis: the distance in reciprocal space, 1/angstrom.
  distance,
  // max |x_i - round(x_i)|: the largest deviation from an integer, in index units.
  index_deviation,
  // | |B round(x)| - |B h| | / 2: the difference in sin(theta)/lambda of the two reflections
  // that share the spot, 1/angstrom. Only the Bragg angle is compared, so it is never more
  // than half the distance when the law is exact.
  stol_difference,
};

// The word the command line uses for a measure ("distance", "index", "stol"), and back.
const char* measure_name(Overlap_measure measure);
std::optional<Overlap_measure> measure_of_name(const std::string& name);
// The unit in which a measure and its thresholds are given.
const char* measure_unit(Overlap_measure measure);
// Whether the measure needs the unit cell (all but the index deviation).
bool measure_needs_cell(Overlap_measure measure);

// Two thresholds: at or below `full` the spots overlap fully (an overlap group), above
// `partial` they are apart (the reflection stays single), in between they overlap partly.
struct Overlap_criterion {
  Overlap_measure measure = Overlap_measure::distance;
  double full = 0.0;
  double partial = 0.0;
};

// Why the criterion cannot be used (thresholds not positive, not finite, or partial below
// full), or empty.
std::string criterion_problem(const Overlap_criterion& criterion);

// The law as an integer matrix when every element is an integer (within 32 bits): such a law
// maps every lattice point onto one, and adding the twin is the integer edit of A.
std::optional<Index_matrix> integer_form(const Real_matrix& law);
// Why a law cannot be a twin law (singular), or empty.
std::string law_problem(const Real_matrix& law);
double matrix_determinant(const Real_matrix& law);

// Where one reflection of the reference component falls in the twin's axes.
struct Twin_position {
  std::array<double, 3> x{};  // M h
  Miller_indices nearest{};   // round(x); 0 0 0 when an index is beyond 32 bits
  double measure = 0.0;       // of the chosen kind; infinite when an index is beyond 32 bits
};

class Overlap_geometry {
 public:
  // metric is only read for the measures that need a cell.
  Overlap_geometry(const Real_matrix& law, const Reciprocal_metric& metric,
                   Overlap_measure measure);
  Twin_position position(Miller_indices hkl) const;

 private:
  Real_matrix law_;
  Reciprocal_metric metric_;
  Overlap_measure measure_;
};

struct Overlap_twin_request {
  int32_t component = 0;  // N, 0 or more: the reference component whose lines are examined
  Real_matrix law{};
  Overlap_criterion criterion;
  Reciprocal_metric metric;   // of the cell, for the measures that need one
  int32_t label = 0;          // the new component; 0 for the smallest label not in use
  bool list_left_out = true;  // whether the outcome lists the reflections left out
};

// A reflection left out: its indices, where the law puts it, and its values.
struct Left_out_reflection {
  Miller_indices indices{};
  std::array<double, 3> x{};
  Miller_indices nearest{};
  double measure = 0.0;
  float intensity = 0.0f;
  float sigma = 0.0f;
};

struct Measure_quantile {
  double fraction = 0.0;  // 0 for the smallest value, 1 for the largest
  double value = 0.0;
};

struct Overlap_twin_outcome {
  int32_t label = 0;  // the new component
  // Refused, the list unchanged: a label that does not fit the component column (as the
  // integer law refuses it).
  Component_refusal refusal = Component_refusal::none;
  bool would_empty_list = false;  // refused: nothing would be left; the list is unchanged
  int64_t examined = 0;           // lines of the component
  int64_t groups_made = 0;        // single reflections that became two-line groups
  int64_t groups_joined = 0;      // lines in groups whose group gained the new component
  int64_t singles_kept = 0;       // single reflections that stay single
  int64_t left_out = 0;           // single reflections removed (partial overlap)
  int64_t partly_in_groups = 0;   // lines in groups with a partial overlap: groups kept as they are
  int64_t apart_in_groups = 0;    // lines in groups beyond the partial threshold: unchanged
  int64_t just_outside = 0;       // lines with partial < measure <= 1.5 partial
  std::vector<Measure_quantile> quantiles;         // of the measure over the lines examined
  std::vector<Left_out_reflection> left_out_list;  // in the order of the list, when asked for
};

// The fractions at which the measure's quantiles are given.
inline constexpr std::array<double, 9> measure_quantile_fractions{0.0,  0.01, 0.05, 0.10, 0.25,
                                                                  0.50, 0.75, 0.90, 1.0};

// For every line of the component, the measure m of its twin position:
//  - a single reflection with m <= full becomes an overlap group: the new component's line
//    with round(x) and the reflection's intensity and sigma, then the reflection's own line,
//    which closes the group;
//  - a single reflection with m > partial stays single;
//  - a single reflection in between is removed from the list and listed;
//  - a line that is already in an overlap group keeps its group: with m <= full the new
//    component's line joins that group (before the closing line, or right after the member),
//    so that the group holds one more component; otherwise the group stays as it is, since
//    dropping it would lose the other components' lines of that spot.
// The new component takes request.label, or the smallest label not in use. Nothing is sorted.
// When every line of the list would be removed, nothing changes and would_empty_list is set;
// a label beyond the component column changes nothing either (refusal).
Overlap_twin_outcome add_overlap_twin(Reflection_list*& head, const Overlap_twin_request& request,
                                      int32_t& reflection_count);
