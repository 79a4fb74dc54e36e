// Merging symmetry-equivalent reflections and identical overlap groups with error weights.
#pragma once

#include <cstdint>

#include "reflections/reflection_list.h"
