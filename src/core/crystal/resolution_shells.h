// Resolution shells: ranges of 1/d^2 that hold about equally many unique reflections, or
// ranges between limits the user gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One shell, as the d-spacings (angstrom) of its low- and high-resolution edges.
struct Resolution_shell {
  double d_max = 0.0;  // low-resolution edge
  double d_min = 0.0;  // high-resolution edge
  double s_low = 0.0;  // the same edges as 1/d^2: the shell holds s_low <= 1/d^2 <= s_high
  double s_high = 0.0;
};

// Two values of 1/d^2 count as the same resolution when they differ by at most this part of
// the larger: reflections of equal d that are not equivalent (on a hexagonal cell, -6 6 -2
// and 0 6 -2 under -3) come out of the metric a few units of the last place apart.
constexpr double same_resolution_tolerance = 1e-12;
bool same_resolution(double a, double b);

// A place to cut a sorted list of 1/d^2 values, between positions j - 1 and j: j itself
// when the two differ, else the nearest place (the later one on a tie in distance) where
// neighbours differ; 0 or the size when there is none.
std::size_t cut_between_distinct(const std::vector<double>& sorted, std::size_t j);

// Shells over the given 1/d^2 values (any order, all positive). With limits (d-spacings in
// angstrom, any order), the shells lie between the limits that fall inside the range of the
// values; without, shell_count shells (fewer when there are fewer values) of about equal
// count, cut half-way between neighbouring values that are not the same resolution (so
// that reflections of equal d share a shell). The outer edges are the extreme values.
// No values give no shell.
std::vector<Resolution_shell> make_shells(std::vector<double> one_over_d_squared,
                                          int32_t shell_count, std::vector<double> d_limits);

// The shell that holds a 1/d^2 value: the first whose high edge is not below it (values
// outside the outer edges go to the outer shells).
std::size_t shell_of(const std::vector<Resolution_shell>& shells, double one_over_d_squared);

// sin(theta)/lambda of a reflection, 1/(2d), from its 1/d^2 (Bragg's law: lambda = 2 d sin theta).
double sin_theta_over_lambda(double one_over_d_squared);
// Its Bragg angle theta in degrees at the wavelength (angstrom); NaN where lambda / (2d) > 1.
double theta_degrees(double one_over_d_squared, double wavelength);
