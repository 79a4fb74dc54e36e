// The safe save on every system: the data go to a temporary file beside the target, which
// replaces the target only once all of it is on disk. The steps that differ between systems
// are in file_replacement_posix.cpp and file_replacement_windows.cpp.
#include "files/file_replacement.h"

#include "files/interrupt_cleanup.h"

File_replacement File_replacement::standard_output() { return File_replacement(Standard_output{}); }

File_replacement::~File_replacement() { discard(); }

bool File_replacement::commit() {
  if (ok()) flush();
  if (standard_output_) return ok();
  if (ok()) sync_and_close();
  if (ok()) move_into_place();
  if (ok()) {
    // In place: an interruption from now on must not remove anything.
    clear_interrupt_cleanup();
    temporary_.clear();
    return true;
  }
  discard();
  return false;
}
