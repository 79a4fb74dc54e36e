// The words of the twinning answers: the verdict of the intensity statistics with its limits,
// the estimates of a twin fraction side by side, what to try where the statistics point to a
// twin the cell cannot explain, and the lines to paste into a SHELXL .ins file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "twin/intensity_statistics.h"
#include "twin/twin_analysis.h"
#include "twin/twin_reading.h"
#include "twin/twinning_tests.h"

// The verdict line without "Verdict: ": the call with the figures it rests on and, where the
// statistics cannot tell, the cause.
std::string twin_call_text(const Intensity_tests& tests);
// "untwinned", "twinned" or "cannot_tell", and the cause as a word ("" for none).
std::string twin_verdict_word(Twin_verdict verdict);
std::string undecided_cause_word(Undecided_cause cause);
// Why a figure of the tests is undefined, in words ("" for a defined one).
std::string figure_gap_text(Figure_gap gap);

// The warning for component numbers with gaps (missing as missing_component_numbers gives them,
// largest the largest label in use); empty when nothing is missing.
std::string component_gap_warning(const std::vector<uint32_t>& missing, uint32_t largest);

// Lines to paste into a SHELXL .ins file for the twin found: HKLF 4 with an integer law of the
// cell, TWIN m11 ... m33 N and BASF; HKLF 5, HKLF 5 and one BASF value per component number
// beyond the first. REM lines say which values are guesses.
struct Ins_block {
  std::vector<std::string> lines;
  // HKLF 4 in a point group without the inversion: the law combined with an inversion twin
  // (TWIN ... -2N with 2N - 1 BASF values).
  std::vector<std::string> alternative;
  std::string why_none;  // no lines: why
};
// Start value of a BASF where no fraction is known.
inline constexpr double guessed_fraction = 0.3;
// Start value of each inversion component of the -2N alternative.
inline constexpr double guessed_inversion_fraction = 0.05;
Ins_block hklf4_ins_block(const Twinning_tests& tests, bool centrosymmetric);
Ins_block hklf5_ins_block(const Twin_analysis& analysis, const Twinning_tests& tests);
// The block as the twin report shows it (a heading, the lines, the alternative).
std::string ins_block_text(const Ins_block& block);
// The lines as a file (the alternative as REM lines).
std::string ins_block_file(const Ins_block& block);

// What to try where the statistics say twinned and the cell gives no law; empty otherwise.
std::string twin_reading_text(const Twin_reading& reading);
