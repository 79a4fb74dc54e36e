// The console: every dialogue reads its answers and writes its lines through one object
// built on an input and an output stream, so whole dialogues run in tests as they do at
// a terminal.
#pragma once

#include <cstdint>
#include <functional>
#include <iostream>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

// Thrown to end the program: a confirmed exit, the deletion of the last reflection, the
// end of standard input. The entry point turns it into the exit status.
struct Program_stop {
  int status;
  std::string message;  // for standard error when status is not 0; may be empty
};

[[noreturn]] void stop_program(int status, std::string message);

// Upper-cases the 26 letters a to z; every other byte stays as it is.
std::string to_upper(std::string_view text);

// The name of a file typed in an answer or given on the command line: the text without its
// trailing blanks.
std::string file_name_of(const std::string& field);

class Console {
 public:
  // clear_action is what clear_screen runs after the output has been flushed; notes that are
  // not part of the screen (see note()) go to err.
  Console(std::istream& in, std::ostream& out, std::function<void()> clear_action,
          std::ostream& err = std::cerr);

  // Standard streams and the system's command that clears the terminal (clear, or cls).
  static Console standard();

  // One complete output line (a line feed is added); empty_line writes a line feed alone.
  void line(std::string_view text);
  void empty_line();
  std::ostream& out() { return out_; }
  // One line on the error stream, after the screen output so far has been flushed: what a
  // user should know that the screen does not show.
  void note(std::string_view text);

  // One input line without its line feed (and without a carriage return before it).
  // The end of input stops the program with status 2.
  std::string get_line();
  // One input line in a 64-character field: its first 64 characters, padded with blanks.
  std::string get_command();

  // " Please confirm Y/[N]:", then the answer's first character upper-cased (blank if empty).
  char ask_confirmation();
  void clear_screen();
  // " Press any key." and one line, which is ignored.
  void wait_for_key();

  // Reads a line and takes its first two characters as one integer in free form; when they
  // hold none, target keeps its value.
  void read_number(int32_t& target);
  // Same, from text already read (the delete dialogue upper-cases its answer first).
  static void read_number_from(std::string_view answer, int32_t& target);

  // Reads n integers in free form (blanks, commas, line ends; slash ends the list; empty
  // values and values after a slash are 0; r*v repeats). A value that is not an integer
  // drops the rest of its line, writes " Invalid input. Type nine integers:" and reads all
  // n values again from the next line.
  void read_integer_list(int32_t* values, int n);

 private:
  std::istream& in_;
  std::ostream& out_;
  std::function<void()> clear_action_;
  std::ostream& err_;
};
