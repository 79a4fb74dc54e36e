// The check of a twin law against the overlap groups (which groups it reproduces, in which
// setting) and the verdict on it against the chance level of its near neighbours.
#pragma once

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

// How many pairs the law reproduces: some equivalent of the component's indices equals the
// law applied to the reference indices, rounded per index. Where the product lies within the
// uncertainty of a law written to 4 decimals of a half, either neighbour counts.
Law_check check_twin_law(const Real_matrix& law, std::span<const Index_pair> pairs,
                         std::span<const Index_matrix> settings);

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
