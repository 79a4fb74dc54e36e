// Fuzz target: any bytes as an HKLF 5 file must give a list whose invariants hold, or none;
// and the line parser's quick path for plainly written lines must agree with the general
// field readers on every line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "reflections/hklf5_format.h"
#include "reflections/hklf5_reader.h"
#include "reflections/list_check.h"

namespace {

void check_line(std::string_view line) {
  Hklf5_line parsed;
  const bool ok = parse_hklf5_line(line, parsed);
  const auto h = read_int_field(line, 1, 4);
  const auto k = read_int_field(line, 5, 4);
  const auto l = read_int_field(line, 9, 4);
  const auto intensity = read_real_field(line, 13, 8, 2);
  const auto sigma = read_real_field(line, 21, 8, 2);
  const auto component = read_int_field(line, 29, 4);
  const bool readable = h && k && l && intensity && sigma && component;
  if (ok != readable) std::abort();
  if (!ok) return;
  if (parsed.h != *h || parsed.k != *k || parsed.l != *l || parsed.component != *component) {
    std::abort();
  }
  if (!(parsed.intensity == *intensity) || !(parsed.sigma == *sigma)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Read_result result = read_hklf5_text(text);
  if (result.ok() && !check_list(result.head, result.reflection_count).empty()) std::abort();
  if (!result.ok() && result.head != nullptr) std::abort();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    check_line(text.substr(start, end - start));
    start = end + 1;
  }
  return 0;
}
