/*
 * Turns a Synthetic into a recipe for the generator and returns the data of the model it makes; a
 * point group without a listed space group, or an error from the generator, ends in an exception.
 */
#include "synthetic_model.h"

#include <stdexcept>
#include <string>

#include "tools/twinned_model.h"

namespace {

// A space group of each Laue class the tests use.
std::string space_group_of(int32_t point_group) {
  switch (point_group) {
    case 2:
      return "P -1";
    case 5:
      return "P 1 21/c 1";
    case 8:
      return "P 21 21 21";
  }
  throw std::invalid_argument("no space group for the point group " + std::to_string(point_group));
}

}  // namespace

Model_data make_model(const Synthetic& s) {
  Twinned_model_recipe recipe;
  recipe.cell = s.cell;
  recipe.space_group = space_group_of(s.point_group);
  // An alpha of 0 leaves out the first element only.
  if (s.alpha > 0.0) recipe.twins.push_back({s.law, s.alpha});
  for (const Twin_element& e : s.more) recipe.twins.push_back({e.law, e.alpha});
  recipe.overlap_radius = 0.015;
  recipe.seed = s.seed;
  const Twinned_model model = make_twinned_model(recipe);
  if (!model.ok()) throw std::runtime_error(model.error);
  return model.data;
}
