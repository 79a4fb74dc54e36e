// Address space and pages from the operating system: mmap and madvise on POSIX systems,
// VirtualAlloc on Windows. The one place in the program that knows either.
#include "list/page_memory.h"

#include <cstdint>
#include <new>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>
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

struct Page_filler::State {};
Page_filler::Page_filler(void*, std::size_t, std::size_t) {}
Page_filler::~Page_filler() = default;
void Page_filler::reached(std::size_t) {}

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

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older kernels refuse it (EINVAL)
#endif

struct Page_filler::State {
  char* start = nullptr;
  std::size_t bytes = 0;
  std::size_t lead = 0;
  std::atomic<std::size_t> reached{0};
  std::atomic<bool> stop{false};
  std::thread thread;

  void fill() {
    std::size_t done = 0;
    while (done < bytes && !stop.load(std::memory_order_relaxed)) {
      if (done >= reached.load(std::memory_order_relaxed) + lead) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        continue;
      }
      const std::size_t step = std::min(page_step_bytes, bytes - done);
      // A system without the request, or memory not committed: the writes fault as before.
      if (::madvise(start + done, step, MADV_POPULATE_WRITE) != 0) return;
      done += step;
    }
  }
};

Page_filler::Page_filler(void* start, std::size_t bytes, std::size_t lead) {
  // madvise takes whole pages: the start rounded down to one.
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t page_start = at & ~std::uintptr_t{4095};
  state_ = std::make_unique<State>();
  state_->start = reinterpret_cast<char*>(page_start);
  state_->bytes = bytes + (at - page_start);
  state_->lead = lead;
  try {
    state_->thread = std::thread([state = state_.get()] { state->fill(); });
  } catch (const std::system_error&) {
    state_.reset();
  }
}

Page_filler::~Page_filler() {
  if (state_ == nullptr) return;
  state_->stop.store(true, std::memory_order_relaxed);
  state_->thread.join();
}

void Page_filler::reached(std::size_t bytes) {
  if (state_ != nullptr) state_->reached.store(bytes, std::memory_order_relaxed);
}

#endif
