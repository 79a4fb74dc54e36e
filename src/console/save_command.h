// Menu command S: save the data set as an HKLF 5 file.
#pragma once

#include "console/console.h"
#include "list/reflection_list.h"

void save_file(Console& console, const Reflection_list* head);
