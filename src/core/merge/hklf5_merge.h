// Merging HKLF 5 data as the observations of a twinned crystal: symmetry-equivalent single
// reflections of one component, and symmetry-equivalent overlap groups, each replaced by one
// error-weighted observation; systematic absences set aside; an error model that puts the
// sigmas on the scale of the scatter of the equivalents; outliers left out.
//
// Two overlap groups are equivalent when their lines, each reduced under the point group on
// its own, give the same (component, reduced indices) pairs: a spot's intensity is the sum of
// its components' contributions, and each contribution is unchanged when its reflection is
// replaced by a symmetry equivalent of the same component. This needs no twin law, so
// merohedral and non-merohedral data merge alike.
#pragma once

#include <cstdint>
#include <vector>

#include "list/reflection_list.h"

class Space_group;

// sigma'^2 = k^2 (sigma^2 + (g I)^2), I the observation's own intensity (the form of Evans
// (2006), Acta Cryst. D62, 72-82, without the term in I).
struct Error_model {
  float k = 1.0f;
  float g = 0.0f;
  float corrected(float intensity, float sigma) const;
};

enum class Error_model_source { none, given, fitted };

struct Hklf5_merge_options {
  int32_t point_group = 1;                   // 1 to 37
  const Space_group* space_group = nullptr;  // systematic absences set aside when given
  Error_model_source source = Error_model_source::fitted;
  Error_model given;  // for Error_model_source::given
  // An observation whose normalised deviation from the others exceeds this is left out;
  // 0 or less leaves every observation in.
  float reject = 4.0f;
};

// One intensity bin of the error model: the variance of the normalised deviations with the
// sigmas as read (before) and as corrected (after). Bins hold about equal numbers of
// deviations, by the weighted mean intensity of their set.
struct Error_model_bin {
  float lower = 0.0f;  // the bin's range of mean intensities
  float upper = 0.0f;
  int64_t count = 0;  // deviations in the bin
  double variance_before = 0.0;
  double variance_after = 0.0;
};

// The figures of one kind of observation (the singles of a component, or the groups).
struct Merge_block {
  int32_t label = 0;     // the component, for singles
  int64_t in = 0;        // observations read (absences and outliers included)
  int64_t absent = 0;    // systematic absences, set aside
  int64_t rejected = 0;  // outliers left out
  int64_t out = 0;       // merged observations written
  // Rint = sum |I - <I>| / sum I over the sets of two or more observations; Rsigma = sum
  // sigma(<I>) / sum <I> over every merged observation. Defined when the sum below is not 0.
  double rint_deviations = 0.0;
  double rint_intensities = 0.0;
  double rsigma_sigmas = 0.0;
  double rsigma_intensities = 0.0;
  double rint() const { return rint_deviations / rint_intensities; }
  double rsigma() const { return rsigma_sigmas / rsigma_intensities; }
};

struct Rejected_observation {
  int64_t line = 0;        // the observation's first line in the file (1 = the first line)
  float deviation = 0.0f;  // its normalised deviation when it was left out
};

struct Hklf5_merge_result {
  Error_model_source source = Error_model_source::none;
  Error_model model;
  bool model_fitted = false;  // fitted asked, and enough deviations to fit it
  std::vector<Error_model_bin> bins;
  std::vector<Merge_block> singles;  // by component label
  Merge_block groups;
  std::vector<Rejected_observation> rejected;  // by line
  int64_t unmerged_sets = 0;  // sets left as read: a sigma of 0, or sums beyond 32 bits
};

// Merges the list, which must be in file order (as read), in place: every set of equivalents
// becomes its first observation in file order (for groups the first whose closing line
// carries the group's smallest component, where one does), with the weighted mean intensity
// and the sigma that the menu's merge forms (stats/merge.h), from the corrected sigmas; every
// line of a group carries its values. The others, the absences and the outliers are freed.
// Line numbers count from the list's first node as the first line of the file.
Hklf5_merge_result merge_hklf5(Reflection_list*& head, int32_t& reflection_count,
                               const Hklf5_merge_options& options);

// Where lines were taken out of the list before the merge (lines_taken_out: their file line
// numbers, ascending), the rejected observations' lines, counted on the list merged, become
// those of the file as read.
void restore_file_lines(Hklf5_merge_result& result, const std::vector<int64_t>& lines_taken_out);
