// Reading an HKLF 5 file into a new reflection list.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "hklf5/read_end.h"
#include "list/reflection_list.h"

// A list read from a file, in file order, owned until it is handed over with release().
struct Read_result {
  Reflection_list* head = nullptr;
  int32_t reflection_count = 0;
  float max_intensity = 0.0f;  // largest intensity read, members included; 0 if none above 0
  std::string error;           // empty on success: the reason the file could not be read
  bool read_failed = false;    // the error is that of a failed open or read (not "no reflections")
  Read_end end;                // how reading ended (also when the list came out empty)

  Read_result() = default;
  Read_result(const Read_result&) = delete;
  Read_result& operator=(const Read_result&) = delete;
  Read_result(Read_result&& other) noexcept;
  Read_result& operator=(Read_result&& other) noexcept;
  ~Read_result();

  bool ok() const { return error.empty(); }
  Reflection_list* release();
};

// Builds the list from the lines of a text. Reading stops at the end, at a line that cannot
// be read (a blank line, a character a field does not allow, a real value beyond the 32-bit
// range), and at a line whose h, k and l are all 0; `end` records which, where, and how many
// lines followed. A group left without its closing line is dropped. Canonical triples are
// the indices themselves (point group 1). An empty list gives the error "no reflections".
Read_result read_hklf5_text(std::string_view text);

// The same from a file; a missing file is not created. The error names the reason
// (the C library's text for a failed open or read). A file whose size or modification time
// changed while it was read (truncated or rewritten by another program) is a failed read:
// what was read may mix two versions or end early.
Read_result read_hklf5_file(const std::string& file_name);

struct File_state;
// The same from a file opened by the caller, whose state when it was opened is at_open.
Read_result read_hklf5_opened(std::FILE* file, const File_state& at_open);

// The same from a stream that may not end (standard input): a line longer than
// stream_line_limit stops the reading as an unreadable line, and the lines after the one that
// ended the reading are counted for no more than rest_count_limit bytes. The error of a failed
// read is the C library's text.
inline constexpr std::size_t stream_line_limit = std::size_t{1} << 16;
Read_result read_hklf5_stream(std::FILE* stream);
