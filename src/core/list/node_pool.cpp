// The node pool (blocks of 2 MiB, a free list of single nodes, poisoned free slots in builds
// with AddressSanitizer) and the reordering of the main chain that lays the nodes out in walk
// order.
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

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DRAVELKORN_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define DRAVELKORN_ASAN 1
#endif

#ifdef DRAVELKORN_ASAN
#include <sanitizer/asan_interface.h>
#endif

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

// Nodes are carved from blocks of 2 MiB aligned to their size; the first slot of a block holds
// its number, so a node's slot number follows from its address alone. Freed nodes go on a free
// list and are handed out again first.
constexpr std::size_t block_bytes = std::size_t{1} << 21;
constexpr std::size_t slots_per_block = block_bytes / sizeof(Reflection_list);

struct Block_header {
  uint32_t number;
};

class Node_pool {
 public:
  Reflection_list* take() {
    if (free_ != nullptr) {
      Reflection_list* node = free_;
      unpoison(node, sizeof *node);
      free_ = node->next;
      return node;
    }
    if (used_ == slots_per_block) add_block();
    Reflection_list* node = blocks_.back() + used_++;
    unpoison(node, sizeof *node);
    return node;
  }
  void give_back(Reflection_list* node) {
    node->next = free_;
    free_ = node;
    poison(node, sizeof *node);
  }

  uint32_t slot_of(const Reflection_list* node) const {
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(node);
    const std::uintptr_t base = address & ~std::uintptr_t{block_bytes - 1};
    const uint32_t number = reinterpret_cast<const Block_header*>(base)->number;
    return static_cast<uint32_t>(number * slots_per_block +
                                 (address - base) / sizeof(Reflection_list));
  }

 private:
  void add_block() {
    void* memory = ::operator new(block_bytes, std::align_val_t{block_bytes});
    new (memory) Block_header{static_cast<uint32_t>(blocks_.size())};
    blocks_.push_back(static_cast<Reflection_list*>(memory));
    poison(blocks_.back() + 1, (slots_per_block - 1) * sizeof(Reflection_list));
    used_ = 1;  // slot 0 holds the header
  }

  std::vector<Reflection_list*> blocks_;
  std::size_t used_ = slots_per_block;
  Reflection_list* free_ = nullptr;
};

std::size_t live_nodes = 0;

#ifdef DRAVELKORN_ASAN
// Nodes live inside blocks that stay reachable, so the leak check at exit cannot see a list
// that was never freed: the pool counts them instead.
void report_live_nodes() {
  if (live_nodes == 0) return;
  std::fprintf(stderr, "node pool: %zu nodes were never freed\n", live_nodes);
  std::abort();
}
#endif

Node_pool& pool() {
  // Never destroyed: its blocks go with the process and stay reachable until then.
  static Node_pool* const the_pool = [] {
#ifdef DRAVELKORN_ASAN
    std::atexit(report_live_nodes);
#endif
    return new Node_pool;
  }();
  return *the_pool;
}

// The fields of a node that are not links, and whether it is a member of an overlap group.
struct Node_data {
  int32_t h, k, l;
  int32_t min_h, min_k, min_l;
  float intensity;
  float sigma;
  int32_t component;
  bool member;
};

static_assert(sizeof(Node_data) <= sizeof(Reflection_list) - offsetof(Reflection_list, next));

// The five links of a node as raw storage (for a copy of its data while nodes move).
void* link_space(Reflection_list& node) {
  return reinterpret_cast<char*>(&node) + offsetof(Reflection_list, next);
}

// The link space may straddle two cache lines: ask for both.
inline void prefetch_link_space(Reflection_list* node) {
  __builtin_prefetch(link_space(*node));
  __builtin_prefetch(reinterpret_cast<char*>(node) + sizeof(Reflection_list) - 1);
}

// The same for a whole node.
inline void prefetch_whole_node(Reflection_list* node) {
  __builtin_prefetch(node);
  __builtin_prefetch(reinterpret_cast<char*>(node) + sizeof(Reflection_list) - 1);
}

// A slot the list occupies, and the walk position of the node now in it.
struct Placed_node {
  uint32_t slot;
  uint32_t walk_position;
};

}  // namespace

Reflection_list* new_node() {
  Reflection_list* node = new (pool().take()) Reflection_list{};
  ++live_nodes;
  return node;
}
void free_node(Reflection_list* node) {
  pool().give_back(node);
  --live_nodes;
}

std::size_t live_node_count() { return live_nodes; }

bool pool_checks_leaks() {
#ifdef DRAVELKORN_ASAN
  return true;
#else
  return false;
#endif
}

Walk_layout walk_layout(Reflection_list* head) {
  Walk_layout layout;
  for (Reflection_list* main = head; main != nullptr; main = main->next) {
    layout.main_start.push_back(static_cast<uint32_t>(layout.nodes.size()));
    for (Reflection_list* x = main; x != nullptr; x = x->next_overlap) layout.nodes.push_back(x);
  }
  layout.main_start.push_back(static_cast<uint32_t>(layout.nodes.size()));
  return layout;
}

// The list's nodes keep the set of slots they occupy, but their contents are permuted within it
// so that the k-th node of the new walk lands in the k-th of those slots in slot order: the data
// fields (40 bytes a node, half a node) are gathered in the new order and written back in slot
// order, and all five links are written anew from the layout (each main node followed by its
// members). When the walk as it stands already runs up through the slots, as it does after
// reading and after every sort, the positions need no sorting.
Reflection_list* reorder_main_chain(Walk_layout& layout, const std::vector<uint32_t>& order) {
  if (order.empty()) return nullptr;
  Node_pool& nodes = pool();
  const std::size_t n = layout.nodes.size();
  bool ascending = true;
  uint32_t largest_slot = 0;
  for (std::size_t w = 0; w < n; ++w) {
    const uint32_t slot = nodes.slot_of(layout.nodes[w]);
    if (w > 0 && slot <= largest_slot) ascending = false;
    if (slot > largest_slot) largest_slot = slot;
  }

  // The nodes in slot order (the positions), and the position of each walk position.
  std::vector<Reflection_list*> by_position;
  std::vector<uint32_t> position_of_walk;
  if (ascending) {
    by_position = std::move(layout.nodes);
  } else {
    auto placed = std::make_unique_for_overwrite<Placed_node[]>(n);
    for (std::size_t w = 0; w < n; ++w) {
      placed[w] = Placed_node{nodes.slot_of(layout.nodes[w]), static_cast<uint32_t>(w)};
    }
    auto scratch = std::make_unique_for_overwrite<Placed_node[]>(n);
    const Placed_node* sorted =
        radix_sort(placed.get(), scratch.get(), n, std::bit_width(largest_slot),
                   [](const Placed_node& p) { return uint64_t{p.slot}; });
    by_position.resize(n);
    position_of_walk.resize(n);
    for (std::size_t a = 0; a < n; ++a) {
      by_position[a] = layout.nodes[sorted[a].walk_position];
      position_of_walk[sorted[a].walk_position] = static_cast<uint32_t>(a);
    }
    layout.nodes = std::vector<Reflection_list*>();
  }
  // source[q]: the position of the node that belongs at position q.
  std::vector<uint32_t> source(n);
  std::size_t q = 0;
  for (const uint32_t main : order) {
    for (uint32_t w = layout.main_start[main]; w < layout.main_start[main + 1]; ++w) {
      source[q++] = ascending ? w : position_of_walk[w];
    }
  }
  layout = Walk_layout();
  position_of_walk = std::vector<uint32_t>();
  const auto node_at = [&](std::size_t position) { return by_position[position]; };

  // The links are written anew below, so while the data move, each node's link space holds a
  // copy of its own data fields: the gather then reads only link spaces and writes only data
  // fields, and needs no second copy of the list. The scattered reads are independent, so they
  // are asked for well ahead.
  std::vector<bool> member(n);
  constexpr std::size_t ahead = 16;
  for (std::size_t p = 0; p < n; ++p) {
    if (p + ahead < n) prefetch_whole_node(node_at(p + ahead));
    Reflection_list& x = *node_at(p);
    const Node_data data{x.h,     x.k,     x.l,         x.min_h, x.min_k,
                         x.min_l, x.intensity, x.sigma, x.component, x.group_head != nullptr};
    std::memcpy(link_space(x), &data, sizeof data);
  }
  constexpr std::size_t lookahead = 16;
  for (std::size_t q = 0; q < n; ++q) {
    if (q + lookahead < n) prefetch_link_space(node_at(source[q + lookahead]));
    Node_data data;
    std::memcpy(&data, link_space(*node_at(source[q])), sizeof data);
    Reflection_list& x = *node_at(q);
    x.h = data.h;
    x.k = data.k;
    x.l = data.l;
    x.min_h = data.min_h;
    x.min_k = data.min_k;
    x.min_l = data.min_l;
    x.intensity = data.intensity;
    x.sigma = data.sigma;
    x.component = data.component;
    member[q] = data.member;
  }
  source = std::vector<uint32_t>();

  // Links from the layout.
  Reflection_list* new_head = nullptr;
  Reflection_list* last_main = nullptr;
  Reflection_list* last = nullptr;
  for (std::size_t p = 0; p < n; ++p) {
    if (p + ahead < n) prefetch_whole_node(node_at(p + ahead));
    Reflection_list* node = node_at(p);
    node->next_overlap = nullptr;
    if (!member[p]) {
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
      node->next = node->prev = nullptr;
      node->group_head = last_main;
      node->prev_overlap = last == last_main ? nullptr : last;
      last->next_overlap = node;
    }
    last = node;
  }
  return new_head;
}
