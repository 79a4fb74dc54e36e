// Opening input files; a device is refused after the open, by what the open file is.
#include "files/input_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "files/file_names.h"

std::FILE* open_input_file(const std::string& name, std::string& error) {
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
