// The reflection symmetry of each of the 37 point-group settings against gemmi's operations of
// a primitive space group of that setting (the generators' symmetry, tools/): the same centric
// reflections, the same epsilon and the same equivalents for every reflection up to |index| 4.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "crystal/reflection_symmetry.h"
#include "symmetry/point_group_table.h"
#include "tools/generator_symmetry.h"

namespace {

TEST(ReflectionSymmetry, AgreesWithGemmiInEveryPointGroup) {
  for (int32_t pg = 1; pg <= point_group_count; ++pg) {
    SCOPED_TRACE(std::string("point group ") + point_group_symbol(pg));
    const Reflection_symmetry ours = Reflection_symmetry::of_point_group(pg);
    const Generator_symmetry gemmi_symmetry(pg);
    int32_t disagreements = 0;
    for (int32_t h = -4; h <= 4; ++h)
      for (int32_t k = -4; k <= 4; ++k)
        for (int32_t l = -4; l <= 4; ++l) {
          const Miller_indices x{h, k, l};
          // Equivalents: the smallest of h's images under our operations, with and without
          // the Friedel mates.
          Miller_indices smallest = x, smallest_friedel = x;
          for (const Index_matrix& m : ours.operations()) {
            const Miller_indices y = m * x;
            smallest = std::min(smallest, y);
            smallest_friedel = std::min({smallest_friedel, y, -y});
          }
          const bool agree = ours.is_centric(x) == gemmi_symmetry.centric(x) &&
                             ours.epsilon(x) == gemmi_symmetry.epsilon(x) &&
                             smallest == gemmi_symmetry.smallest(x, false) &&
                             smallest_friedel == gemmi_symmetry.smallest(x, true);
          if (!agree && ++disagreements <= 3) {
            ADD_FAILURE() << h << ' ' << k << ' ' << l << ": centric " << ours.is_centric(x)
                          << " / " << gemmi_symmetry.centric(x) << ", epsilon " << ours.epsilon(x)
                          << " / " << gemmi_symmetry.epsilon(x);
          }
        }
    EXPECT_EQ(disagreements, 0);
    // The group's order and the inversion, as gemmi counts them.
    EXPECT_EQ(ours.operations().size(),
              static_cast<std::size_t>(gemmi_symmetry.epsilon({0, 0, 0})));
    EXPECT_EQ(ours.centrosymmetric(), gemmi_symmetry.centric({1, 2, 3}));
  }
}

}  // namespace
