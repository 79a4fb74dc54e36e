// Placeholder until merging lands.
#include "stats/merge.h"
