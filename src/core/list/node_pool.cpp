// The node pool (one reserved range committed a huge page at a time, a free list of single
// nodes, poisoned free slots in builds with AddressSanitizer) and the reordering of the main
// chain that lays the nodes out in walk order.
#include "list/node_pool.h"

#include <algorithm>
#include <array>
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

// Fills the pages of expected nodes ahead of the reader (expect_nodes); its start slot.
std::unique_ptr<Page_filler> filler;
std::size_t filler_first_slot = 0;
// The filler stays this far ahead of the fresh slots handed out, and hears of them this often.
constexpr std::size_t filler_lead_bytes = std::size_t{32} << 20;
constexpr std::size_t filler_report_slots = 4096;
constexpr std::size_t filler_smallest_bytes = 4 * page_step_bytes;

Reflection_list* take_slot() {
  if (pool.free_nodes != nullptr) {
    Reflection_list* node = pool.free_nodes;
    unpoison(node, node_bytes);
    pool.free_nodes = node->next;
    return node;
  }
  while (pool.next_fresh >= pool.committed_slots) commit_next_step();
  if (filler != nullptr && pool.next_fresh % filler_report_slots == 0) {
    filler->reached((pool.next_fresh - filler_first_slot) * node_bytes);
  }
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

// A node's seven integer fields (indices, canonical indices, component) packed into its link
// space beside the intensity and sigma, when each lies within 2048 of that field of the
// list's first node, as they do in any data set measured on one crystal: twelve bits each,
// five in a 64-bit word and two in a 32-bit one. Then nothing of a node needs room outside the
// node while nodes move.
class Field_packing {
 public:
  explicit Field_packing(const Reflection_list& first) {
    const std::array<int32_t, 7> centre = values(first);
    for (std::size_t i = 0; i < 7; ++i) base_[i] = static_cast<uint32_t>(centre[i]) - half;
  }

  // False, with the link space untouched, when a field lies too far out.
  bool pack(const Reflection_list& x, void* into) const {
    const std::array<int32_t, 7> v = values(x);
    std::array<uint64_t, 7> offset;
    uint64_t all = 0;
    for (std::size_t i = 0; i < 7; ++i) {
      offset[i] = static_cast<uint32_t>(v[i]) - base_[i];
      all |= offset[i];
    }
    if (all >= 2 * half) return false;
    const uint64_t wide =
        offset[0] | offset[1] << 12 | offset[2] << 24 | offset[3] << 36 | offset[4] << 48;
    const auto narrow = static_cast<uint32_t>(offset[5] | offset[6] << 12);
    char* bytes = static_cast<char*>(into);
    std::memcpy(bytes, &wide, 8);
    std::memcpy(bytes + 8, &narrow, 4);
    std::memcpy(bytes + 12, &x.intensity, 4);
    std::memcpy(bytes + 16, &x.sigma, 4);
    return true;
  }

  void unpack(const void* from, Reflection_list& x) const {
    const char* bytes = static_cast<const char*>(from);
    uint64_t wide;
    uint32_t narrow;
    std::memcpy(&wide, bytes, 8);
    std::memcpy(&narrow, bytes + 8, 4);
    std::memcpy(&x.intensity, bytes + 12, 4);
    std::memcpy(&x.sigma, bytes + 16, 4);
    const auto field = [this](uint64_t word, int shift, std::size_t i) {
      return static_cast<int32_t>(static_cast<uint32_t>((word >> shift) & 0xfff) + base_[i]);
    };
    x.h = field(wide, 0, 0);
    x.k = field(wide, 12, 1);
    x.l = field(wide, 24, 2);
    x.min_h = field(wide, 36, 3);
    x.min_k = field(wide, 48, 4);
    x.min_l = field(narrow, 0, 5);
    x.component = field(narrow, 12, 6);
  }

 private:
  static constexpr uint32_t half = 2048;
  static std::array<int32_t, 7> values(const Reflection_list& x) {
    return {x.h, x.k, x.l, x.min_h, x.min_k, x.min_l, x.component};
  }
  std::array<uint32_t, 7> base_{};
};
static_assert(8 + 4 + 4 + 4 == node_bytes - offsetof(Reflection_list, next));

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

void expect_nodes(std::size_t count) {
  done_expecting_nodes();
  const std::size_t free_count = pool.next_fresh - 1 - pool.live;
  if (count <= free_count) return;
  const std::size_t fresh = count - free_count;
  // A small read is not worth a thread.
  if (fresh * node_bytes < filler_smallest_bytes) return;
  try {
    while (pool.committed_slots < pool.next_fresh + fresh) commit_next_step();
  } catch (const std::bad_alloc&) {
    return;  // the range is used up: the nodes that fit are made as they come
  }
  filler_first_slot = pool.next_fresh;
  char* start = node_pool_base + pool.next_fresh * node_bytes;
  filler = std::make_unique<Page_filler>(start, fresh * node_bytes, filler_lead_bytes);
}

void done_expecting_nodes() { filler.reset(); }

bool pool_checks_leaks() {
#ifdef DRAVELKORN_ASAN
  return true;
#else
  return false;
#endif
}

std::size_t reorder_work_bytes(std::size_t nodes) {
  // The set-aside fields, then, for slots listed out of order, the slots in ascending order
  // with the radix sort's second buffer; a few bytes for aligning each.
  return nodes * (sizeof(Spare_part) + 2 * sizeof(uint32_t)) + 3 * alignof(Spare_part);
}

namespace {

// Nodes are prefetched this many places ahead of a sequential pass.
constexpr std::size_t nodes_ahead = 16;

// Where the list's nodes are: by walk position (the slots as given) and by position in the new
// walk (the same slots in ascending order).
struct Slot_map {
  Walk_slots walk;
  std::span<const uint32_t>
      slot_at;  // ascending, when the slots are listed: node p of the new walk

  // Every slot of a list names a node: no test for slot 0.
  static Reflection_list* in(uint32_t slot) {
    return reinterpret_cast<Reflection_list*>(node_pool_base + std::size_t{slot} * node_bytes);
  }
  Reflection_list* at_walk(std::size_t w) const { return in(walk.at(w)); }
  Reflection_list* at_position(std::size_t p) const {
    return in(walk.consecutive ? walk.first + static_cast<uint32_t>(p) : slot_at[p]);
  }
};

bool ascending(std::span<const uint32_t> values) {
  for (std::size_t i = 1; i < values.size(); ++i) {
    if (values[i] <= values[i - 1]) return false;
  }
  return true;
}

// The slots in ascending order: as given when the walk already runs up through them, else
// sorted in the work area.
Slot_map map_slots(const Walk_slots& slots, Work_area& area) {
  Slot_map map{slots, slots.listed};
  if (slots.consecutive || ascending(slots.listed)) return map;
  const std::size_t n = slots.count;
  const std::span<uint32_t> ascending_slots = area.take<uint32_t>(n);
  const std::span<uint32_t> scratch = area.take<uint32_t>(n);
  std::copy(slots.listed.begin(), slots.listed.end(), ascending_slots.begin());
  const uint32_t largest_slot = *std::max_element(slots.listed.begin(), slots.listed.end());
  const uint32_t* sorted =
      radix_sort(ascending_slots.data(), scratch.data(), n, std::bit_width(largest_slot),
                 [](uint32_t slot) { return uint64_t{slot}; });
  map.slot_at = std::span<const uint32_t>(sorted, n);
  return map;
}

// Every node's fields set aside, by walk position (in its own link space and the spare array),
// and which nodes are overlap members. The first `from` nodes' membership is known already
// (their links may be gone).
void set_fields_aside(const Slot_map& map, std::span<Spare_part> spare, std::vector<bool>& member,
                      std::size_t from) {
  const std::size_t n = map.walk.count;
  for (std::size_t w = 0; w < n; ++w) {
    if (w + nodes_ahead < n) prefetch_node(map.at_walk(w + nodes_ahead));
    Reflection_list* x = map.at_walk(w);
    if (w >= from) member[w] = x->group_head != nullptr;
    spare[w] = Spare_part{x->min_l, x->intensity, x->sigma, x->component};
    const Link_space_part part{x->h, x->k, x->l, x->min_h, x->min_k};
    std::memcpy(link_space(x), &part, sizeof part);
  }
}

// The fields gathered in the new order, main node by main node with its members: the reads are
// scattered but independent, so they are asked for ahead, in two steps since the node's
// address may rest on a look-up of its slot. A node's link space may straddle two cache lines:
// both are asked for. Only fields are written, so the link space of a node still to be read
// stays whole. Gives which positions of the new walk hold members.
std::vector<bool> gather_in_new_order(const Slot_map& map, std::span<const uint32_t> order,
                                      std::span<const Spare_part> spare,
                                      const std::vector<bool>& member) {
  constexpr std::size_t mains_ahead = 8;
  const std::size_t n = map.walk.count;
  const std::size_t mains = order.size();
  std::vector<bool> member_at(n);
  std::size_t p = 0;
  for (std::size_t j = 0; j < mains; ++j) {
    if (j + 2 * mains_ahead < mains) {
      const uint32_t w = order[j + 2 * mains_ahead];
      if (!map.walk.consecutive) __builtin_prefetch(&map.walk.listed[w]);
      __builtin_prefetch(&spare[w]);
    }
    if (j + mains_ahead < mains) {
      const char* ahead = static_cast<const char*>(link_space(map.at_walk(order[j + mains_ahead])));
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + sizeof(Link_space_part) - 1);
    }
    std::size_t w = order[j];
    do {
      if (p + nodes_ahead < n) __builtin_prefetch(map.at_position(p + nodes_ahead));
      Link_space_part part;
      std::memcpy(&part, link_space(map.at_walk(w)), sizeof part);
      Reflection_list* x = map.at_position(p);
      x->h = part.h;
      x->k = part.k;
      x->l = part.l;
      x->min_h = part.min_h;
      x->min_k = part.min_k;
      x->min_l = spare[w].min_l;
      x->intensity = spare[w].intensity;
      x->sigma = spare[w].sigma;
      x->component = spare[w].component;
      member_at[p] = member[w];
      ++w;
      ++p;
    } while (w < n && member[w]);
  }
  return member_at;
}

// The same two passes with every field packed into the node's own link space. Packing stops
// at the first node whose fields do not fit: gives how many nodes were packed, each node's
// data fields being as they were.
std::size_t pack_fields(const Slot_map& map, const Field_packing& packing,
                        std::vector<bool>& member) {
  const std::size_t n = map.walk.count;
  for (std::size_t w = 0; w < n; ++w) {
    if (w + nodes_ahead < n) prefetch_node(map.at_walk(w + nodes_ahead));
    Reflection_list* x = map.at_walk(w);
    member[w] = x->group_head != nullptr;
    if (!packing.pack(*x, link_space(x))) return w;
  }
  return n;
}

std::vector<bool> unpack_in_new_order(const Slot_map& map, std::span<const uint32_t> order,
                                      const Field_packing& packing,
                                      const std::vector<bool>& member) {
  constexpr std::size_t mains_ahead = 8;
  const std::size_t n = map.walk.count;
  const std::size_t mains = order.size();
  std::vector<bool> member_at(n);
  std::size_t p = 0;
  for (std::size_t j = 0; j < mains; ++j) {
    if (!map.walk.consecutive && j + 2 * mains_ahead < mains) {
      __builtin_prefetch(&map.walk.listed[order[j + 2 * mains_ahead]]);
    }
    if (j + mains_ahead < mains) {
      const char* ahead = static_cast<const char*>(link_space(map.at_walk(order[j + mains_ahead])));
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + (node_bytes - offsetof(Reflection_list, next)) - 1);
    }
    std::size_t w = order[j];
    do {
      if (p + nodes_ahead < n) __builtin_prefetch(map.at_position(p + nodes_ahead));
      packing.unpack(link_space(map.at_walk(w)), *map.at_position(p));
      member_at[p] = member[w];
      ++w;
      ++p;
    } while (w < n && member[w]);
  }
  return member_at;
}

// All five links written from the layout: a node that is no member is the next main node.
// Gives the new head.
Reflection_list* link_from_layout(const Slot_map& map, const std::vector<bool>& member_at) {
  const std::size_t n = member_at.size();
  Reflection_list* new_head = nullptr;
  Reflection_list* last_main = nullptr;
  Reflection_list* last = nullptr;
  for (std::size_t p = 0; p < n; ++p) {
    if (p + nodes_ahead < n) prefetch_node(map.at_position(p + nodes_ahead));
    Reflection_list* node = map.at_position(p);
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

}  // namespace

// The list's nodes keep the set of slots they occupy, but their contents are permuted within it
// so that the k-th node of the new walk lands in the k-th of those slots in slot order: each
// node's fields are first set aside (packed into its own link space when the spreads of the
// fields allow, as they do for any data read from a file with indices below 2^12 or so; else
// in its link space and a spare array), then gathered in the new order, and all five links are
// written anew (each main node followed by its members).
// When the walk as it stands already runs up through the slots, as it does after reading and
// after every sort, the slots need no sorting and every pass but the gather reads memory in
// sequence; when those slots are also consecutive, as they are until nodes are freed, a node's
// slot follows from its walk position without a look-up. When, besides, the order is the
// order as it stands (a sort of a list without equal keys that was sorted already), the list
// is left as it is.
Reflection_list* reorder_main_chain(const Walk_slots& slots, std::span<const uint32_t> order,
                                    Work_area& area) {
  if (order.empty()) return nullptr;
  if (ascending(order) && (slots.consecutive || ascending(slots.listed))) {
    return node_in_slot(slots.at(0));
  }
  const Slot_map map = map_slots(slots, area);
  std::vector<bool> member(slots.count);
  const Field_packing packing(*map.at_walk(0));
  const std::size_t packed = pack_fields(map, packing, member);
  if (packed == slots.count) {
    return link_from_layout(map, unpack_in_new_order(map, order, packing, member));
  }
  const std::span<Spare_part> spare = area.take<Spare_part>(slots.count);
  set_fields_aside(map, spare, member, packed);
  const std::vector<bool> member_at = gather_in_new_order(map, order, spare, member);
  return link_from_layout(map, member_at);
}
