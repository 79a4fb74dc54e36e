// Placeholder until saving lands.
#include "output/hklf5_writer.h"
