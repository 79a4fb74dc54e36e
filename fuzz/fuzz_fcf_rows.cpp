// Fuzz target: any bytes as an FCF file; rows are read only after the marker line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fcf/fcf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Fcf_text fcf = read_fcf_text(text);
  if (!fcf.marker_found && !fcf.rows.empty()) std::abort();
  return 0;
}
