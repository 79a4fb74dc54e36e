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

// The count of sorted values with s_low <= value <= s_high, both ends within the
// same-resolution tolerance.
int64_t count_between(const std::vector<double>& sorted, double s_low, double s_high);

// The count of sorted values in each shell, as shell_of places them, of the values that lie
// between the outer edges (within the same-resolution tolerance).
std::vector<int64_t> counts_per_shell(const std::vector<double>& sorted,
                                      const std::vector<Resolution_shell>& shells);
