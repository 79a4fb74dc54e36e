// Node allocation and the shared globals of the data set.
#include "reflections/reflection_list.h"
#include "reflections/shared_data.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "reflections/radix_sort.h"

float max_intensity = 0.0f;
int32_t hmin = 0;
int32_t hmax = 0;
int32_t kmin = 0;
int32_t kmax = 0;
int32_t lmin = 0;
int32_t lmax = 0;

#ifdef DRAVELKORN_PLAIN_ALLOC

Reflection_list* new_node() { return new Reflection_list{}; }
void free_node(Reflection_list* node) { delete node; }

// Only the chain links change; overlap chains stay as they are.
Reflection_list* link_main_chain(std::vector<Reflection_list*>& mains) {
  if (mains.empty()) return nullptr;
  Reflection_list* previous = nullptr;
  for (Reflection_list* node : mains) {
    node->prev = previous;
    if (previous != nullptr) previous->next = node;
    previous = node;
  }
  previous->next = nullptr;
  Reflection_list* head = mains.front();
  mains.clear();
  return head;
}

#else

namespace {

// Nodes are carved from blocks of 2 MiB aligned to their size; the first slot of a block holds
// its number, so a node's slot number follows from its address alone. Freed nodes go on a free
// list and are handed out again first. Blocks live until the process ends, as the list does.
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
      free_ = node->next;
      return node;
    }
    if (used_ == slots_per_block) add_block();
    return blocks_.back() + used_++;
  }
  void give_back(Reflection_list* node) {
    node->next = free_;
    free_ = node;
  }

  uint32_t slot_of(const Reflection_list* node) const {
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(node);
    const std::uintptr_t base = address & ~std::uintptr_t{block_bytes - 1};
    const uint32_t number = reinterpret_cast<const Block_header*>(base)->number;
    return static_cast<uint32_t>(number * slots_per_block +
                                 (address - base) / sizeof(Reflection_list));
  }
  Reflection_list* node_at(uint32_t slot) const {
    return blocks_[slot / slots_per_block] + slot % slots_per_block;
  }

 private:
  void add_block() {
    void* memory = ::operator new(block_bytes, std::align_val_t{block_bytes});
    new (memory) Block_header{static_cast<uint32_t>(blocks_.size())};
    blocks_.push_back(static_cast<Reflection_list*>(memory));
    used_ = 1;  // slot 0 holds the header
  }

  std::vector<Reflection_list*> blocks_;
  std::size_t used_ = slots_per_block;
  Reflection_list* free_ = nullptr;
};

Node_pool& pool() {
  static Node_pool the_pool;
  return the_pool;
}

// A node may straddle two cache lines: ask for both.
inline void prefetch_node(const Reflection_list* node) {
  __builtin_prefetch(node);
  __builtin_prefetch(reinterpret_cast<const char*>(node) + sizeof(Reflection_list) - 1);
}

// A slot the list occupies, and the walk position of the node now in it.
struct Placed_node {
  uint32_t slot;
  uint32_t walk_position;
};

}  // namespace

Reflection_list* new_node() { return new (pool().take()) Reflection_list{}; }
void free_node(Reflection_list* node) { pool().give_back(node); }

// The list's nodes keep the set of slots they occupy, but are permuted within it so that the
// k-th node of the walk lands in the k-th of those slots in address order. The permutation
// runs in place, one node copy per node, with 12 bytes per node of working storage; then all
// five links are written anew from the layout (a main node followed by its members).
Reflection_list* link_main_chain(std::vector<Reflection_list*>& mains) {
  if (mains.empty()) return nullptr;
  Node_pool& nodes = pool();
  std::vector<uint32_t> walk_slots;
  walk_slots.reserve(mains.size() + mains.size() / 2);
  for (std::size_t i = 0; i < mains.size(); ++i) {
    // The main nodes lie anywhere in memory: fetch the coming ones early.
    if (i + 8 < mains.size()) prefetch_node(mains[i + 8]);
    walk_slots.push_back(nodes.slot_of(mains[i]));
    for (const Reflection_list* m = mains[i]->next_overlap; m != nullptr; m = m->next_overlap) {
      walk_slots.push_back(nodes.slot_of(m));
    }
  }
  mains = std::vector<Reflection_list*>();
  const std::size_t n = walk_slots.size();

  // The occupied slots in address order, each with the walk position of its node.
  auto placed = std::make_unique_for_overwrite<Placed_node[]>(n);
  uint32_t largest_slot = 0;
  for (std::size_t k = 0; k < n; ++k) {
    placed[k] = Placed_node{walk_slots[k], static_cast<uint32_t>(k)};
    if (walk_slots[k] > largest_slot) largest_slot = walk_slots[k];
  }
  {
    auto scratch = std::make_unique_for_overwrite<Placed_node[]>(n);
    const Placed_node* sorted =
        radix_sort(placed.get(), scratch.get(), n, std::bit_width(largest_slot),
                   [](const Placed_node& p) { return uint64_t{p.slot}; });
    if (sorted != placed.get()) std::copy(sorted, sorted + n, placed.get());
  }
  // source[k]: the position (in slot order) of the node that belongs at position k.
  std::vector<uint32_t>& source = walk_slots;
  for (std::size_t p = 0; p < n; ++p) source[placed[p].walk_position] = static_cast<uint32_t>(p);

  // Follow each cycle of the permutation with one node held aside. The nodes a cycle reads lie
  // anywhere: a second cursor runs some steps ahead along the cycle and fetches them early.
  constexpr int lookahead = 12;
  for (std::size_t start = 0; start < n; ++start) {
    if (source[start] == start) continue;
    const Reflection_list held = *nodes.node_at(placed[start].slot);
    std::size_t ahead = start;
    for (int step = 0; step < lookahead; ++step) {
      ahead = source[ahead];
      prefetch_node(nodes.node_at(placed[ahead].slot));
    }
    std::size_t k = start;
    for (;;) {
      ahead = source[ahead];
      prefetch_node(nodes.node_at(placed[ahead].slot));
      const std::size_t from = source[k];
      source[k] = static_cast<uint32_t>(k);
      if (from == start) {
        *nodes.node_at(placed[k].slot) = held;
        break;
      }
      *nodes.node_at(placed[k].slot) = *nodes.node_at(placed[from].slot);
      k = from;
    }
  }

  // Links from the layout. A moved node still tells by a group head whether it is a member.
  Reflection_list* head = nullptr;
  Reflection_list* last_main = nullptr;
  Reflection_list* last = nullptr;
  for (std::size_t p = 0; p < n; ++p) {
    Reflection_list* node = nodes.node_at(placed[p].slot);
    const bool member = node->group_head != nullptr;
    node->next_overlap = nullptr;
    if (!member) {
      node->prev = last_main;
      node->next = nullptr;
      node->prev_overlap = nullptr;
      if (last_main != nullptr) {
        last_main->next = node;
      } else {
        head = node;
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
  return head;
}

#endif

void free_list(Reflection_list* head) {
  Reflection_list* main = head;
  while (main != nullptr) {
    Reflection_list* next_main = main->next;
    Reflection_list* member = main->next_overlap;
    while (member != nullptr) {
      Reflection_list* next_member = member->next_overlap;
      free_node(member);
      member = next_member;
    }
    free_node(main);
    main = next_main;
  }
}

bool same_overlap_chain(const Reflection_list* a, const Reflection_list* b) {
  const Reflection_list* x = a->next_overlap;
  const Reflection_list* y = b->next_overlap;
  while (x != nullptr && y != nullptr) {
    if (x->component != y->component) return false;
    x = x->next_overlap;
    y = y->next_overlap;
  }
  return x == nullptr && y == nullptr;
}
