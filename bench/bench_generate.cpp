// Command-line front of the benchmark generator: bench_generate N FILE [LIMIT] writes N data
// lines with indices in -LIMIT..LIMIT (30 when not given).
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "generate.h"

namespace {

// A whole argument as a number of at least `least`, or -1.
int64_t count_argument(const char* argument, int64_t least) {
  const std::string_view text(argument);
  int64_t value = -1;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
  if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() || value < least) {
    return -1;
  }
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  int64_t line_count = -1;
  int64_t index_limit = 30;
  if (argc == 3 || argc == 4) line_count = count_argument(argv[1], 0);
  if (argc == 4) index_limit = count_argument(argv[3], 1);
  if (line_count < 0 || index_limit < 1 || index_limit > 999) {
    std::fprintf(stderr,
                 "usage: bench_generate N FILE [LIMIT]  (N data lines, N >= 0; indices in "
                 "-LIMIT..LIMIT, 1 <= LIMIT <= 999)\n");
    return 2;
  }
  if (!write_generated_hklf5(argv[2], line_count, 1, static_cast<int32_t>(index_limit))) {
    std::fprintf(stderr, "bench_generate: %s: %s\n", argv[2], std::strerror(errno));
    return 2;
  }
  return 0;
}
