// Fuzz target: any bytes as an HKLF 5 file must give a list whose invariants hold, or none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "reflections/hklf5_format.h"
#include "reflections/hklf5_reader.h"
#include "reflections/list_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Read_result result = read_hklf5_text(text);
  if (result.ok() && !check_list(result.head, result.reflection_count).empty()) std::abort();
  if (!result.ok() && result.head != nullptr) std::abort();
  Hklf5_line line;
  (void)parse_hklf5_line(text.substr(0, text.find('\n')), line);
  return 0;
}
