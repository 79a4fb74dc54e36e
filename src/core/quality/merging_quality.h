// Merging statistics per twin component and resolution shell for the single reflections of
// an HKLF 5 data set, and the same for the overlap groups: counts, means, Rmerge, Rmeas, Rpim
// and CC1/2.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "crystal/resolution_shells.h"
#include "crystal/unit_cell.h"
#include "data_set/data_set.h"
#include "list/reflection_list.h"
#include "quality/completeness.h"
#include "quality/quality_figure.h"
#include "symmetry/point_group_table.h"
#include "symmetry/space_group.h"

// The seed of the generator (splitmix64) that splits each unique reflection's observations
// into the two half sets of CC1/2; fixed, so that every run gives the same figures.
constexpr uint64_t half_set_seed = 20261216;

// The means of the two random halves of one unique reflection's observations.
struct Half_set_pair {
  double first = 0.0;
  double second = 0.0;
};

// Sums over the observations of one line (a component, all components, the overlap groups) in
// one shell or overall. Counts, intensity and sigma sums and the Rmerge sums are formed in
// single precision in list order, as the detailed statistics form them; the Rmeas and Rpim
// sums in double precision.
struct Quality_sums {
  int32_t observations = 0;             // lines of the kind in the range
  int32_t unique = 0;                   // unique reflections (sets of merged equivalents)
  int32_t not_merged = 0;               // lines that list order leaves out of every set (see below)
  int32_t measured_more_than_once = 0;  // unique reflections with two or more observations
  float intensity_sum = 0.0f;
  float sigma_sum = 0.0f;
  float rmerge_intensity_sum = 0.0f;  // over unique reflections with n >= 2
  float rmerge_deviation_sum = 0.0f;
  double intensity_sum_multiple = 0.0;  // the same intensity sum in double precision
  double rmeas_deviation_sum = 0.0;     // sqrt(n/(n-1)) * sum |I - <I>|
  double rpim_deviation_sum = 0.0;      // sqrt(1/(n-1)) * sum |I - <I>|
  std::vector<Half_set_pair> halves;    // one per unique reflection with n >= 2
  // The merged reflections: <I> the plain mean of a set's n intensities, sigma(<I>) =
  // sqrt(sum sigma^2) / n.
  double merged_intensity_sum = 0.0;  // sum of <I> over the unique reflections
  double merged_sigma_sum = 0.0;      // sum of sigma(<I>)
  // sum of sigma(<I>) as SHELXL takes it for the reflections it merged: the larger of the
  // internal and the external estimate (see larger_uncertainty in the source).
  double merged_larger_sigma_sum = 0.0;
  double merged_i_over_sigma_sum = 0.0;  // sum of <I> / sigma(<I>) where sigma(<I>) > 0
  int32_t merged_with_sigma = 0;         // unique reflections with sigma(<I>) > 0
  int32_t merged_above_two_sigma = 0;    // unique reflections with <I> > 2 sigma(<I>)
  // sum |I| and sum |sigma| over every observation, for sum |sigma| / sum |I|.
  double absolute_intensity_sum = 0.0;
  double absolute_sigma_sum = 0.0;

  void add(const Quality_sums& other);
};

// Each figure carries the cause of its absence (Quality_figure, quality/quality_figure.h).
struct Quality_figures {
  int32_t observations = 0;
  int32_t unique = 0;
  int32_t not_merged = 0;
  Quality_figure multiplicity;       // merged observations / unique
  Quality_figure mean_intensity;     // single precision, as in the detailed statistics
  Quality_figure mean_i_over_sigma;  // mean I / mean sigma, the ratio of the means
  Quality_figure rmerge;             // single precision, as in the detailed statistics
  Quality_figure rmeas;
  Quality_figure rpim;
  Quality_figure cc_half;  // only from cc_half_minimum_pairs pairs on
  int32_t cc_half_pairs = 0;
  // The mean over the unique reflections of <I> / sigma(<I>) (those with sigma(<I>) > 0).
  Quality_figure mean_merged_i_over_sigma;
  // Sum of <I> over sum of sigma(<I>) of the unique reflections: the ratio of the means that
  // the CIF's _reflns_shell_meanI_over_sigI_all holds.
  Quality_figure merged_mean_ratio;
};
Quality_figures figures_of(const Quality_sums& sums);

// CC1/2 from fewer pairs of half-set means says little (from two it is always +-1).
constexpr int32_t cc_half_minimum_pairs = 10;

// Pearson's correlation of the half-set means (NaN and a reason when undefined).
Quality_figure correlation_of(const std::vector<Half_set_pair>& halves);

// A unique reflection that was observed: its representative under the point group and under
// the Laue class, and its 1/d^2.
struct Observed_reflection {
  Miller_indices representative;
  Miller_indices laue_representative;
  double one_over_d_squared;
};

// Reflections that the space group makes absent and that were observed anyway: counted, set
// aside from every figure.
struct Absence_counts {
  int32_t unique = 0;        // unique reflections
  int32_t observations = 0;  // lines
  int32_t strong = 0;        // unique reflections with <I> / sigma(<I>) > 3 (merged as above)
};

// The extremes of the lines' Miller indices and of their 1/d^2.
struct Index_limits {
  int32_t lines = 0;
  int32_t h_min = 0, h_max = 0, k_min = 0, k_max = 0, l_min = 0, l_max = 0;
  double s_min = 0.0, s_max = 0.0;
  void add(Miller_indices hkl, double one_over_d_squared);
  void add(const Index_limits& other);
};

struct Quality_line {
  int32_t label = 0;  // the component's label; 0 for the all-components and overlap lines
  std::string name;   // the line's name in a plot's legend; empty: "component LABEL"
  std::vector<Quality_sums> shells;
  Quality_sums overall;
  // For completeness (single reflections only): the unique reflections observed, absences
  // left out, in no particular order; empty for the overlap groups.
  bool has_completeness = false;
  std::vector<Observed_reflection> observed;
  Absence_counts absences;
  Index_limits limits;  // every line inside the cut-off that counts (absences set aside)
};

struct Quality_request {
  int32_t shell_count = 10;
  std::vector<double> d_limits;  // inner shell limits in angstrom; empty: equal counts
  double d_min = 0.0;            // resolution cut-off in angstrom; 0: none
  // The point group the list was reduced under (for the Laue representatives), and the space
  // group whose absences are set aside (none: a primitive lattice without screw axes or glide
  // planes).
  int32_t point_group = 1;
  const Space_group* space_group = nullptr;
  // The cell, for the possible reflections of completeness; none: no completeness.
  const Unit_cell* cell = nullptr;
  // Shells to use as they are (shell_count and d_limits are then not looked at); empty: made
  // from the data.
  std::vector<Resolution_shell> shells;
};

struct Quality_report {
  std::vector<Resolution_shell> shells;
  std::vector<Quality_line> components;  // in order of first appearance of the label
  Quality_line all_components;           // adds the components' sums, shell by shell
  Quality_line overlap_groups;           // identical overlap groups compared
  // Where the file holds overlap groups: the twin data set as refined, the reference
  // component's reflections alone and overlapped (each group once, under the reference
  // component's indices, with the group's intensity), merged under the point group. Its label
  // is the reference component's: 1, else the file's first label.
  bool has_twin_data_set = false;
  Quality_line twin_data_set;
  int32_t beyond_cut_off = 0;  // single reflections and overlap groups beyond the cut-off
  bool anomalous = false;      // the point group has no inversion: Friedel mates apart
  // The possible unique reflections out to the data's highest resolution (from d infinite),
  // where the request gave a cell.
  bool has_possible = false;
  Possible_reflections possible;
};

// Completeness of a line: unique reflections observed over those possible, per shell and
// between the data's lowest and highest resolution.
struct Completeness {
  std::vector<int64_t> observed;  // per shell
  std::vector<int64_t> possible;
  int64_t observed_overall = 0;
  int64_t possible_overall = 0;
  std::vector<Quality_figure> shells;  // observed / possible
  Quality_figure overall;
};
// Under the point group (laue false) or its Laue class; a line without completeness, or a
// report without a cell, gives undefined figures.
Completeness completeness_of(const Quality_report& report, const Quality_line& line,
                             bool laue = false);

// The fraction of the possible reflections from d infinite out to 1/d^2 = s_high that the
// line observed, as the CIF's measured fractions count them.
Quality_figure measured_fraction(const Quality_report& report, const Quality_line& line,
                                 double s_high, bool laue);

// Whether every line of an overlap group (the closing line and its members) is a reflection
// that the space group makes absent; never without a space group.
bool group_is_absent(const Reflection_list& group, const Space_group* space_group);

// The Friedel items of the IUCr Core CIF dictionary (REFLNS category), from the line's
// observed reflections and the possible ones. Under the point group a reflection and its
// Friedel mate are two unique reflections where they are not equivalent (acentric), one under
// the Laue class; N(point group) - N(Laue class) is so the number of Friedel pairs of which
// both mates were measured.
//   coverage:        [N(point group) - N(Laue class)] / N(Laue class), of the observed ones
//   fraction (to s): the pairs measured out to 1/d^2 = s over the pairs possible, centric
//                    reflections and absences left out: [N_obs(pg) - N_obs(Laue)] /
//                    [N_poss(pg) - N_poss(Laue)]
// Both are 0/0 for a point group with the inversion (undefined).
Quality_figure friedel_coverage(const Quality_line& line);
Quality_figure friedel_fraction(const Quality_report& report, const Quality_line& line,
                                double s_high);

// Reads a list in sort order under the chosen point group (the non-overlapping main nodes
// reduced to their canonical triples, the list sorted). Unique reflections are found as the
// detailed statistics find them, as runs of neighbours on the main chain: a component's single
// reflections with one canonical triple, and overlap groups with the same closing-line indices
// and component and the same member components. Where a run is opened by a line of the other
// kind, the detailed statistics merge nothing in it; those lines count as observations but
// belong to no unique reflection (not_merged), so that Rmerge in every component's overall
// line is the figure of the detailed statistics.
Quality_report compute_quality(const Reflection_list* head, const Reciprocal_metric& metric,
                               const Quality_request& request);

// The shells that compute_quality makes for a list of single reflections only (HKLF 4 data)
// once every line carries the same label: over its distinct canonical triples inside the
// cut-off, absences of the request's space group left out. Tables of the batches apart then share
// the shells of the table merged across them.
std::vector<Resolution_shell> shells_across_labels(const Reflection_list* head,
                                                   const Reciprocal_metric& metric,
                                                   const Quality_request& request);

// The same on a data set, under its point group, with its crystal's space group and cell (the
// request's point_group, space_group and cell are not looked at). The crystal must hold a cell
// that gives a metric.
Quality_report compute_quality(const Data_set& data, Quality_request request);
std::vector<Resolution_shell> shells_across_labels(const Data_set& data, Quality_request request);
