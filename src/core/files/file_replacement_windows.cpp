// Temporary file and MoveFileExW, the Windows form of the safe save: the data go to a new file
// beside the target, are flushed to disk, and only then replace the target in one move. A
// failure at any step, or Ctrl+C, leaves the target as it was and removes the new file.
#include "files/file_replacement.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>

#include "files/file_names.h"
#include "files/interrupt_cleanup.h"

namespace {

// The texts of the C library's messages as the Linux build shows them, so that a failed save
// reads the same on both systems.
const char* error_text(int error_number) {
  switch (error_number) {
    case ENOENT:
      return "No such file or directory";
    case EACCES:
      return "Permission denied";
    case EISDIR:
      return "Is a directory";
    case ENOTDIR:
      return "Not a directory";
    case ENOSPC:
      return "No space left on device";
    case EINVAL:
      return "Invalid argument";
    case ENAMETOOLONG:
      return "File name too long";
    case ENOTSUP:
      return "Operation not supported";
    default:
      return "Input/output error";
  }
}

int errno_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    default:
      return EIO;
  }
}

// A name no other save in this or another process is likely to take; CREATE_NEW makes sure.
std::wstring unique_suffix() {
  static std::atomic<unsigned> counter{0};
  unsigned long long seed =
      ::GetTickCount64() * 2654435761ULL + ::GetCurrentProcessId() * 40503ULL + counter++ * 977ULL;
  const wchar_t letters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::wstring suffix;
  for (int i = 0; i < 6; ++i) {
    suffix.push_back(letters[seed % 62]);
    seed /= 62;
  }
  return suffix;
}

HANDLE handle_of(int descriptor) { return reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor)); }

}  // namespace

File_replacement::File_replacement(const std::string& target_name) : target_(target_name) {
  buffer_.reserve(block_size + 256);
  const std::filesystem::path target = path_from_utf8(target_);
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // Only a regular file that may be written is replaced: a directory, a read-only file and
    // a device (NUL, CON, a serial port) are refused.
    int refusal = 0;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      refusal = EISDIR;
    } else if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      refusal = EACCES;
    } else {
      const HANDLE existing =
          ::CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
      if (existing != INVALID_HANDLE_VALUE) {
        if (::GetFileType(existing) != FILE_TYPE_DISK) refusal = ENOTSUP;
        ::CloseHandle(existing);
      }
    }
    if (refusal != 0) {
      fail(refusal);
      return;
    }
  } else {
    const DWORD error = ::GetLastError();
    // A file where a folder of the name should be reads as on Linux, "Not a directory".
    const DWORD parent = target.has_parent_path()
                             ? ::GetFileAttributesW(target.parent_path().c_str())
                             : INVALID_FILE_ATTRIBUTES;
    if (parent != INVALID_FILE_ATTRIBUTES && (parent & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      fail(ENOTDIR);
      return;
    }
    if (error != ERROR_FILE_NOT_FOUND) {
      fail(errno_of(error));
      return;
    }
  }
  const std::filesystem::path directory =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(L".");
  // A name beside the target that says what it is, should a hard kill leave it; long target
  // names are shortened in it.
  const std::wstring stem =
      L"." + target.filename().wstring().substr(0, 180) + L".dravelkorn-unfinished-save.";
  install_interrupt_cleanup();
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Appended piecewise: GCC 12 warns wrongly about stem + a temporary string.
    std::wstring name = stem;
    name.append(unique_suffix());
    const std::filesystem::path temporary = directory / name;
    const HANDLE file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE,
                                      FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      fail(errno_of(error));
      return;
    }
    descriptor_ = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY | _O_WRONLY);
    if (descriptor_ < 0) {
      ::CloseHandle(file);
      ::DeleteFileW(temporary.c_str());
      fail(EIO);
      return;
    }
    const std::u8string utf8_name = temporary.u8string();
    temporary_.assign(utf8_name.begin(), utf8_name.end());
    register_interrupt_cleanup(temporary_);
    return;
  }
  fail(EIO);
}

File_replacement::File_replacement(Standard_output)
    : target_("standard output"), descriptor_(1), standard_output_(true) {
  buffer_.reserve(block_size + 256);
}

void File_replacement::fail(int error_number) {
  if (error_.empty()) error_ = error_text(error_number);
}

void File_replacement::discard() {
  if (standard_output_) return;  // what went out stays out; the handle is not ours
  if (descriptor_ >= 0) ::_close(descriptor_);
  descriptor_ = -1;
  if (!temporary_.empty()) {
    ::DeleteFileW(path_from_utf8(temporary_).c_str());
    clear_interrupt_cleanup();
  }
  temporary_.clear();
}

void File_replacement::flush() {
  std::size_t done = 0;
  while (ok() && done < buffer_.size()) {
    const DWORD chunk =
        static_cast<DWORD>(std::min<std::size_t>(buffer_.size() - done, std::size_t{1} << 24));
    DWORD written = 0;
    if (!::WriteFile(handle_of(descriptor_), buffer_.data() + done, chunk, &written, nullptr)) {
      fail(errno_of(::GetLastError()));
    } else {
      done += written;
    }
  }
  buffer_.clear();
}

// WriteFile on the standard output's handle writes the bytes as on Linux, no CR added; commit
// leaves standard output before these steps.
void File_replacement::sync_and_close() {
  if (!::FlushFileBuffers(handle_of(descriptor_))) {
    fail(errno_of(::GetLastError()));
    return;
  }
  const int closed = ::_close(descriptor_);
  descriptor_ = -1;
  if (closed != 0) fail(EIO);
}

void File_replacement::move_into_place() {
  if (!::MoveFileExW(path_from_utf8(temporary_).c_str(), path_from_utf8(target_).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    fail(errno_of(::GetLastError()));
  }
}
