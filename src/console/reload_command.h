// Menu command X: read the input file again as it now stands on disk.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"
#include "hklf5/read_end.h"
#include "list/reflection_list.h"

// When reading the named file cost data (it stopped early, or dropped an unclosed group),
// one line on the error stream: "dravelkorn: NAME: reading stopped at line 3 (unreadable
// line); 553 lines after it were not read." The screen does not change.
void report_read_end(Console& console, const std::string& name, const Read_end& end);

// True when the reload took place (the caller then sets the point group to 1).
bool reload_file(Console& console, const std::string& input_file_name, Reflection_list*& head,
                 int32_t& reflection_count);
