// Globals that belong with the data set: the largest intensity of the file last read
// (for the save coefficient) and the index ranges shown in the summary.
#pragma once

#include <cstdint>

extern float max_intensity;
extern int32_t hmin;
extern int32_t hmax;
extern int32_t kmin;
extern int32_t kmax;
extern int32_t lmin;
extern int32_t lmax;
