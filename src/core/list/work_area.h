// Scratch memory for the passes over a whole list (the sort, the reordering of the pool, the
// statistics): one block that each pass borrows in turn and carves into its arrays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "list/page_memory.h"

// On a large list the system's zeroing of fresh pages costs about as much as the pass that
// uses them, so the block is kept from one pass to the next and only grows; the memory a pass
// leaves untouched costs nothing. One pass borrows it at a time. In builds with
// AddressSanitizer each borrow is a heap block of its own, so that the sanitizer sees its ends
// and a read of what an earlier pass left behind.
class Work_area {
 public:
  explicit Work_area(std::size_t bytes);
  ~Work_area();
  Work_area(const Work_area&) = delete;
  Work_area& operator=(const Work_area&) = delete;

  // The next `count` items of T from the unused part of the block; their values are whatever
  // the memory held.
  template <typename T>
  std::span<T> take(std::size_t count) {
    const std::size_t start = (used_ + alignof(T) - 1) & ~(alignof(T) - 1);
    check_room(start, count * sizeof(T));
    used_ = start + count * sizeof(T);
    return {reinterpret_cast<T*>(memory_ + start), count};
  }

  // The same from the far end of the block, for an array that a pass may never write: its
  // pages lie beyond those the other arrays use and are not touched unless it is written.
  // Kept until the area is returned.
  template <typename T>
  std::span<T> take_last(std::size_t count) {
    if (count * sizeof(T) > top_) check_room(top_, count * sizeof(T));
    const std::size_t start = (top_ - count * sizeof(T)) & ~(alignof(T) - 1);
    if (start < used_) check_room(used_, top_ - start);
    top_ = start;
    return {reinterpret_cast<T*>(memory_ + start), count};
  }

  // The start of the borrowed block, for filling its pages ahead (Page_filler); null in builds
  // with AddressSanitizer, whose heap blocks are left as the heap gives them.
  void* pages() const { return pages_for_arrays_checked ? nullptr : memory_; }

  // What has been taken so far; give_back_to(mark) returns all that was taken after it.
  std::size_t mark() const { return used_; }
  void give_back_to(std::size_t mark) { used_ = mark; }

 private:
  // Stops the program when `bytes` at `start` do not fit below what take_last took.
  void check_room(std::size_t start, std::size_t bytes) const;

  std::byte* memory_ = nullptr;
  std::size_t used_ = 0;
  std::size_t top_ = 0;  // where the arrays taken from the far end begin
};
