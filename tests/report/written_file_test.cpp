// What writing a reflection file reports: the lines its reader should know of, the scaling of
// the values, and why a save that refused to lose values wrote nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hklf5/hklf5_writer.h"
#include "report/written_file.h"

namespace {

TEST(WrittenFile, LineWarnings) {
  EXPECT_TRUE(written_line_warnings(0, 0, 0).empty());
  EXPECT_EQ(written_line_warnings(229, 0, 0),
            (std::vector<std::string>{"229 lines hold indices that do not fit their columns"}));
  EXPECT_EQ(written_line_warnings(4, 3, 2),
            (std::vector<std::string>{
                "4 lines hold indices that do not fit their columns",
                "3 lines hold twin component numbers that do not fit the component column",
                "2 lines hold the indices 0 0 0, at which reading the file stops"}));
}

TEST(WrittenFile, ScalingWarning) {
  EXPECT_EQ(scaling_warning(1.0f), "");
  EXPECT_EQ(scaling_warning(0.5f), "intensities and sigmas scaled by 0.50000 to fit their columns");
  EXPECT_EQ(scaling_warning(0.0012345f),
            "intensities and sigmas scaled by 0.00123 to fit their columns");
}

TEST(WrittenFile, WhyASaveWroteNothing) {
  Save_outcome columns;
  columns.refused = true;
  columns.lines_out_of_columns = 229;
  columns.lines_with_component_out_of_column = 2;
  // The indices 0 0 0 never refuse a save: they are not named.
  columns.lines_with_zero_indices = 5;
  EXPECT_EQ(save_refusal(columns),
            "229 lines hold indices that do not fit their columns; 2 lines hold twin component "
            "numbers that do not fit the component column; nothing was saved");

  Save_outcome scaled;
  scaled.refused = true;
  scaled.coefficient = 0.0001f;
  scaled.values_scaled_to_zero = 17;
  scaled.forcing_line = {true, 1, -2, 30, 2, 1.5e9f};
  EXPECT_EQ(save_refusal(scaled),
            "the line 1 -2 30 (component 2) with the value 1.5e+09 forces the scale 0.0001, which "
            "writes 17 non-zero intensities or sigmas as 0.00; nothing was saved");
  // The line that forced it is gone from the list (edited away): the file's largest value.
  scaled.forcing_line.found = false;
  EXPECT_EQ(save_refusal(scaled),
            "the largest intensity of the file read forces the scale 0.0001, which writes 17 "
            "non-zero intensities or sigmas as 0.00; nothing was saved");
}

}  // namespace
