// Address space and pages from the operating system: mmap and madvise on POSIX systems,
// VirtualAlloc on Windows. The one place in the program that knows either.
#include "list/page_memory.h"

#include <cstdint>
#include <new>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

#ifdef _WIN32

void* reserve_address_range(std::size_t bytes) {
  // VirtualAlloc reserves in steps of 64 KiB: ask for a step more and align inside.
  void* range = VirtualAlloc(nullptr, bytes + page_step_bytes, MEM_RESERVE, PAGE_NOACCESS);
  if (range == nullptr) return nullptr;
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(range);
  const std::uintptr_t aligned = (start + page_step_bytes - 1) & ~(page_step_bytes - 1);
  return reinterpret_cast<void*>(aligned);
}

bool commit_address_range(void* start, std::size_t bytes) {
  return VirtualAlloc(start, bytes, MEM_COMMIT, PAGE_READWRITE) != nullptr;
}

void* map_pages(std::size_t bytes) {
  void* memory = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

void unmap_pages(void* memory, std::size_t) { VirtualFree(memory, 0, MEM_RELEASE); }

#else

namespace {

std::size_t whole_steps(std::size_t bytes) {
  return (bytes + page_step_bytes - 1) & ~(page_step_bytes - 1);
}

// Transparent huge pages for the range, where the system offers them on request.
void ask_for_huge_pages(void* start, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  (void)::madvise(start, bytes, MADV_HUGEPAGE);
#else
  (void)start;
  (void)bytes;
#endif
}

// Whole huge-page steps, aligned to one: the mapping is a step larger and its ends are given
// back.
void* new_mapping(std::size_t size) {
  void* raw = ::mmap(nullptr, size + page_step_bytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + page_step_bytes - 1) & ~(page_step_bytes - 1);
  const std::size_t head = aligned - start;
  if (head > 0) (void)::munmap(raw, head);
  if (page_step_bytes - head > 0) {
    (void)::munmap(reinterpret_cast<void*>(aligned + size), page_step_bytes - head);
  }
  void* memory = reinterpret_cast<void*>(aligned);
  ask_for_huge_pages(memory, size);
  return memory;
}

}  // namespace

void* reserve_address_range(std::size_t bytes) {
  // A step more than asked, so that an aligned start lies inside; the ends stay reserved.
  void* range = ::mmap(nullptr, bytes + page_step_bytes, PROT_NONE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (range == MAP_FAILED) return nullptr;
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(range);
  const std::uintptr_t aligned = (start + page_step_bytes - 1) & ~(page_step_bytes - 1);
  return reinterpret_cast<void*>(aligned);
}

bool commit_address_range(void* start, std::size_t bytes) {
  if (::mprotect(start, bytes, PROT_READ | PROT_WRITE) != 0) return false;
  ask_for_huge_pages(start, bytes);
  return true;
}

void* map_pages(std::size_t bytes) { return new_mapping(whole_steps(bytes)); }

void unmap_pages(void* memory, std::size_t bytes) { (void)::munmap(memory, whole_steps(bytes)); }

#endif
