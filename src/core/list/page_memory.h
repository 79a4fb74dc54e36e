// Memory straight from the operating system for the node pool and the large arrays over a
// list: address space reserved once and committed in steps, and whole-page arrays, all asked
// to be backed by huge pages where the system has them (fewer page faults and TLB misses).
#pragma once

#include <cstddef>
#include <new>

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

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DRAVELKORN_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define DRAVELKORN_ASAN 1
#endif

// AddressSanitizer checks the bounds of heap arrays only: there the large arrays stay on it.
#ifdef DRAVELKORN_ASAN
inline constexpr bool pages_for_arrays_checked = true;
#else
inline constexpr bool pages_for_arrays_checked = false;
#endif

// An allocator for the large arrays over a list: arrays of at least a huge page come from
// map_pages (except in builds with AddressSanitizer, which checks heap arrays only), smaller
// ones from the heap.
template <typename T>
struct Page_allocator {
  using value_type = T;
  Page_allocator() = default;
  template <typename U>
  Page_allocator(const Page_allocator<U>&) {}

  static bool from_pages(std::size_t n) {
    return !pages_for_arrays_checked && n * sizeof(T) >= page_step_bytes;
  }
  T* allocate(std::size_t n) {
    if (from_pages(n)) return static_cast<T*>(map_pages(n * sizeof(T)));
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* memory, std::size_t n) {
    if (from_pages(n)) {
      unmap_pages(memory, n * sizeof(T));
    } else {
      ::operator delete(memory);
    }
  }
  template <typename U>
  bool operator==(const Page_allocator<U>&) const {
    return true;
  }
};
