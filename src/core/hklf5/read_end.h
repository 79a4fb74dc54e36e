// How the reading of an HKLF 5 file ended: at its end, at the line with h = k = l = 0, or
// early at a line that could not be taken; whether an open overlap group was dropped; and the
// words for it that the menu and the batch verbs print.
#pragma once

#include <cstdint>
#include <string>

// How far a stream is read past the line that ended the reading, to count what follows.
inline constexpr uint64_t rest_count_limit = uint64_t{64} << 20;

struct Read_end {
  enum class Kind {
    end_of_file,   // every line was read
    zero_indices,  // at a line with h = k = l = 0 (the conventional last line)
    stopped,       // early, at a line that could not be taken (see reason)
  };
  enum class Reason {
    none,                // kind is not stopped
    blank_line,          // a line of blanks (or nothing) before the end
    unreadable_line,     // a field holds a character its form does not allow
    value_out_of_range,  // a real field beyond the 32-bit range (it would be infinite)
  };

  Kind kind = Kind::end_of_file;
  Reason reason = Reason::none;
  // The line (from 1) at which reading ended: the 0 0 0 line or the line that stopped it;
  // 0 at the end of the file.
  int64_t line = 0;
  // Lines after that line that were not read, and how many of them hold more than blanks.
  int64_t lines_after = 0;
  int64_t data_lines_after = 0;
  // Of those, the lines that read as reflection lines (data that were left unread, rather
  // than an .ins header or a scaling program's notes).
  int64_t reflection_lines_after = 0;
  // False when the lines after were counted only in part: a stream (standard input) is read
  // no further than rest_count_limit bytes past the line that ended the reading, so that an
  // endless one ends; the counts above are then those of the part read.
  bool rest_counted = true;
  // An overlap group left open when reading ended has no closing line: its lines are dropped.
  // The first of them (0 when none was dropped) and how many there were.
  int64_t dropped_group_line = 0;
  int64_t dropped_group_lines = 0;
};

// The reason in a few words: "blank line", "unreadable line", "value out of range".
const char* read_stop_reason_text(Read_end::Reason reason);

// The kind as one word, as JSON gives it: "end_of_file", "zero_indices" or "stopped".
const char* read_end_kind_name(Read_end::Kind kind);

// True when reading cost data the user may not know of: it stopped early at a line (a blank
// line only when something other than blank lines follows), or dropped an unclosed group.
bool read_end_loses_data(const Read_end& end);

// What was lost, as one sentence without the file name, e.g. "reading stopped at line 3
// (unreadable line); 553 lines after it were not read." Empty when nothing was lost.
std::string read_end_report(const Read_end& end);

// When reading ended at the usual 0 0 0 line but reflection lines follow it: "reading ended at
// line 7 (h = k = l = 0); 3 lines with data after it were not read." Empty otherwise, also
// when only other text follows.
std::string data_after_end_report(const Read_end& end);

// How reading ended, in full and without a final point: "to the end of the file", "ended at
// line 5 (h = k = l = 0), 2 lines after it (1 with data)", "stopped at line 3 (unreadable
// line), 4 lines after it not read (4 with data)", then the dropped group if there is one.
std::string reading_account(const Read_end& end);
