// Opening input files; a device is refused after the open, by what the open file is.
#include "files/input_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "files/file_names.h"

// Opens a file for reading and records its size and modification time through the open handle. A
// caller takes one File_state before reading and another after it, both from the same handle, and
// file_change turns the pair into a message or an empty string.
std::FILE* open_input_file(const std::string& name, std::string& error) {
  // Cleared first, so a failed open that sets no errno reports ENOENT and not a stale error.
  errno = 0;
  std::FILE* file = open_file(name, "rb");
  if (file == nullptr) {
    error = std::strerror(errno != 0 ? errno : ENOENT);
    return nullptr;
  }
  struct stat status {};
  if (::fstat(fileno(file), &status) == 0) {
    bool device = S_ISCHR(status.st_mode);
#ifdef S_ISBLK
    device = device || S_ISBLK(status.st_mode);
#endif
    if (device) {
      std::fclose(file);
      error = "not a regular file";
      return nullptr;
    }
  }
  return file;
}

File_state file_state(std::FILE* file) {
  File_state state;
  struct stat status {};
  // A pipe or a failed fstat leaves known false, and file_change then reports no change.
  if (::fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return state;
  state.known = true;
  state.size = static_cast<int64_t>(status.st_size);
#ifdef _WIN32
  state.modified_ns = static_cast<int64_t>(status.st_mtime) * 1000000000;
#else
  // 5 s and 20 ns give 5000000020.
  state.modified_ns = static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 +
                      static_cast<int64_t>(status.st_mtim.tv_nsec);
#endif
  return state;
}

std::string file_change(const File_state& at_start, const File_state& at_end) {
  if (!at_start.known || !at_end.known) return {};
  if (at_start.size != at_end.size) {
    return "the file changed while it was read (size " + std::to_string(at_start.size) + " -> " +
           std::to_string(at_end.size) + " bytes)";
  }
  if (at_start.modified_ns != at_end.modified_ns) {
    return "the file changed while it was read (its modification time changed)";
  }
  return {};
}
