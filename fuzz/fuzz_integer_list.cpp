// Fuzz target: typed answers for the free-form number reads; only the end of input may stop.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "console/console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  std::ostringstream out;
  Console console(in, out, [] {});
  try {
    int32_t number = 0;
    console.read_number(number);
    int32_t values[9] = {};
    console.read_integer_list(values, 9);
  } catch (const Program_stop& stop) {
    if (stop.status != 2) __builtin_trap();
  }
  return 0;
}
