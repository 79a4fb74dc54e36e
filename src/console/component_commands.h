// Menu commands D, R, I and A.
#pragma once

#include "console/console.h"
#include "data_set/data_set.h"

void delete_domain(Console& console, Data_set& data);
void rename_domain(Console& console, Data_set& data);
void transform_twin(Console& console, Data_set& data);
void add_inversion_twin(Console& console, Data_set& data);
