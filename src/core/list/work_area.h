// Scratch memory for the passes over a whole list (the sort, the reordering of the pool, the
// statistics): one block that each pass borrows in turn and carves into its arrays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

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

  // What has been taken so far; give_back_to(mark) returns all that was taken after it.
  std::size_t mark() const { return used_; }
  void give_back_to(std::size_t mark) { used_ = mark; }

 private:
  void check_room(std::size_t start, std::size_t bytes) const;

  std::byte* memory_ = nullptr;
  std::size_t bytes_ = 0;
  std::size_t used_ = 0;
};
