// Deterministic HKLF 5 data for the benchmarks: indices in -30..30 so that symmetry
// equivalents abound, a fifth of the spots in overlap groups, intensities up to 90000.
#pragma once

#include <cstdint>
#include <string>

// HKLF 5 text of exactly line_count data lines and the all-zero closing line, indices in
// -index_limit..index_limit. The same arguments give the same text on every machine.
std::string generate_hklf5(int64_t line_count, uint64_t seed = 1, int32_t index_limit = 30);

// Writes that text to a file; false (with errno set) when the file cannot be written.
bool write_generated_hklf5(const std::string& file_name, int64_t line_count, uint64_t seed = 1,
                           int32_t index_limit = 30);
