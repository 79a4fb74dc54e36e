// Placeholder until merging lands: the letter only redraws the menu.
#include "stats/merge_command.h"

void merge_data(Console&, Reflection_list*&, int32_t&) {}
