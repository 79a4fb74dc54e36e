// Memory straight from the operating system for the node pool and the work area: address space
// reserved once and committed in steps, and whole-page blocks, all asked to be backed by huge
// pages where the system has them (fewer page faults and TLB misses).
#pragma once

#include <cstddef>
#include <memory>

// Reserves `bytes` of address space (a multiple of page_step_bytes) aligned to page_step_bytes,
// without memory behind it; null when it cannot.
void* reserve_address_range(std::size_t bytes);

// Makes [start, start + bytes) of a reserved range usable (zero-filled); false when it cannot.
bool commit_address_range(void* start, std::size_t bytes);

// The step in which reserved ranges grow: one huge page.
inline constexpr std::size_t page_step_bytes = std::size_t{1} << 21;

// Whole pages for a large array, and their return.
void* map_pages(std::size_t bytes);
void unmap_pages(void* memory, std::size_t bytes);

// Fills [start, start + bytes) of committed memory with the system's zeroed pages on a second
// thread, a huge page at a time and never more than `lead` bytes past the point the caller has
// reached (told through reached()): the caller's first writes then find their pages ready
// instead of waiting while the system zeroes them, which on a large read costs about as much
// as parsing the lines. On Linux (madvise MADV_POPULATE_WRITE, from 5.14); elsewhere, or when
// no thread can be started, it does nothing and the writes take their page faults as before.
// The destructor stops the thread and waits for it.
class Page_filler {
 public:
  Page_filler(void* start, std::size_t bytes, std::size_t lead);
  ~Page_filler();
  Page_filler(const Page_filler&) = delete;
  Page_filler& operator=(const Page_filler&) = delete;
  // The caller has written everything before this many bytes from the start.
  void reached(std::size_t bytes);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DRAVELKORN_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define DRAVELKORN_ASAN 1
#endif

// AddressSanitizer checks the bounds of heap blocks only: there the work area's arrays stay on
// the heap.
#ifdef DRAVELKORN_ASAN
inline constexpr bool pages_for_arrays_checked = true;
#else
inline constexpr bool pages_for_arrays_checked = false;
#endif
