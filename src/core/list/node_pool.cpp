// The node pool (one reserved range committed a huge page at a time, a free list of single
// nodes, poisoned free slots in builds with AddressSanitizer) and the reordering of the main
// chain that lays the nodes out in walk order.
#include "list/node_pool.h"

#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "list/radix_sort.h"
#include "list/reflection_list.h"

#ifdef DRAVELKORN_ASAN
#include <sanitizer/asan_interface.h>
#endif

char* node_pool_base = nullptr;

namespace {

// Free slots are poisoned, so that AddressSanitizer reports any read or write of a freed node
// (or of a slot never handed out) as it would for memory given back to the heap.
void poison(const void* memory, std::size_t bytes) {
#ifdef DRAVELKORN_ASAN
  ASAN_POISON_MEMORY_REGION(memory, bytes);
#else
  (void)memory;
  (void)bytes;
#endif
}
void unpoison(const void* memory, std::size_t bytes) {
#ifdef DRAVELKORN_ASAN
  ASAN_UNPOISON_MEMORY_REGION(memory, bytes);
#else
  (void)memory;
  (void)bytes;
#endif
}

// Room for every slot number a link can hold; a system that grants less address space gets a
// smaller range (halved until it fits).
constexpr std::size_t largest_range = (std::size_t{1} << 32) * node_bytes;
constexpr std::size_t smallest_range = std::size_t{1} << 30;

// The range is committed from its start a step at a time. Slots below next_fresh have been
// handed out at least once; freed ones wait on a free list linked through their next link.
struct Pool_state {
  std::size_t reserved_bytes = 0;
  std::size_t committed_bytes = 0;
  std::size_t committed_slots = 0;  // slots wholly inside committed memory
  std::size_t next_fresh = 1;       // slot 0 stands for no node
  Reflection_list* free_nodes = nullptr;
  std::size_t live = 0;
};
Pool_state pool;

#ifdef DRAVELKORN_ASAN
// The pool's range is not heap memory, so the leak check at exit cannot see a list that was
// never freed: the pool counts its nodes instead.
void report_live_nodes() {
  if (pool.live == 0) return;
  std::fprintf(stderr, "node pool: %zu nodes were never freed\n", pool.live);
  std::abort();
}
#endif

void reserve_range() {
  for (std::size_t bytes = largest_range; bytes >= smallest_range; bytes /= 2) {
    void* range = reserve_address_range(bytes);
    if (range != nullptr) {
      node_pool_base = static_cast<char*>(range);
      pool.reserved_bytes = bytes;
#ifdef DRAVELKORN_ASAN
      std::atexit(report_live_nodes);
#endif
      return;
    }
  }
  throw std::bad_alloc();
}

void commit_next_step() {
  if (node_pool_base == nullptr) reserve_range();
  if (pool.committed_bytes + page_step_bytes > pool.reserved_bytes) throw std::bad_alloc();
  char* start = node_pool_base + pool.committed_bytes;
  if (!commit_address_range(start, page_step_bytes)) throw std::bad_alloc();
  poison(start, page_step_bytes);
  pool.committed_bytes += page_step_bytes;
  pool.committed_slots = pool.committed_bytes / node_bytes;
}

Reflection_list* take_slot() {
  if (pool.free_nodes != nullptr) {
    Reflection_list* node = pool.free_nodes;
    unpoison(node, node_bytes);
    pool.free_nodes = node->next;
    return node;
  }
  while (pool.next_fresh >= pool.committed_slots) commit_next_step();
  Reflection_list* node = node_in_slot(static_cast<uint32_t>(pool.next_fresh++));
  unpoison(node, node_bytes);
  return node;
}

// A node's fields, apart from its links, split in two while nodes move: five go into the
// node's own link space (which is written anew afterwards), four into an array beside the list.
struct Link_space_part {
  int32_t h, k, l, min_h, min_k;
};
struct Spare_part {
  int32_t min_l;
  float intensity;
  float sigma;
  int32_t component;
};

static_assert(sizeof(Link_space_part) == node_bytes - offsetof(Reflection_list, next));

void* link_space(Reflection_list* node) {
  return reinterpret_cast<char*>(node) + offsetof(Reflection_list, next);
}

// A node may straddle two cache lines: ask for both.
inline void prefetch_node(const Reflection_list* node) {
  __builtin_prefetch(node);
  __builtin_prefetch(reinterpret_cast<const char*>(node) + node_bytes - 1);
}

// A slot the list occupies, and the walk position of the node now in it.
struct Placed_node {
  uint32_t slot;
  uint32_t walk_position;
};

}  // namespace

void check_pool_address(const Reflection_list* node) {
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(node);
  const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(node_pool_base);
  if (node_pool_base == nullptr || address < base + node_bytes ||
      address >= base + pool.next_fresh * node_bytes || (address - base) % node_bytes != 0) {
    std::fprintf(stderr, "node pool: %p is not a node of the pool\n",
                 static_cast<const void*>(node));
    std::abort();
  }
}

Reflection_list* new_node() {
  Reflection_list* node = new (take_slot()) Reflection_list{};
  ++pool.live;
  return node;
}

void free_node(Reflection_list* node) {
  node->next = pool.free_nodes;
  pool.free_nodes = node;
  poison(node, node_bytes);
  --pool.live;
}

std::size_t live_node_count() { return pool.live; }

bool pool_checks_leaks() {
#ifdef DRAVELKORN_ASAN
  return true;
#else
  return false;
#endif
}

Walk_layout walk_layout(Reflection_list* head) {
  Walk_layout layout;
  layout.slots.reserve(live_node_count());
  for (Reflection_list* main = head; main != nullptr; main = main->next) {
    layout.main_start.push_back(static_cast<uint32_t>(layout.slots.size()));
    for (Reflection_list* x = main; x != nullptr; x = x->next_overlap) {
      layout.slots.push_back(slot_of(x));
    }
  }
  layout.main_start.push_back(static_cast<uint32_t>(layout.slots.size()));
  return layout;
}

// The list's nodes keep the set of slots they occupy, but their contents are permuted within it
// so that the k-th node of the new walk lands in the k-th of those slots in slot order: each
// node's fields are first set aside (in its own link space and a spare array), then gathered in
// the new order, and all five links are written anew from the layout (each main node followed by
// its members). When the walk as it stands already runs up through the slots, as it does after
// reading and after every sort, the positions need no sorting.
Reflection_list* reorder_main_chain(Walk_layout& layout, const List_array<uint32_t>& order) {
  if (order.empty()) return nullptr;
  const std::size_t n = layout.slots.size();
  bool ascending = true;
  uint32_t largest_slot = 0;
  for (std::size_t w = 0; w < n; ++w) {
    const uint32_t slot = layout.slots[w];
    if (w > 0 && slot <= largest_slot) ascending = false;
    if (slot > largest_slot) largest_slot = slot;
  }

  // The list's slots in ascending order (the positions), and the position of each walk
  // position (the same number when the walk is ascending).
  List_array<uint32_t> slot_at;
  List_array<uint32_t> position_of_walk;
  if (ascending) {
    slot_at = std::move(layout.slots);
  } else {
    List_array<Placed_node> placed(n);
    for (std::size_t w = 0; w < n; ++w) {
      placed[w] = Placed_node{layout.slots[w], static_cast<uint32_t>(w)};
    }
    List_array<Placed_node> scratch(n);
    const Placed_node* sorted =
        radix_sort(placed.data(), scratch.data(), n, std::bit_width(largest_slot),
                   [](const Placed_node& p) { return uint64_t{p.slot}; });
    slot_at.resize(n);
    position_of_walk.resize(n);
    for (std::size_t a = 0; a < n; ++a) {
      slot_at[a] = sorted[a].slot;
      position_of_walk[sorted[a].walk_position] = static_cast<uint32_t>(a);
    }
    layout.slots = List_array<uint32_t>();
  }
  // source[q]: the position of the node that belongs at position q.
  List_array<uint32_t> source(n);
  std::size_t q = 0;
  for (const uint32_t main : order) {
    for (uint32_t w = layout.main_start[main]; w < layout.main_start[main + 1]; ++w) {
      source[q++] = ascending ? w : position_of_walk[w];
    }
  }
  layout = Walk_layout();
  position_of_walk = List_array<uint32_t>();
  const auto node_at = [&](std::size_t position) { return node_in_slot(slot_at[position]); };

  // Every node's fields set aside, in slot order.
  constexpr std::size_t ahead = 16;
  List_array<Spare_part> spare(n);
  std::vector<bool> member(n);
  for (std::size_t p = 0; p < n; ++p) {
    if (p + ahead < n) prefetch_node(node_at(p + ahead));
    Reflection_list* x = node_at(p);
    member[p] = x->group_head != nullptr;
    spare[p] = Spare_part{x->min_l, x->intensity, x->sigma, x->component};
    const Link_space_part part{x->h, x->k, x->l, x->min_h, x->min_k};
    std::memcpy(link_space(x), &part, sizeof part);
  }
  // Gathered in the new order: the reads are scattered but independent, so they are asked for
  // well ahead.
  std::vector<bool> member_at(n);
  for (std::size_t q = 0; q < n; ++q) {
    if (q + ahead < n) {
      __builtin_prefetch(link_space(node_at(source[q + ahead])));
      __builtin_prefetch(&spare[source[q + ahead]]);
    }
    const std::size_t from = source[q];
    Link_space_part part;
    std::memcpy(&part, link_space(node_at(from)), sizeof part);
    Reflection_list* x = node_at(q);
    x->h = part.h;
    x->k = part.k;
    x->l = part.l;
    x->min_h = part.min_h;
    x->min_k = part.min_k;
    x->min_l = spare[from].min_l;
    x->intensity = spare[from].intensity;
    x->sigma = spare[from].sigma;
    x->component = spare[from].component;
    member_at[q] = member[from];
  }
  source = List_array<uint32_t>();
  spare = List_array<Spare_part>();

  // Links from the layout: a node that is no member is the next main node.
  Reflection_list* new_head = nullptr;
  Reflection_list* last_main = nullptr;
  Reflection_list* last = nullptr;
  for (std::size_t p = 0; p < n; ++p) {
    if (p + ahead < n) prefetch_node(node_at(p + ahead));
    Reflection_list* node = node_at(p);
    node->next_overlap = nullptr;
    if (!member_at[p]) {
      node->prev = last_main;
      node->next = nullptr;
      node->prev_overlap = nullptr;
      node->group_head = nullptr;
      if (last_main != nullptr) {
        last_main->next = node;
      } else {
        new_head = node;
      }
      last_main = node;
    } else {
      node->next = nullptr;
      node->prev = nullptr;
      node->group_head = last_main;
      node->prev_overlap = last == last_main ? nullptr : last;
      last->next_overlap = node;
    }
    last = node;
  }
  return new_head;
}
