// Menu command M: merge, with the counts before and after.
#pragma once

#include "console/console.h"
#include "data_set/data_set.h"

void merge_data(Console& console, Data_set& data);
