// Helpers for the tests of the console, the batch verbs and the whole program: scripted
// consoles, whole dialogues in-process, and runs of the real binary with a stub "clear" first
// on PATH (a stub shell for "cls" on Windows); with them, the core's helpers.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "clear_marker.h"
#include "console/console.h"
#include "core_test_support.h"

// A console on an input text; everything written is collected, clear_screen writes the
// marker line. Notes for standard error are collected apart.
struct Scripted_console {
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  Console console;

  explicit Scripted_console(const std::string& input);
  std::string screen() const { return out.str(); }
};

struct Run_result {
  std::string out;
  std::string err;
  int status = -1;
};

// The whole program in-process on a file and an answer script; err holds the notes for
// standard error, then the message of the stop.
Run_result run_in_process(const std::string& input_file_name, const std::string& answers);

// A program started in work_dir with the answers on its standard input and a stub clear first
// on PATH (on Windows: a stub shell for cls); on Windows the output's CR LF line ends are
// given back as LF.
Run_result run_executable(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments, const std::string& answers,
                          const std::filesystem::path& work_dir);
// The real binary, run so.
Run_result run_binary(const std::vector<std::string>& arguments, const std::string& answers,
                      const std::filesystem::path& work_dir);
