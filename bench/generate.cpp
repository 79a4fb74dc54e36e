// The benchmark data generator. Each spot is a single reflection of component 1, 2 or 3, or
// (one spot in five) an overlap group of two or three lines closed by a component-1 line.
#include "generate.h"

#include <cstdio>

#include "hklf5/hklf5_format.h"
#include "tools/deterministic_random.h"

namespace {

// A fixed sequence for a given seed, and indices within the limit.
struct Random : Splitmix64 {
  int32_t index_limit;
  int32_t index() {
    const uint64_t span = 2 * static_cast<uint64_t>(index_limit) + 1;
    return static_cast<int32_t>(next() % span) - index_limit;
  }
};

void append_line(std::string& text, Random& random, int32_t component, float intensity,
                 float sigma) {
  int32_t h = 0;
  int32_t k = 0;
  int32_t l = 0;
  while (h == 0 && k == 0 && l == 0) {  // 0 0 0 would end the file
    h = random.index();
    k = random.index();
    l = random.index();
  }
  append_hklf5_line(text, {h, k, l}, intensity, sigma, component);
}

}  // namespace

std::string generate_hklf5(int64_t line_count, uint64_t seed, int32_t index_limit) {
  Random random{{seed}, index_limit};
  std::string text;
  text.reserve(static_cast<std::size_t>(line_count + 1) * 33);
  int64_t written = 0;
  while (written < line_count) {
    // Log-uniform from 0.1 to 90000 (13.71 is ln 900000): the largest fill all 8 columns
    // and touch the l field; sigmas are 2 to 4 percent plus a floor.
    const double intensity = 0.1 * exp_of(13.71 * random.uniform(), 16);
    const double sigma = intensity * (0.02 + 0.02 * random.uniform()) + 0.3;
    const float i = static_cast<float>(intensity);
    const float s = static_cast<float>(sigma);
    const double kind = random.uniform();
    int64_t size = kind < 0.14 ? 2 : kind < 0.20 ? 3 : 1;
    if (size > line_count - written) size = line_count - written;
    if (size == 1) {
      const double c = random.uniform();
      append_line(text, random, c < 0.6 ? 1 : c < 0.9 ? 2 : 3, i, s);
    } else {
      // Every line of a group carries the intensity of the whole spot.
      append_line(text, random, -2, i, s);
      if (size == 3) append_line(text, random, -3, i, s);
      append_line(text, random, 1, i, s);
    }
    written += size;
  }
  append_hklf5_line(text, {0, 0, 0}, 0.0f, 0.0f, 0);
  return text;
}

bool write_generated_hklf5(const std::string& file_name, int64_t line_count, uint64_t seed,
                           int32_t index_limit) {
  const std::string text = generate_hklf5(line_count, seed, index_limit);
  std::FILE* file = std::fopen(file_name.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}
