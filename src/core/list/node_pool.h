// Where the nodes of every list live: a pool in one reserved address range, in which a node is
// known by its slot number, that hands out and takes back single nodes; and the reordering of a
// list that also lays its nodes out in walk order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "list/page_memory.h"
#include "list/work_area.h"

struct Reflection_list;

// The size of a node, and the start of the pool's range: the node in slot s lies at
// node_pool_base + s * node_bytes. Slot 0 is never handed out; it stands for no node. The
// base is a global because a 32-bit link must turn into an address without a pool at hand; the
// pool serves one thread (the program has no other), so its state needs no lock.
inline constexpr std::size_t node_bytes = 56;
extern char* node_pool_base;

// Stops the program when an address is not that of a slot in use (builds with
// AddressSanitizer: a node outside the pool cannot be linked).
void check_pool_address(const Reflection_list* node);

inline Reflection_list* node_in_slot(uint32_t slot) {
  if (slot == 0) return nullptr;
  return reinterpret_cast<Reflection_list*>(node_pool_base + std::size_t{slot} * node_bytes);
}

inline uint32_t slot_of(const Reflection_list* node) {
  if (node == nullptr) return 0;
#ifdef DRAVELKORN_ASAN
  check_pool_address(node);
#endif
  const std::uintptr_t offset =
      reinterpret_cast<std::uintptr_t>(node) - reinterpret_cast<std::uintptr_t>(node_pool_base);
  return static_cast<uint32_t>(offset / node_bytes);
}

// A new node has every field zero and every link null.
Reflection_list* new_node();
void free_node(Reflection_list* node);

// Readies the pool for about `count` more nodes ahead of a long read: the memory for those the
// free list cannot give is committed at once and filled with zeroed pages on a second thread,
// a little ahead of the nodes handed out (Page_filler), until done_expecting_nodes(). A count
// that turns out too large costs at most that lead of memory.
void expect_nodes(std::size_t count);
void done_expecting_nodes();

// The number of nodes made and not yet freed, of all lists: room to reserve for arrays over a
// list.
std::size_t live_node_count();

// True in builds with AddressSanitizer. There free slots of the pool are poisoned, so that a
// use after free of a node is reported, and the pool checks at exit that every node was freed
// (the leak check cannot see single nodes inside the pool): a program frees its lists before
// it ends. Elsewhere the pool is left to the end of the process.
bool pool_checks_leaks();

// The slots of a list's nodes in the order of its standard walk. Until nodes are freed and
// their slots handed out again, a list read or sorted lies in a run of consecutive slots: then
// the run's first slot says it all and no array is written.
struct Walk_slots {
  std::size_t count = 0;
  uint32_t first = 0;                // the slot of the first node, when consecutive
  std::span<const uint32_t> listed;  // by walk position, when not consecutive
  bool consecutive = true;

  uint32_t at(std::size_t w) const {
    return consecutive ? first + static_cast<uint32_t>(w) : listed[w];
  }
};

// The room reorder_main_chain takes from a work area for a list of at most `nodes` nodes (at
// most; a list whose field spreads are narrow takes none).
std::size_t reorder_work_bytes(std::size_t nodes);

// Puts the main nodes of a list in a new order, each with its overlap chain. slots gives the
// nodes of the list's standard walk as it stands; order[j] is the walk position of the main
// node that is to come j-th. Gives the new first node (null for an empty list). The nodes also
// change places within the pool, so that the order of the slots is the order of the standard
// walk and later walks read memory in sequence: node addresses change, and only the returned
// head is valid. A list whose order stays and whose walk already runs up through its slots is
// left as it is. Takes its arrays from the area.
Reflection_list* reorder_main_chain(const Walk_slots& slots, std::span<const uint32_t> order,
                                    Work_area& area);
