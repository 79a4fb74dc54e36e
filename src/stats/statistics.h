// Per-component counts, means and Rmerge in the current point group and in point group 1.
#pragma once

#include <cstdint>

#include "reflections/reflection_list.h"
