// Test helpers of the core tests.
#include "core_test_support.h"

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "hklf5/hklf5_format.h"
#include "hklf5/hklf5_reader.h"
#include "list_check.h"
#include "text/line_reader.h"

namespace {

// Part of the folder name in Temp_dir, where it keeps test programs running at the same time
// apart.
int process_id() {
#ifdef _WIN32
  return ::_getpid();
#else
  return ::getpid();
#endif
}

}  // namespace

// EXPECT_TRUE records a failed read but does not stop the test, so the members are filled from
// whatever the result holds. The count and the maximum are taken before release() hands the nodes
// to this struct, whose destructor frees them.
Test_list::Test_list(std::string_view text) {
  Read_result result = read_hklf5_text(text);
  EXPECT_TRUE(result.ok()) << result.error;
  reflection_count = result.reflection_count;
  max_intensity = result.max_intensity;
  head = result.release();
}

Test_list::~Test_list() { free_list(head); }

std::string Test_list::lines() const { return list_lines(head); }

std::string Test_list::check() const { return check_list(head, reflection_count); }

Test_data_set::Test_data_set(std::string_view text) {
  Read_result result = read_hklf5_text(text);
  EXPECT_TRUE(result.ok()) << result.error;
  // The data set takes the whole result, so this struct needs no destructor of its own to free the
  // nodes.
  data.take_over(std::move(result));
}

std::string Test_data_set::lines() const { return list_lines(data.head()); }

std::string Test_data_set::check() const {
  return check_list(data.head(), data.reflection_count());
}

// A group is written from its main node, whose line comes after those of its members: a main node
// A with members B and C, followed by a single D, gives the lines B, C, A, D.
std::string list_lines(const Reflection_list* head) {
  std::string text;
  for (const Reflection_list* main = head; main != nullptr; main = main->next) {
    for (const Reflection_list* m = main->next_overlap; m != nullptr; m = m->next_overlap) {
      append_hklf5_line(text, {m->h, m->k, m->l}, m->intensity, m->sigma, m->component);
    }
    append_hklf5_line(text, {main->h, main->k, main->l}, main->intensity, main->sigma,
                      main->component);
  }
  return text;
}

Temp_dir::Temp_dir() {
  static std::atomic<int> counter{0};
  std::random_device random;
  // The counter separates folders within one process and is atomic for tests that use threads; the
  // process number separates running processes. The random part covers a folder left behind by an
  // earlier process that had the same number. create_directories accepts an existing folder, so
  // only this name makes the directory a fresh one.
  path_ = std::filesystem::temp_directory_path() /
          ("dravelkorn-test-" + std::to_string(process_id()) + "-" + std::to_string(counter++) +
           "-" + std::to_string(random()));
  std::filesystem::create_directories(path_);
}

// Every file system call here takes an error code, because an exception leaving a destructor would
// end the test program. A failing iterator becomes the end iterator, which ends the loop.
Temp_dir::~Temp_dir() {
  std::error_code ignored;
  // Give back rights a test may have taken away, then remove everything.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // The rights are added before the iterator advances, since it is the advance that opens a
    // folder and goes down into it.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

// Binary mode keeps line feeds as given on Windows too. The unnamed stream closes at the end of
// its statement, so the file is complete when the path is returned. A folder named within name
// must already exist.
std::filesystem::path Temp_dir::write(const std::string& name, std::string_view content) const {
  const std::filesystem::path file = path_ / name;
  std::ofstream(file, std::ios::binary) << content;
  return file;
}

// copy_file throws when the source is missing or the target exists, so each name may be given only
// once per directory.
void Temp_dir::copy_examples(std::initializer_list<const char*> names) const {
  const std::filesystem::path examples = std::filesystem::path(DRAVELKORN_SOURCE_DIR) / "examples";
  std::filesystem::create_directories(path_ / "examples");
  for (const char* name : names) {
    std::filesystem::copy_file(examples / name, path_ / "examples" / name);
  }
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  // The views point into text, so each line is copied into a string that can outlive it.
  for_each_line(text, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

std::filesystem::path realdata_file(const std::string& name) {
  const std::filesystem::path path = std::filesystem::path(DRAVELKORN_REALDATA_DIR) / name;
  return std::filesystem::exists(path) ? path : std::filesystem::path();
}

namespace {

const std::filesystem::path cctbx_script =
    std::filesystem::path(DRAVELKORN_SOURCE_DIR) / "tests" / "support" / "cctbx_model.py";

// In single quotes for the shell (appended piece by piece: GCC 12 warns falsely of
// overlapping copies in "'" + text + "'").
std::string quoted_path(const std::filesystem::path& path) {
  std::string quoted(1, '\'');
  quoted += path.string();
  quoted += '\'';
  return quoted;
}

}  // namespace

bool have_cctbx() {
#ifdef _WIN32
  return false;
#else
  // Static, so Python is started at most once per test program, however often tests ask.
  static const bool found =
      std::system("/usr/bin/python3 -c 'import cctbx, iotbx.cif' >/dev/null 2>&1") == 0;
  return found;
#endif
}

// The indices and results pass through two text files in a temporary folder that is gone on
// return. Values are matched to indices by position; the h, k and l read back are not compared.
std::vector<double> cctbx_f_squared(const std::filesystem::path& model_cif,
                                    const std::vector<Miller_indices>& indices) {
  Temp_dir dir;
  std::string text;
  for (const Miller_indices& m : indices)
    text += std::to_string(m.h) + " " + std::to_string(m.k) + " " + std::to_string(m.l) + "\n";
  const std::filesystem::path in = dir.write("indices.txt", text);
  const std::filesystem::path out = dir.path() / "f_squared.txt";
  const std::string command = "/usr/bin/python3 " + quoted_path(cctbx_script) + " f-squared " +
                              quoted_path(model_cif) + " " + quoted_path(in) + " " +
                              quoted_path(out);
  if (std::system(command.c_str()) != 0) return {};
  std::vector<double> result;
  std::istringstream lines(read_file(out));
  int h = 0, k = 0, l = 0;
  double f2 = 0.0;
  while (lines >> h >> k >> l >> f2) result.push_back(f2);
  // Reading stops at the first line that does not parse, so three indices with two readable lines
  // give an empty result rather than a shifted one.
  if (result.size() != indices.size()) return {};
  return result;
}

std::filesystem::path cctbx_model_fcf(const std::filesystem::path& model_cif,
                                      const std::filesystem::path& hklf4, const std::string& name) {
  // Asked before looking for an existing file, so without cctbx even a file written earlier is not
  // returned.
  if (!have_cctbx()) return {};
  const std::filesystem::path folder = std::filesystem::path(DRAVELKORN_BUILD_DIR) / "generated";
  const std::filesystem::path out = folder / name;
  // The name alone decides whether a file is reused. Different inputs need different names, and
  // after a change to the model or the data the old file must be deleted to get a new one.
  if (std::filesystem::exists(out)) return out;
  std::filesystem::create_directories(folder);
  const std::string command = "/usr/bin/python3 " + quoted_path(cctbx_script) + " fcf " +
                              quoted_path(model_cif) + " " + quoted_path(hklf4) + " " +
                              quoted_path(out);
  if (std::system(command.c_str()) != 0 || !std::filesystem::exists(out)) return {};
  return out;
}

std::filesystem::path bruce_model_fcf() {
  const std::filesystem::path cif = realdata_file("model_crystals_bruce_start.cif");
  const std::filesystem::path hkl = realdata_file("hklf4_crystals_bruce_shelx4.hkl");
  // Both inputs are needed, and a missing one ends here before Python is started.
  if (cif.empty() || hkl.empty()) return {};
  return cctbx_model_fcf(cif, hkl, "bruce_model_list4.fcf");
}
