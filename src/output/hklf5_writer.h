// Writing the list as an HKLF 5 file, each overlap group members first and closing line last.
#pragma once

#include <cstdint>

#include "reflections/reflection_list.h"
