// Opening a file to read data from: regular files and pipes (a shell's <(zcat data.hkl.gz)),
// never a device, whose stream of bytes (/dev/zero, /dev/urandom) need not end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// The open file, or nullptr with the reason in error: the C library's text for a failed
// open, or "not a regular file" for a character or block device.
std::FILE* open_input_file(const std::string& name, std::string& error);

// What an open file's size and modification time were, to tell whether the file changed while
// it was read (another program writing or truncating it). Not known for a pipe.
struct File_state {
  bool known = false;
  int64_t size = 0;
  int64_t modified_ns = 0;  // nanoseconds where the system gives them, else whole seconds
};
File_state file_state(std::FILE* file);

// Empty when the file is as it was when reading began; otherwise why not, as a sentence
// without its final point: "the file changed while it was read (size 18348 -> 9000 bytes)".
std::string file_change(const File_state& at_start, const File_state& at_end);

// The UTF-8 byte-order mark that editors on Windows put at the start of a text file.
inline std::string_view without_byte_order_mark(std::string_view first_line) {
  constexpr std::string_view mark = "\xEF\xBB\xBF";
  if (first_line.substr(0, mark.size()) == mark) first_line.remove_prefix(mark.size());
  return first_line;
}
