// Menu command C: choose the point group, reduce the main chain under it and sort again.
#pragma once

#include "console/console.h"
#include "data_set/data_set.h"

void change_point_group(Console& console, Data_set& data);
