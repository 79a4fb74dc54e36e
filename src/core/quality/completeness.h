// Completeness: the unique reflections a crystal can give between two resolutions, counted
// under the point group's equivalence (Friedel mates apart where the group has no inversion)
// and under its Laue class (Friedel mates one), without the reflections that the lattice
// centring, screw axes and glide planes of the space group make absent. A reflection counts
// where it is its own smallest_equivalent (symmetry/canonical.h).
#pragma once

#include <cstdint>
#include <vector>

#include "crystal/resolution_shells.h"
#include "crystal/unit_cell.h"
#include "symmetry/point_group_table.h"
#include "symmetry/space_group.h"

// The possible unique reflections out to a resolution limit, as sorted lists of 1/d^2.
class Possible_reflections {
 public:
  Possible_reflections() = default;
  // Every h k l other than 0 0 0 with 1/d^2 up to s_max (within the same-resolution
  // tolerance), one per set of equivalents, absences of the space group left out (none when
  // it is null: a primitive lattice without screw axes or glide planes).
  Possible_reflections(const Unit_cell& cell, int32_t point_group, const Space_group* space_group,
                       double s_max);

  // The count with s_low <= 1/d^2 <= s_high, both ends taken within the same-resolution
  // tolerance; under the point group, or under its Laue class.
  int64_t count(double s_low, double s_high, bool laue = false) const;
  const std::vector<double>& values(bool laue = false) const { return laue ? laue_ : point_group_; }

 private:
  std::vector<double> point_group_;
  std::vector<double> laue_;
};

// How far out the possible reflections are counted for a list. Their number grows with the
// cube of the resolution (V 4 pi / 3 (1/d)^3 lattice points, V the cell volume), so one far
// outlier (a line 999 0 0), or a cell that does not fit the data (a nearly flat one, which
// puts ordinary indices at tiny d), would make the count endless. The count is bounded by
// a budget of lattice points: max(2 x 10^6, 16 x the order of the point group x the lines).
// Lines beyond the 1/d^2 where the budget ends are left out of the figures when they are few
// (at most 1 % of the lines, and at least one); when more would go, the cell is refused.
struct Counting_bound {
  double s_limit = 0.0;       // 1/d^2 of the budget's end; 0: no line lies beyond it
  int64_t lines_beyond = 0;   // lines left out
  Miller_indices farthest{};  // the farthest of them, its component and 1/d^2
  int32_t farthest_component = 0;
  double farthest_s = 0.0;
  double bulk_s = 0.0;          // the largest 1/d^2 of the lines kept
  double lattice_points = 0.0;  // about how many points the farthest line would take
  bool refused = false;         // the cell does not fit the data (see above)
  int64_t lines = 0;
};
struct Reflection_list;
Counting_bound counting_bound(const Reflection_list* head, const Unit_cell& cell,
                              int32_t point_group);
// The budget's 1/d^2 limit for a cell: V 4 pi / 3 s^(3/2) = lattice points.
double budget_limit(const Unit_cell& cell, double lattice_points);

// The count of sorted values with s_low <= value <= s_high, both ends within the
// same-resolution tolerance.
int64_t count_between(const std::vector<double>& sorted, double s_low, double s_high);

// The count of sorted values in each shell, as shell_of places them, of the values that lie
// between the outer edges (within the same-resolution tolerance).
std::vector<int64_t> counts_per_shell(const std::vector<double>& sorted,
                                      const std::vector<Resolution_shell>& shells);
