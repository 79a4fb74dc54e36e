// Writing a file without risking the one it replaces: the data go to a temporary file in the
// same directory, which is renamed over the target only once every byte is on disk. The same
// object can write to standard output instead, for pipelines.
#pragma once

#include <string>
#include <string_view>

class File_replacement {
 public:
  // Prepares the replacement of the named file. It fails at once (see error()) when the name
  // is a directory or another non-regular file, an existing file that may not be written, or
  // a place where no new file can be made. A symbolic link is kept: the file it points to is
  // replaced.
  explicit File_replacement(const std::string& target_name);
  // Writes to standard output: no temporary file; commit writes what is left and flushes.
  static File_replacement standard_output();
  File_replacement(const File_replacement&) = delete;
  File_replacement& operator=(const File_replacement&) = delete;
  // Removes the temporary file unless it has been committed.
  ~File_replacement();

  bool ok() const { return error_.empty(); }
  // The C library's text for the first failure; empty while all went well.
  const std::string& error() const { return error_; }

  // Lines are appended to buffer(); flush_if_full() writes it out in large blocks.
  std::string& buffer() { return buffer_; }
  void flush_if_full() {
    if (buffer_.size() >= block_size) flush();
  }

  // Writes what is left, syncs, closes and renames over the target. False on any failure,
  // which leaves the target as it was.
  bool commit();

 private:
  // Large enough that the system calls cost nothing beside the formatting, small beside the
  // list being saved.
  static constexpr std::size_t block_size = 1 << 18;

  void flush();
  void fail(int error_number);
  void discard();
  // The steps of commit that each system takes in its own way: the data to disk and the file
  // closed; the file moved over the target. Each fails (see fail) rather than return.
  void sync_and_close();
  void move_into_place();

  struct Standard_output {};
  explicit File_replacement(Standard_output);

  std::string target_;
  std::string temporary_;
#ifndef _WIN32
  // The target's folder, opened at the start: the temporary file is made and renamed in it by
  // this handle, so that a folder renamed or moved meanwhile takes the file along (no file is
  // left behind in it). -1 where it could not be opened: paths are used then.
  int directory_ = -1;
  std::string temporary_name_;  // the temporary file's name in directory_; empty: unnamed
  std::string target_name_;     // the target's name in directory_
  bool unnamed_ = false;        // made with O_TMPFILE: it has no name until it is linked
  // Gives the unnamed file the temporary name (false on failure, with the error).
  bool link_unnamed();
#endif
  std::string buffer_;
  std::string error_;
  int descriptor_ = -1;
  bool standard_output_ = false;
};
