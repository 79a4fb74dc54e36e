// Placeholder until the FCF conversion lands.
#include "output/fcf.h"
