// Placeholder until saving lands: the letter only redraws the menu.
#include "output/save_command.h"

void save_file(Console&, Reflection_list*) {}
