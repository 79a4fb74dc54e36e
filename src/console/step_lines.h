// The lines that announce a data set's long steps (reduction, sort) on the screen.
#pragma once

#include "console/console.h"
#include "data_set/data_set.h"

// While it lives, the data set's steps write their lines on the console: " Sorting
// reflections..." before a sort, " Searching for symmetry-equivalent reflections..." before
// the reduction under a point group.
class Step_lines {
 public:
  Step_lines(Console& console, Data_set& data);
  ~Step_lines();
  Step_lines(const Step_lines&) = delete;
  Step_lines& operator=(const Step_lines&) = delete;

 private:
  Data_set& data_;
};
