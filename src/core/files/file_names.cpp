// UTF-8 file names at the system's file functions: _wfopen on Windows, whose narrow functions
// would read the name in the local code page; fopen elsewhere.
#include "files/file_names.h"

#include <cerrno>
#include <system_error>

std::filesystem::path path_from_utf8(std::string_view name) {
  // A path made from char8_t is read as UTF-8 on every system.
  const std::u8string text(name.begin(), name.end());
  return std::filesystem::path(text);
}

std::FILE* open_file(const std::string& name, const char* mode) {
#ifdef _WIN32
  const std::wstring wide_mode(mode, mode + std::char_traits<char>::length(mode));
  const std::filesystem::path path = path_from_utf8(name);
  std::FILE* file = ::_wfopen(path.c_str(), wide_mode.c_str());
  // Windows refuses to open a folder as a file (EACCES); say what it is, as Linux does.
  if (file == nullptr && errno == EACCES) {
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) errno = EISDIR;
  }
  return file;
#else
  return std::fopen(name.c_str(), mode);
#endif
}

bool file_exists(const std::string& name, bool follow_links) {
  std::error_code ignored;
  const std::filesystem::path path = path_from_utf8(name);
  return std::filesystem::exists(follow_links ? std::filesystem::status(path, ignored)
                                              : std::filesystem::symlink_status(path, ignored));
}

bool same_existing_file(const std::string& first, const std::string& second) {
  std::error_code error;
  const bool same =
      std::filesystem::equivalent(path_from_utf8(first), path_from_utf8(second), error);
  return same && !error;
}
