// Menu command F: convert an FCF (LIST 8) file into an HKL file.
#pragma once

#include "console/console.h"

void fcf_to_hkl(Console& console);
