// Menu command X: read the input file again as it now stands on disk.
#pragma once

#include <string>

#include "console/console.h"
#include "data_set/data_set.h"
#include "hklf5/read_end.h"

// When reading the named file cost data (it stopped early, or dropped an unclosed group),
// one line on the error stream: "dravelkorn: NAME: reading stopped at line 3 (unreadable
// line); 553 lines after it were not read." The screen does not change.
void report_read_end(Console& console, const std::string& name, const Read_end& end);

// After confirmation, the file read anew takes the place of the data set (point group 1), and
// is sorted; a file that cannot be read leaves the data set as it was. True when the reload
// took place.
bool reload_file(Console& console, const std::string& input_file_name, Data_set& data);
