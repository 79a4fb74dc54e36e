// make_twinned_hklf5 KIND FILE [LINES]: writes synthetic HKLF 5 data of a twinned crystal
// with a known law and known volume fractions (tools/twinned_hklf5.h):
//   merohedral      tetragonal, point group 4, twofold along [110] (0 1 0 / 1 0 0 / 0 0 -1),
//                   every spot an exact overlap; fractions 0.7 and 0.3
//   non-merohedral  the triclinic cell of the shared real twin, point group -1, twofold about
//                   the direct c axis (k row -0.2181 l), overlap within 0.02 1/angstrom;
//                   fractions 0.65 and 0.35
//   misindexed      the non-merohedral twin with 5 % of the groups' component-2 lines
//                   misindexed by one in one index
//   merohedral-errors  the merohedral twin with sigmas written too small (the intensities
//                   scatter by 1.3 sqrt(sigma^2 + (0.03 I)^2)) and 1 % of the observations
//                   shifted by 10 of those standard deviations, whose first lines go to
//                   FILE.shifted, one a line
// With LINES, the resolution is chosen so that the file holds close to that many lines.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "tools/twinned_hklf5.h"

namespace {

Synthetic_twin model(std::string_view kind) {
  Synthetic_twin twin;
  if (kind == "merohedral" || kind == "merohedral-errors") {
    twin.cell = {9.0, 9.0, 14.0, 90.0, 90.0, 90.0};
    twin.point_group = 9;  // 4
    twin.laws = {{0, 1, 0, 1, 0, 0, 0, 0, -1}};
    twin.fractions = {0.7, 0.3};
    twin.d_min = 0.8;
    if (kind == "merohedral-errors") {
      twin.error_k = 1.3;
      twin.error_g = 0.03;
      twin.shifted = 0.01;
    }
  } else {
    twin.cell = triclinic_test_cell();
    twin.point_group = 2;  // -1
    twin.laws = {twofold_about_direct_row(twin.cell, {0.0, 0.0, 1.0})};
    twin.fractions = {0.65, 0.35};
    twin.d_min = 0.8;
    twin.overlap = 0.02;
    if (kind == "misindexed") twin.misindexed = 0.05;
  }
  return twin;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view kind = argc >= 3 ? argv[1] : "";
  int64_t lines = 0;
  bool usable = (argc == 3 || argc == 4) && (kind == "merohedral" || kind == "non-merohedral" ||
                                             kind == "misindexed" || kind == "merohedral-errors");
  if (usable && argc == 4) {
    const std::string_view text(argv[3]);
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), lines);
    usable = parsed.ec == std::errc() && parsed.ptr == text.data() + text.size() && lines >= 100;
  }
  if (!usable) {
    std::fprintf(stderr,
                 "usage: make_twinned_hklf5 "
                 "merohedral|non-merohedral|misindexed|merohedral-errors FILE "
                 "[LINES >= 100]\n");
    return 2;
  }
  Synthetic_twin twin = model(kind);
  if (lines > 0) {
    // About two lines per reference spot (its own and its partner's or the partner's single),
    // 4/3 pi (1/d)^3 V reference spots: a little more resolution than that, then cut.
    const double volume = cell_volume(twin.cell);
    twin.d_min = 0.98 * std::cbrt(2.0 * 4.18879020478639 * volume / static_cast<double>(lines));
    twin.max_lines = lines;
  }
  const Synthetic_data data = make_twinned_hklf5(twin);
  std::FILE* file = std::fopen(argv[2], "wb");
  if (file == nullptr ||
      std::fwrite(data.text.data(), 1, data.text.size(), file) != data.text.size() ||
      std::fclose(file) != 0) {
    std::fprintf(stderr, "make_twinned_hklf5: %s: %s\n", argv[2], std::strerror(errno));
    return 2;
  }
  if (!data.shifted_lines.empty()) {
    const std::string name = std::string(argv[2]) + ".shifted";
    std::FILE* shifted = std::fopen(name.c_str(), "wb");
    bool written = shifted != nullptr;
    for (int64_t line : data.shifted_lines) {
      written = written && std::fprintf(shifted, "%lld\n", static_cast<long long>(line)) > 0;
    }
    if (shifted == nullptr || std::fclose(shifted) != 0 || !written) {
      std::fprintf(stderr, "make_twinned_hklf5: %s: %s\n", name.c_str(), std::strerror(errno));
      return 2;
    }
  }
  std::printf(
      "%lld lines, %lld groups (%lld misindexed), singles:", static_cast<long long>(data.lines),
      static_cast<long long>(data.groups), static_cast<long long>(data.misindexed_groups));
  for (int64_t s : data.singles) std::printf(" %lld", static_cast<long long>(s));
  std::printf("\n");
  return 0;
}
