// The twin law of a refined (or just solved) structure, found from the fit of the model to the
// data: rotations about lattice directions scored first by how close they bring the worst-
// fitting reflections to lattice points, then by a least-squares fit of the scale and the twin
// fraction over all reflections, Fo^2(h) = k [(1 - alpha) Fc^2(h) + alpha Fc^2(h')]. A law is
// significant when its fraction lies beyond three standard uncertainties and the fall of wR2
// passes Hamilton's R-ratio test at the 1 % level.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/model_data.h"
#include "symmetry/miller_indices.h"

struct Model_search_options {
  int32_t max_index = 12;          // largest index of a direct or reciprocal rotation axis
  double max_obliquity = 10.0;     // degrees, for the lattice twofolds
  std::size_t worst = 50;          // worst-fitting reflections for the geometric score
  std::size_t keep = 20;           // candidates fitted by least squares
  double overlap = 0.0;            // 1/angstrom; 0: the best radius of the scan 0.01 to 0.05
  std::optional<Real_matrix> law;  // judge this law alone
  std::size_t refine = 3;          // best laws whose rotation is refined against the fit
  bool second_law = true;          // search for a second law with the best one held
};

// The overlap radii scanned when none is given (1/angstrom).
inline constexpr std::array<double, 9> overlap_scan{0.01,  0.015, 0.02,  0.025, 0.03,
                                                    0.035, 0.04,  0.045, 0.05};

enum class Law_kind { merohedral, pseudo_merohedral, non_merohedral };
// Where a candidate came from.
enum class Law_origin { direct_axis, reciprocal_axis, lattice_twofold, given };

// "merohedral", "pseudo-merohedral", "non-merohedral".
const char* law_kind_name(Law_kind kind);

// A rotation of the crystal as the twin element: its axis in direct-lattice and in reciprocal-
// lattice coordinates (unit length in angstrom and 1/angstrom), and its angle in degrees.
struct Twin_rotation {
  std::array<double, 3> axis_direct{};
  std::array<double, 3> axis_reciprocal{};
  double angle = 180.0;
};

// A weighted least-squares fit of the scale and the twin fractions (w = 1/sigma^2).
struct Fraction_fit {
  bool ok = false;
  double scale = 0.0;               // k
  std::vector<double> fractions;    // of the twin components, the reference's is 1 - sum
  std::vector<double> fraction_su;  // standard uncertainties, scaled by the goodness of fit
  double r1 = 0.0;                  // sum |Fo^2 - Fc^2| / sum Fo^2
  double wr2 = 0.0;                 // sqrt(sum w (Fo^2 - Fc^2)^2 / sum w Fo^4)
  double chi2 = 0.0;
  std::size_t used = 0;        // reflections fitted
  std::size_t parameters = 0;  // 1 + number of fractions
  double chi2_per_dof() const;
};

// Hamilton's R-ratio test (Hamilton 1965, Acta Cryst. 18, 502-510): the ratio wR(before) /
// wR(after) at which one added parameter improves the fit beyond chance at the 1 % level.
double hamilton_ratio_needed(std::size_t reflections, std::size_t parameters_after);

struct Model_law {
  Real_matrix law{};  // reference to twin indices, h' = M h, row by row
  Law_origin origin = Law_origin::direct_axis;
  std::array<int32_t, 3> lattice_axis{};  // [uvw] or (hkl)*, for the axis origins
  Law_kind kind = Law_kind::non_merohedral;
  bool integral = false;  // every element an integer (within 1e-6)
  Twin_rotation rotation;
  double obliquity = 0.0;  // degrees between the direct axis and the nearest lattice-plane normal
  double score = 0.0;      // geometric score: robust mean distance (1/angstrom) of M h from the
                           // nearest lattice point over the worst reflections
  std::size_t worst_explained = 0;  // worst reflections with a distinct partner within the radius
  double overlap_radius = 0.0;
  std::size_t partners_missing = 0;  // overlapped reflections whose partner the model lacks
  std::size_t overlapped = 0;        // reflections fitted with a partner
  Fraction_fit before;               // the scale alone, on the same reflections
  Fraction_fit after;                // scale and fraction
  double basf = 0.0;                 // the twin fraction alpha, as BASF
  double basf_su = 0.0;
  double ratio = 0.0;         // wR2 before / after
  double ratio_needed = 0.0;  // Hamilton's ratio at 1 %
  bool significant = false;
  // The rotation refined against the fit (axis and angle), when it was refined.
  struct Refined {
    Real_matrix law{};
    Twin_rotation rotation;
    Fraction_fit after;
    std::size_t partners_missing = 0;
    bool better = false;  // fits better than the lattice-direction law (lower wR2)
  };
  std::optional<Refined> refined;
};

// A second law fitted with the best one held: three components.
struct Second_law {
  Model_law law;       // its own figures, and the two-component fit before it
  Fraction_fit three;  // both fractions: fractions[0] of the best law, [1] of this one
  Fraction_fit two;    // the best law alone, on the same reflections
  double ratio = 0.0;
  double ratio_needed = 0.0;
  bool significant = false;
};

struct Model_search_result {
  std::string error;  // why no search ran
  bool ok() const { return error.empty(); }
  std::size_t reflections = 0;
  std::size_t unique_reflections = 0;  // under the Laue group
  std::size_t candidates = 0;          // distinct candidates scored by geometry
  Fraction_fit untwinned;              // the scale alone, on all reflections
  // How far the other candidates' improvements lie above pure chance (1: not at all); the
  // test of significance is scaled by it.
  double chance_inflation = 1.0;
  std::vector<Model_law> laws;  // best first
  bool significant = false;     // the best law is significant
  std::optional<Second_law> second;
};

Model_search_result search_model_laws(const Model_data& data, const Model_search_options& options);

// The rotation of a law (h' = M h) on a cell: the best proper rotation by polar decomposition
// of the Cartesian form, its axis and angle.
Twin_rotation rotation_of_law(const Real_matrix& law, const Unit_cell& cell);
// The law of a rotation about a Cartesian axis by an angle (degrees), on a cell.
Real_matrix law_of_rotation(const std::array<double, 3>& cartesian_axis, double angle,
                            const Unit_cell& cell);
// The Cartesian direction of a direct [uvw] and of a reciprocal (hkl)* lattice vector.
std::array<double, 3> direct_direction(const std::array<double, 3>& uvw, const Unit_cell& cell);
std::array<double, 3> reciprocal_direction(const std::array<double, 3>& hkl, const Unit_cell& cell);

// The largest element difference between two laws, the second taken in every setting P M Q of
// the Laue group (a twin law is defined up to the symmetry of both domains).
double law_difference(const Real_matrix& a, const Real_matrix& b, int32_t laue_point_group);

// One reflection of the fit, for the plot of Fo^2 against Fc^2: the model's Fc^2 scaled
// without a twin (before) and with the best law (after), on the reflections the best law's fit
// used; misfit marks the worst-fitting reflections of the untwinned model.
struct Fit_point {
  double fo2 = 0.0, before = 0.0, after = 0.0;
  bool misfit = false;
};
std::vector<Fit_point> model_fit_points(const Model_data& data, const Model_search_result& result,
                                        std::size_t worst);
