// Placeholder until the statistics land.
#include "stats/statistics.h"
