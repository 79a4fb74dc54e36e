// Twin laws from overlap groups: the least-squares 3x3 matrix that maps the reference
// component's indices to another component's, each group free to take a symmetry-equivalent
// setting, and the check of a given law against the groups.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "symmetry/point_group_table.h"

// One overlap group that holds a line of the reference component and a line of another:
// both index triples and the file line numbers (1-based) of the two lines.
struct Index_pair {
  Miller_indices reference;
  Miller_indices indices;
  int64_t reference_line = 0;
  int64_t line = 0;
};

// A group that a law does not reproduce, with what the law gives for it (rounded per index).
struct Unreproduced_group {
  std::size_t pair = 0;  // position in the pairs
  Miller_indices law_gives;
};

struct Law_check {
  std::size_t groups = 0;
  std::size_t reproduced = 0;
  std::size_t other_setting = 0;  // reproduced only by an equivalent other than the written one
  std::vector<Unreproduced_group> unreproduced;  // all of them, in file order
};

// How the single reflections of the reference component bear on a law of simple fractions.
// A single that the simple law maps exactly onto integer indices would overlap a spot of the
// other component; where the fitted law maps it farther from those indices than any group it
// reproduces lies from its image, the fitted law explains why it stands alone and the simple
// law predicts an overlap that the file does not have.
struct Singles_check {
  std::size_t singles = 0;        // single reflections of the reference component
  std::size_t on_integers = 0;    // those the simple law maps exactly onto integer indices
  std::size_t contradicting = 0;  // of those, the ones the fitted law maps farther away
  double group_distance = 0.0;    // largest index difference of a group the fitted law reproduces
  bool contradicts = false;       // contradicting singles are more than 1 % of the singles
};

struct Simple_law {
  Real_matrix law{};
  Law_check check;
  Singles_check singles;
};

struct Law_fit {
  bool fitted = false;
  std::string refusal;  // why no law was fitted
  Real_matrix law{};    // the law shown: of simple fractions where one won, else as fitted
  double determinant = 0.0;
  double rms_residual = 0.0;  // root mean square of the index differences y - M x, groups used
  bool integral = false;      // every element within 0.01 of an integer
  Index_matrix integer_law{};
  std::size_t groups_used = 0;     // groups the final law reproduces, which it was fitted to
  std::size_t groups_sampled = 0;  // 0: fitted on every group; else on this many, evenly spread
  Law_check check;                 // of the integer form when integral, else of law
  // The law as fitted, and its check; law is the same unless simplified.
  Real_matrix fitted_law{};
  Law_check fitted_check;
  double group_distance = 0.0;  // largest index difference of a group fitted_law reproduces
  bool simplified = false;      // law is a law of simple fractions near the fitted one
  Singles_check singles;        // of the simple law shown, when simplified
  // The simplest law of simple fractions that reproduces nearly every group the fitted law
  // reproduces but that the single reflections contradict; it lost to the fitted law.
  bool simple_refused = false;
  Simple_law refused;
};

// Whether the reference triples span three dimensions (exact, in integer arithmetic).
bool spans_three_dimensions(std::span<const Index_pair> pairs);

// A law is fitted on at most this many groups, evenly spread through the file, and checked
// against all of them.
constexpr std::size_t fit_sample_size = 8192;

// Fits the law of the pairs; settings are the equivalence operations a group may apply to
// the component's indices (identity first; the point group's list). The single reflections of
// the reference component decide between the fitted law and a law of simple fractions.
Law_fit fit_twin_law(std::span<const Index_pair> pairs, std::span<const Index_matrix> settings,
                     std::span<const Miller_indices> reference_singles = {});

// How many pairs the law reproduces: some equivalent of the component's indices equals the
// law applied to the reference indices, rounded per index. Where the product lies within the
// uncertainty of a law written to 4 decimals of a half, either neighbour counts.
Law_check check_twin_law(const Real_matrix& law, std::span<const Index_pair> pairs,
                         std::span<const Index_matrix> settings);

// The determinant of a law.
double law_determinant(const Real_matrix& law);

// Whether a law is an operation of the point group (settings: its list): such a law maps every
// reflection onto an equivalent and merges; it is no twin law there.
bool is_point_group_operation(const Real_matrix& law, std::span<const Index_matrix> settings);

// The verdict on a law against the groups. A group whose component indices are an equivalent
// of its reference indices (a twin-invariant reflection) is reproduced by the identity and by
// every law that maps the reflection onto itself: it is no evidence for a law and is left out.
// Of the other groups, a wrong law still reproduces those whose indices make its error round
// away; the chance level is the largest share that a law one element off by 1/4 from the best
// law (the fitted one where there is one, else the law judged) reproduces, and a law fits when
// its share lies above the middle between that level and all of them.
enum class Law_fits { fits, does_not_fit, cannot_tell };

struct Law_verdict {
  std::size_t groups = 0;
  std::size_t invariant = 0;        // groups the identity reproduces (twin-invariant reflections)
  std::size_t informative = 0;      // the others
  std::size_t reproduced = 0;       // informative groups the law reproduces
  double share = 0.0;               // reproduced / informative
  double chance = 0.0;              // the chance level (share)
  bool chance_from_fitted = false;  // the neighbours are those of the best law given
  double needed = 0.0;              // (1 + chance) / 2
  Law_fits verdict = Law_fits::cannot_tell;
  std::string reason;  // for cannot_tell
};

// Above this chance level the groups cannot tell a law from its neighbours.
constexpr double max_chance_level = 0.9;
// The chance level is estimated on at most this many informative groups, evenly spread.
constexpr std::size_t chance_sample = 20000;

Law_verdict judge_twin_law(const Real_matrix& law, std::span<const Index_pair> pairs,
                           std::span<const Index_matrix> settings,
                           const Real_matrix* best = nullptr);

// How far a law is from a twofold: the largest element of |M M - I|.
double twofold_distance(const Real_matrix& law);
// The largest element difference between a law and the nearest of other's settings (other
// followed by an equivalence operation).
double law_distance(const Real_matrix& law, const Real_matrix& other,
                    std::span<const Index_matrix> settings);

// What the single reflections of the reference component say of a law beside the fitted one
// (group_distance: the fitted law's, see Law_fit); the fitted law's image may take any setting.
Singles_check check_singles(const Real_matrix& law, const Real_matrix& fitted,
                            std::span<const Miller_indices> reference_singles,
                            double group_distance, std::span<const Index_matrix> settings);
