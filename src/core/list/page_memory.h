// Memory straight from the operating system for the node pool and the work area: address space
// reserved once and committed in steps, and whole-page blocks, all asked to be backed by huge
// pages where the system has them (fewer page faults and TLB misses).
#pragma once

#include <cstddef>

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

// AddressSanitizer checks the bounds of heap blocks only: there the work area's arrays stay on
// the heap.
#ifdef DRAVELKORN_ASAN
inline constexpr bool pages_for_arrays_checked = true;
#else
inline constexpr bool pages_for_arrays_checked = false;
#endif
