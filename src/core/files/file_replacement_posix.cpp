// Temporary file and rename, the POSIX form of the safe save: a save that fails half-way (disk
// full, no permission) leaves the old file whole, and a reader never sees a half-written one.
#include "files/file_replacement.h"
#include "files/interrupt_cleanup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

namespace {

// A hidden name beside the target that says what it is, should a hard kill leave it; long
// target names are shortened in it, so that names stay within the usual 255 bytes.
std::string temporary_name_for(const std::string& target_name) {
  static std::mt19937_64 random(std::random_device{}() ^ static_cast<uint64_t>(::getpid()));
  constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // Appended piecewise: GCC 12 warns wrongly about "." + a temporary string.
  std::string name = ".";
  name.append(target_name, 0, 180);
  name += ".dravelkorn-unfinished-save.";
  for (int i = 0; i < 6; ++i) name += letters[random() % (sizeof letters - 1)];
  return name;
}

// A new file of such a name in the folder; false with errno on failure.
bool open_named_temporary(int directory, std::string& name, int& descriptor) {
  const std::string target_name = name;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = temporary_name_for(target_name);
    descriptor = ::openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor >= 0) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

}  // namespace

File_replacement::File_replacement(const std::string& target_name) : target_(target_name) {
  buffer_.reserve(block_size + 256);
  struct stat status {};
  // A symbolic link is kept and the file it points to is written, also when that file does
  // not exist yet (a dangling link): each link is followed, a relative one from its own folder,
  // as the system follows them (at most 40, so that a loop of links ends).
  for (int links = 0; links < 40; ++links) {
    if (::lstat(target_.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) break;
    std::error_code error;
    const std::filesystem::path link(target_);
    const std::filesystem::path points_to = std::filesystem::read_symlink(link, error);
    if (error) break;
    target_ = (points_to.is_absolute() ? points_to : link.parent_path() / points_to).string();
  }
  bool exists = false;
  mode_t mode = 0666;
  if (::stat(target_.c_str(), &status) == 0) {
    // Only a regular file is replaced: a directory is refused, and a device or a pipe must
    // never be renamed over.
    int refusal = 0;
    if (S_ISDIR(status.st_mode)) {
      refusal = EISDIR;
    } else if (!S_ISREG(status.st_mode)) {
      refusal = ENOTSUP;
    } else if (::access(target_.c_str(), W_OK) != 0) {
      refusal = errno;
    }
    if (refusal != 0) {
      fail(refusal);
      return;
    }
    exists = true;
    mode = status.st_mode & 07777;
  } else if (errno != ENOENT) {
    fail(errno);
    return;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  const std::filesystem::path path(target_);
  const std::filesystem::path directory = path.has_parent_path() ? path.parent_path() : ".";
  target_name_ = path.filename().string();
  directory_ = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory_ < 0) {
    fail(errno);
    return;
  }
  install_interrupt_cleanup();
#ifdef O_TMPFILE
  // Linux: a file without a name until it is complete, so that not even a hard kill (SIGKILL,
  // a power cut) leaves a partial file behind. Not every file system offers it.
  descriptor_ = ::openat(directory_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  unnamed_ = descriptor_ >= 0;
#endif
  if (descriptor_ < 0) {
    temporary_name_ = target_name_;
    if (!open_named_temporary(directory_, temporary_name_, descriptor_)) {
      temporary_name_.clear();
      fail(errno);
      return;
    }
  }
  if (!unnamed_) {
    temporary_ = (directory / temporary_name_).string();
    register_interrupt_cleanup_at(directory_, temporary_name_);
  }
  // The new file takes the old one's permissions (and owner, where allowed), or those a
  // newly created file would have had. A failure here costs no data and is not looked at.
  const int mode_set = ::fchmod(descriptor_, mode);
  const int owner_set = exists ? ::fchown(descriptor_, status.st_uid, status.st_gid) : 0;
  (void)mode_set;
  (void)owner_set;
}

File_replacement::File_replacement(Standard_output)
    : target_("standard output"), descriptor_(STDOUT_FILENO), standard_output_(true) {
  buffer_.reserve(block_size + 256);
  // A file size limit (ulimit -f) on the file standard output goes to makes the write fail
  // with a message rather than end the program by SIGXFSZ.
  install_interrupt_cleanup();
}

void File_replacement::fail(int error_number) {
  if (error_.empty()) error_ = std::strerror(error_number != 0 ? error_number : EIO);
}

void File_replacement::discard() {
  if (standard_output_) return;  // what went out stays out; the descriptor is not ours
  // An unnamed file goes with its descriptor.
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
  if (!temporary_.empty()) {
    // By the folder's handle: also when the folder was renamed meanwhile.
    if (directory_ >= 0) {
      ::unlinkat(directory_, temporary_name_.c_str(), 0);
    } else {
      ::unlink(temporary_.c_str());
    }
    clear_interrupt_cleanup();
  }
  temporary_.clear();
  temporary_name_.clear();
  if (directory_ >= 0) ::close(directory_);
  directory_ = -1;
}

bool File_replacement::link_unnamed() {
  // The unnamed file is linked under a hidden name, then renamed over the target as a named
  // one is: the target is replaced in one step.
  const std::string proc_path = "/proc/self/fd/" + std::to_string(descriptor_);
  std::string name;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = temporary_name_for(target_name_);
    if (::linkat(AT_FDCWD, proc_path.c_str(), directory_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      break;
    }
    if (errno == EEXIST) continue;
#ifdef AT_EMPTY_PATH
    // Without /proc: by the descriptor itself (needs the right to do so on some systems).
    if (errno == ENOENT &&
        ::linkat(descriptor_, "", directory_, name.c_str(), AT_EMPTY_PATH) == 0) {
      break;
    }
#endif
    fail(errno);
    return false;
  }
  temporary_name_ = name;
  temporary_ = name;
  register_interrupt_cleanup_at(directory_, temporary_name_);
  unnamed_ = false;
  return true;
}

void File_replacement::flush() {
  std::size_t done = 0;
  while (ok() && done < buffer_.size()) {
    const ssize_t written = ::write(descriptor_, buffer_.data() + done, buffer_.size() - done);
    if (written < 0) {
      if (errno != EINTR) fail(errno);
    } else {
      done += static_cast<std::size_t>(written);
    }
  }
  buffer_.clear();
}

void File_replacement::sync_and_close() {
  if (::fsync(descriptor_) != 0) {
    fail(errno);
    return;
  }
  if (unnamed_ && !link_unnamed()) return;
  const int closed = ::close(descriptor_);
  descriptor_ = -1;
  if (closed != 0) fail(errno);
}

void File_replacement::move_into_place() {
  if (::renameat(directory_, temporary_name_.c_str(), directory_, target_name_.c_str()) != 0) {
    fail(errno);
  }
}
