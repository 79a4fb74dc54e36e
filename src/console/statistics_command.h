// Menu command T: the detailed statistics report.
#pragma once

#include "console/console.h"
#include "data_set/data_set.h"

// The report on a cleared screen, then a key to go back.
void show_detailed_statistics(Console& console, const Data_set& data);
