// A figure that can be undefined: its value, or NaN and the reason there is none.
#pragma once

#include <limits>

// Reason, an enumeration of an analysis' causes, says why a figure is undefined; its
// value-initialised form (the enumeration's none) marks a defined figure. The words for the
// causes live in the report layer.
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
