// A figure that can be undefined: its value, or NaN and the reason there is none.
#pragma once

#include <limits>

// Reason says why a figure is undefined; its value-initialised form (a null pointer, an
// enumeration's none) marks a defined figure. The merging figures give the reason in words;
// an analysis that leaves the words to the report layer gives an enumeration of its causes.
template <class Reason>
struct Basic_figure {
  double value = std::numeric_limits<double>::quiet_NaN();
  Reason undefined_reason{};

  bool defined() const { return undefined_reason == Reason{}; }
  static constexpr Basic_figure of(double v) { return {v, Reason{}}; }
  static constexpr Basic_figure undefined(Reason reason) {
    return {std::numeric_limits<double>::quiet_NaN(), reason};
  }
};

// The merging figures' form: the reason in words.
using Figure = Basic_figure<const char*>;
