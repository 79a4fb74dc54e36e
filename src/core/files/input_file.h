// Opening a file to read data from: regular files and pipes (a shell's <(zcat data.hkl.gz)),
// never a device, whose stream of bytes (/dev/zero, /dev/urandom) need not end.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// The open file, or nullptr with the reason in error: the C library's text for a failed
// open, or "not a regular file" for a character or block device.
std::FILE* open_input_file(const std::string& name, std::string& error);

// The UTF-8 byte-order mark that editors on Windows put at the start of a text file.
inline std::string_view without_byte_order_mark(std::string_view first_line) {
  constexpr std::string_view mark = "\xEF\xBB\xBF";
  if (first_line.substr(0, mark.size()) == mark) first_line.remove_prefix(mark.size());
  return first_line;
}
