// Command-line front of the benchmark generator: bench_generate N FILE writes N data lines.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "generate.h"

int main(int argc, char** argv) {
  int64_t line_count = -1;
  if (argc == 3) {
    const std::string_view text(argv[1]);
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), line_count);
    if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) line_count = -1;
  }
  if (line_count < 0) {
    std::fprintf(stderr, "usage: bench_generate N FILE  (N data lines, N >= 0)\n");
    return 2;
  }
  if (!write_generated_hklf5(argv[2], line_count)) {
    std::fprintf(stderr, "bench_generate: %s: %s\n", argv[2], std::strerror(errno));
    return 2;
  }
  return 0;
}
