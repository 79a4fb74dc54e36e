// Hand-made results of the twin tests for the report tests: a law's three fraction estimates,
// each either a value or undefined for too few law pairs.
#pragma once

#include <cstddef>
#include <optional>

#include "twin/cell_laws.h"

inline Law_fraction law_estimates(std::optional<double> h, std::optional<double> britton,
                                  std::optional<double> cumulative = std::nullopt,
                                  std::size_t pairs = 0) {
  const auto figure = [](std::optional<double> value) {
    return value ? Twin_figure::of(*value) : Twin_figure::undefined(Figure_gap::few_law_pairs);
  };
  Law_fraction f;
  f.pairs = pairs;
  f.h_alpha = figure(h);
  f.britton_alpha = figure(britton);
  f.cumulative_alpha = figure(cumulative);
  return f;
}
