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
#include <vector>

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
  // A hidden name beside the target that says what it is, should a hard kill leave it;
  // mkstemp fills in the six X.
  // Names stay within the usual 255 bytes: a long target name is shortened in it.
  std::string temporary_name = path.filename().string().substr(0, 180);
  temporary_name.insert(0, 1, '.');
  temporary_name += ".dravelkorn-unfinished-save.XXXXXX";
  install_interrupt_cleanup();
  temporary_ = (directory / temporary_name).string();
  std::vector<char> name(temporary_.begin(), temporary_.end());
  name.push_back('\0');
  descriptor_ = ::mkstemp(name.data());
  if (descriptor_ < 0) {
    temporary_.clear();
    fail(errno);
    return;
  }
  temporary_ = name.data();
  register_interrupt_cleanup(temporary_);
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
}

void File_replacement::fail(int error_number) {
  if (error_.empty()) error_ = std::strerror(error_number != 0 ? error_number : EIO);
}

void File_replacement::discard() {
  if (standard_output_) return;  // what went out stays out; the descriptor is not ours
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    clear_interrupt_cleanup();
  }
  temporary_.clear();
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
  const int closed = ::close(descriptor_);
  descriptor_ = -1;
  if (closed != 0) fail(errno);
}

void File_replacement::move_into_place() {
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
}
