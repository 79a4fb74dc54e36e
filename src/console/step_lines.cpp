// The screen lines of the data set's long steps.
#include "console/step_lines.h"

// Registers a callback that prints the line of each step; it holds the console by reference, so
// the console must outlive this object.
Step_lines::Step_lines(Console& console, Data_set& data) : data_(data) {
  data_.set_step_notice([&console](Data_set::Step step) {
    switch (step) {
      case Data_set::Step::searching_equivalents:
        console.line(" Searching for symmetry-equivalent reflections...");
        break;
      case Data_set::Step::sorting:
        console.line(" Sorting reflections...");
        break;
    }
  });
}

// Leaves no notice at all rather than an earlier one, so two of these on one data set must not
// overlap.
Step_lines::~Step_lines() { data_.set_step_notice({}); }
