// Resolution shells: ranges of 1/d^2 that hold about equally many unique reflections, or
// ranges between limits the user gives.
#pragma once

#include <cstdint>
#include <vector>

// One shell, as the d-spacings (angstrom) of its low- and high-resolution edges.
struct Resolution_shell {
  double d_max = 0.0;  // low-resolution edge
  double d_min = 0.0;  // high-resolution edge
  double s_low = 0.0;  // the same edges as 1/d^2: the shell holds s_low <= 1/d^2 <= s_high
  double s_high = 0.0;
};

// Shells over the given 1/d^2 values (any order, all positive). With limits (d-spacings in
// angstrom, any order), the shells lie between the limits that fall inside the range of the
// values; without, shell_count shells (fewer when there are fewer values) of about equal
// count, cut half-way between neighbouring values. The outer edges are the extreme values.
// No values give no shell.
std::vector<Resolution_shell> make_shells(std::vector<double> one_over_d_squared,
                                          int32_t shell_count, std::vector<double> d_limits);

// The shell that holds a 1/d^2 value: the first whose high edge is not below it (values
// outside the outer edges go to the outer shells).
std::size_t shell_of(const std::vector<Resolution_shell>& shells, double one_over_d_squared);
