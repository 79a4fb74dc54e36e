// Placeholder until the FCF conversion lands: the letter only redraws the menu.
#include "output/fcf_command.h"

void fcf_to_hkl(Console&) {}
