// The whole twin analysis of a list: a law per component against the reference, the check
// of laws the user gives, and starting values of the twin fractions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data_set/data_set.h"
#include "list/reflection_list.h"
#include "twin/law_fit.h"
#include "twin/twin_data.h"
#include "twin/twin_fractions.h"

struct Component_law {
  uint32_t component = 0;
  std::size_t shared_groups = 0;       // groups with a line of the reference and of this component
  Law_fit fit;                         // fit.fitted false: fit.refusal says why
  bool point_group_operation = false;  // the law shown is an operation of the point group
  double twofold_distance = 0.0;       // of the law shown
  double fitted_twofold_distance = 0.0;  // of the law as fitted
};

struct Law_to_check {
  uint32_t component = 0;
  Real_matrix law{};
};

struct Checked_law {
  uint32_t component = 0;
  Real_matrix law{};
  Law_check check;
  Law_verdict verdict;  // does_not_fit also where the singles contradict a law the groups take
  bool singles_checked = false;  // against the fitted law of the component
  Singles_check singles;
  bool point_group_operation = false;
  double twofold_distance = 0.0;
  // The largest element difference from the fitted law of the component (in its nearest
  // setting), when one was fitted.
  bool has_fitted = false;
  double fitted_distance = 0.0;
};

struct Twin_analysis {
  int32_t point_group = 1;
  uint32_t reference = 0;  // 0: no overlap group has a component of 1 or more
  std::size_t group_count = 0;
  std::size_t single_count = 0;
  std::vector<uint32_t> components;
  std::vector<Component_law> laws;  // every component but the reference, ascending
  std::vector<Checked_law> checks;  // in the order given
  std::vector<Fraction_estimate> fractions;
  Twin_data data;  // the pairs the line numbers of the reports refer to
};

// Analyses a list as the reader made it (file order, for the line numbers); the point group
// (1 to 37) gives the settings each group may take and the canonical indices of the singles.
Twin_analysis analyse_twins(const Reflection_list* head, int32_t point_group,
                            const std::vector<Law_to_check>& laws_to_check);
// The same on a data set in file order, under its point group.
Twin_analysis analyse_twins(const Data_set& data, const std::vector<Law_to_check>& laws_to_check);
