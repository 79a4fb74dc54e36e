// Helpers for the tests of the core, which include and link nothing but the core: lists and
// data sets from literal lines, temporary folders, files read whole, the shared real data.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "symmetry/miller_indices.h"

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

// Whether /usr/bin/python3 has cctbx (Debian's python3-cctbx), the independent reference for
// structure factors.
bool have_cctbx();
// F^2 of a model CIF by cctbx for the indices, in their order (tests/support/cctbx_model.py);
// empty when cctbx fails.
std::vector<double> cctbx_f_squared(const std::filesystem::path& model_cif,
                                    const std::vector<Miller_indices>& indices);
// An FCF file (LIST 4) of an HKLF 4 file with Fc^2 from the model CIF by cctbx, on the scale
// of Fo^2: written once into the build folder (generated/NAME), never beside the real data.
// Empty when cctbx is missing or fails.
std::filesystem::path cctbx_model_fcf(const std::filesystem::path& model_cif,
                                      const std::filesystem::path& hklf4, const std::string& name);
// That file of the real non-merohedral twin: the published model (model_crystals_bruce_start.cif)
// with its HKLF 4 data; empty without the real data or cctbx.
std::filesystem::path bruce_model_fcf();
