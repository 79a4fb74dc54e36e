// Placeholder until the statistics report lands: the letter only redraws the menu.
#include "stats/statistics_command.h"

void show_detailed_statistics(Console&, Reflection_list*, int32_t) {}
