// The kept block behind Work_area: mapped whole pages, grown by mapping a larger block, lent to
// one pass at a time.
#include "list/work_area.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "list/page_memory.h"

namespace {

struct Kept_block {
  std::byte* memory = nullptr;
  std::size_t bytes = 0;
  bool lent = false;
};
// The block kept between passes; like the node pool it serves the program's one thread.
Kept_block kept;

}  // namespace

Work_area::Work_area(std::size_t bytes) : top_(bytes) {
  if (kept.lent) {
    std::fputs("work area: borrowed twice\n", stderr);
    std::abort();
  }
  if (pages_for_arrays_checked) {
    memory_ = static_cast<std::byte*>(::operator new(bytes == 0 ? 1 : bytes));
  } else {
    if (bytes > kept.bytes) {
      // The old block goes first, so that the two are never held at once.
      if (kept.memory != nullptr) unmap_pages(kept.memory, kept.bytes);
      kept = Kept_block{};
      const std::size_t whole = (bytes + page_step_bytes - 1) & ~(page_step_bytes - 1);
      kept.memory = static_cast<std::byte*>(map_pages(whole));
      kept.bytes = whole;
    }
    memory_ = kept.memory;
  }
  kept.lent = true;
}

Work_area::~Work_area() {
  if (pages_for_arrays_checked) ::operator delete(memory_);
  kept.lent = false;
}

void Work_area::check_room(std::size_t start, std::size_t bytes) const {
  if (start > top_ || bytes > top_ - start) {
    std::fprintf(stderr, "work area: %zu bytes at %zu do not fit in %zu\n", bytes, start, top_);
    std::abort();
  }
}
