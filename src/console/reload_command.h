// Menu command X: read the input file again as it now stands on disk.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"
#include "list/reflection_list.h"

// The name to open: the field without its trailing blanks.
std::string file_name_of(const std::string& field);

// True when the reload took place (the caller then sets the point group to 1).
bool reload_file(Console& console, const std::string& input_file_name, Reflection_list*& head,
                 int32_t& reflection_count);
