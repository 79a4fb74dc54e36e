// Helpers for the tests: lists from literal lines, scripted consoles, whole dialogues
// in-process, and runs of the real binary with a stub "clear" first on PATH (a stub shell for
// "cls" on Windows).
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "clear_marker.h"
#include "console/console.h"
#include "data_set/data_set.h"
#include "list/reflection_list.h"

// A list read from literal HKLF 5 lines (fails the test when nothing could be read).
struct Test_list {
  Reflection_list* head = nullptr;
  int32_t reflection_count = 0;
  float max_intensity = 0.0f;

  explicit Test_list(std::string_view text);
  Test_list(const Test_list&) = delete;
  Test_list& operator=(const Test_list&) = delete;
  ~Test_list();

  // The list in saved form (members first, closing line last), one HKLF 5 line each, with
  // the component column; intensities and sigmas as held.
  std::string lines() const;
  // Every invariant of the list (empty when all hold); "" also requires count agreement.
  std::string check() const;
};

// A data set read from literal HKLF 5 lines as the menu commands take it: file order, point
// group 1 (fails the test when nothing could be read).
struct Test_data_set {
  Data_set data;

  explicit Test_data_set(std::string_view text);
  // As for Test_list.
  std::string lines() const;
  std::string check() const;
};

// HKLF 5 text of the list in the saved order, values as held.
std::string list_lines(const Reflection_list* head);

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

// A fresh directory below the system's temporary directory, removed again at the end.
class Temp_dir {
 public:
  Temp_dir();
  ~Temp_dir();
  Temp_dir(const Temp_dir&) = delete;
  Temp_dir& operator=(const Temp_dir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Writes a file below the directory and returns its path.
  std::filesystem::path write(const std::string& name, std::string_view content) const;
  // Copies files of the project's examples/ folder into an examples/ folder below the
  // directory, so that a run there sees the names the README uses (a copy: Windows builds may
  // not make symbolic links).
  void copy_examples(std::initializer_list<const char*> names) const;

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);

// Splits a text into lines (without line feeds).
std::vector<std::string> split_lines(const std::string& text);

// The path of a file of the shared real data, or empty when the folder is not there.
std::filesystem::path realdata_file(const std::string& name);
