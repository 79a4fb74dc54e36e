// Generated files are cached per size for the whole run; lists come from the real reader.
#include "bench_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "generate.h"
#include "hklf5/hklf5_reader.h"

namespace {

// The process id in the name keeps simultaneous runs apart.
struct Run_folder {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("dravelkorn-bench-" + std::to_string(::getpid()));
  std::map<int64_t, std::string> files;
  Run_folder() { std::filesystem::create_directories(path); }
  // With an error code a failed removal is dropped; an exception leaving a destructor would end
  // the program.
  ~Run_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

// std::exit destroys this static too, so the folder goes even when a failure below ends the run.
Run_folder& run_folder() {
  static Run_folder folder;
  return folder;
}

}  // namespace

const std::string& generated_file(int64_t line_count) {
  Run_folder& folder = run_folder();
  auto found = folder.files.find(line_count);
  if (found != folder.files.end()) return found->second;
  const std::string name =
      (folder.path / ("generated-" + std::to_string(line_count) + ".hkl")).string();
  if (!write_generated_hklf5(name, line_count)) {
    std::perror(name.c_str());
    std::exit(2);
  }
  // A map never moves its entries, so references handed out earlier, such as the one bm_read
  // holds, survive the adding of other sizes.
  return folder.files.emplace(line_count, name).first->second;
}

Bench_list::Bench_list(int64_t line_count, bool sorted) {
  Read_result result = read_hklf5_file(generated_file(line_count));
  if (!result.ok()) {
    std::fprintf(stderr, "bench: %s\n", result.error.c_str());
    std::exit(2);
  }
  data_.take_over(std::move(result));
  if (sorted) data_.sort();
}
