// The words of the twinning answers: the verdict of the intensity statistics with its limits,
// the estimates of a twin fraction side by side, what to try where the statistics point to a
// twin the cell cannot explain, and the lines to paste into a SHELXL .ins file.
#pragma once

#include <string>

#include "twin/intensity_statistics.h"

// The verdict line without "Verdict: ": the call with the figures it rests on and, where the
// statistics cannot tell, the cause.
std::string twin_call_text(const Intensity_tests& tests);
// "untwinned", "twinned" or "cannot_tell", and the cause as a word ("" for none).
std::string twin_verdict_word(Twin_verdict verdict);
std::string undecided_cause_word(Undecided_cause cause);
