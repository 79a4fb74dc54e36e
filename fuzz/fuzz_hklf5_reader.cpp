// Fuzz target: any bytes as an HKLF 5 file must give a list whose invariants hold, or none;
// and the line parser's quick path for plainly written lines must agree with the general
// field readers on every line. A list that was read is sorted, which moves its nodes within
// the pool, and must still hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "hklf5/hklf5_format.h"
#include "hklf5/hklf5_reader.h"
#include "list/sort.h"
#include "list_check.h"
#include "text/line_reader.h"

namespace {

void check_line(std::string_view line) {
  Hklf5_line parsed;
  Hklf5_line by_fields;
  const bool ok = parse_hklf5_line(line, parsed);
  if (ok != parse_hklf5_fields(line, by_fields)) std::abort();
  if (!ok) return;
  if (std::memcmp(&parsed, &by_fields, sizeof parsed) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Read_result result = read_hklf5_text(text);
  if (result.ok() && !check_list(result.head, result.reflection_count).empty()) std::abort();
  if (!result.ok() && result.head != nullptr) std::abort();
  // The sort moves the nodes within the pool: the list must come out whole and in order.
  if (result.ok()) {
    sort_reflections(result.head);
    if (!check_list(result.head, result.reflection_count).empty()) std::abort();
    if (!check_sorted(result.head).empty()) std::abort();
  }
  for_each_line(text, check_line);
  return 0;
}
