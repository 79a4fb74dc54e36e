// Sorting the main chain. When the ranges of the four key fields fit one 64-bit key, the main
// nodes are radix-sorted in an array in the reverse of their chain order: a stable sort of the
// reversed chain gives exactly the order of the bottom-up merge sort (ties reversed). Wider
// keys fall back on the merge sort itself, in which runs of equal level on a small stack are
// merged pairwise, older run first.
#include "list/sort.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>

#include "list/radix_sort.h"

namespace {

// True when a's key is strictly smaller than b's.
inline bool key_less(const Reflection_list* a, const Reflection_list* b) {
  if (a->component != b->component) return a->component < b->component;
  if (a->min_h != b->min_h) return a->min_h < b->min_h;
  if (a->min_k != b->min_k) return a->min_k < b->min_k;
  return a->min_l < b->min_l;
}

struct Pending_run {
  Reflection_list* first;
  int32_t level;
};

// The smallest value of one key field over the chain and the bits its spread needs.
struct Field_range {
  int32_t low = INT32_MAX;
  int32_t high = INT32_MIN;
  void add(int32_t value) {
    if (value < low) low = value;
    if (value > high) high = value;
  }
  // Distance from the smallest value, exact in 32 unsigned bits.
  uint32_t offset(int32_t value) const {
    return static_cast<uint32_t>(value) - static_cast<uint32_t>(low);
  }
  int bits() const { return std::bit_width(offset(high)); }
};

// A main node's key and its walk position; keys of at most 32 bits make 8-byte records.
template <typename Key>
struct Keyed_main {
  Key key;
  uint32_t walk_position;
};

// Where each key field sits in the packed key.
struct Key_packing {
  Field_range component, h, k, l;
  int l_shift = 0, k_shift = 0, h_shift = 0, component_shift = 0, key_bits = 0;

  void place_fields() {
    k_shift = l_shift + l.bits();
    h_shift = k_shift + k.bits();
    component_shift = h_shift + h.bits();
    key_bits = component_shift + component.bits();
  }
  uint64_t key_of(const Reflection_list& x) const {
    const auto at = [](uint64_t offset, int shift) { return shift < 64 ? offset << shift : 0; };
    return at(component.offset(x.component), component_shift) | at(h.offset(x.min_h), h_shift) |
           at(k.offset(x.min_k), k_shift) | l.offset(x.min_l);
  }
};

// The nodes of a list in the order of the standard walk, in a borrowed work area: the slots
// of the nodes, and the walk position of each main node.
struct Walk_layout {
  Walk_slots slots;
  std::span<uint32_t> main_positions;
};

// The layout of the list that starts at head, taken from the area with room for `nodes` nodes;
// see_main(main node) is called for each main node on the way. The slots are listed only from
// the first node that breaks the run of consecutive slots on (the run before it written then):
// the array lies at the far end of the area, and a list in consecutive slots, as a list read
// or sorted is, leaves its pages untouched.
template <typename See_main>
Walk_layout walk_layout(Reflection_list* head, std::size_t nodes, Work_area& area,
                        See_main see_main) {
  const std::span<uint32_t> listed = area.take_last<uint32_t>(nodes);
  Walk_layout layout{Walk_slots{}, area.take<uint32_t>(nodes)};
  const uint32_t first = slot_of(head);
  bool consecutive = true;
  std::size_t node_count = 0;
  std::size_t main_count = 0;
  for (Reflection_list* main = head; main != nullptr; main = main->next) {
    prefetch_further_on(main);
    see_main(*main);
    layout.main_positions[main_count++] = static_cast<uint32_t>(node_count);
    for (Reflection_list* x = main; x != nullptr; x = x->next_overlap) {
      const uint32_t slot = slot_of(x);
      if (consecutive && slot != first + static_cast<uint32_t>(node_count)) {
        consecutive = false;
        for (std::size_t w = 0; w < node_count; ++w) listed[w] = first + static_cast<uint32_t>(w);
      }
      if (!consecutive) listed[node_count] = slot;
      ++node_count;
    }
  }
  layout.slots.count = node_count;
  layout.slots.first = first;
  layout.slots.consecutive = consecutive;
  if (!consecutive) layout.slots.listed = listed.first(node_count);
  layout.main_positions = layout.main_positions.first(main_count);
  return layout;
}

// The order of the main nodes by their packed keys, as their walk positions, written at the
// start of the area from `start` on, where the walk positions of the layout lie (spent then);
// gives it. The nodes enter the stable radix sort in the reverse of their chain order, so ties
// come out reversed. The radix sort's second buffer lies over the walk positions, which are
// read before its first pass; the keyed records lie after it. Everything after the order is
// given back to the area.
template <typename Key>
std::span<const uint32_t> order_by_key(const Walk_layout& layout, const Key_packing& packing,
                                       std::size_t start, Work_area& area) {
  const std::span<const uint32_t> mains = layout.main_positions;
  const std::size_t n = mains.size();
  area.give_back_to(start);
  const std::span<Keyed_main<Key>> scratch = area.take<Keyed_main<Key>>(n);
  const std::span<Keyed_main<Key>> keyed = area.take<Keyed_main<Key>>(n);
  if (static_cast<const void*>(scratch.data()) != static_cast<const void*>(mains.data()) ||
      keyed.data() < scratch.data() + n) {
    std::abort();  // the arrays are not where the reading order below needs them
  }
  constexpr std::size_t ahead = 16;
  for (std::size_t i = 0; i < n; ++i) {
    if (i + ahead < n) __builtin_prefetch(node_in_slot(layout.slots.at(mains[i + ahead])));
    const Reflection_list& x = *node_in_slot(layout.slots.at(mains[i]));
    keyed[n - 1 - i] = Keyed_main<Key>{static_cast<Key>(packing.key_of(x)), mains[i]};
  }
  const Keyed_main<Key>* sorted =
      radix_sort(keyed.data(), scratch.data(), n, packing.key_bits,
                 [](const Keyed_main<Key>& item) { return uint64_t{item.key}; });
  // The walk positions in sorted order, from the start of the scratch buffer on: when the
  // records lie there too, each position is written at or before the record it comes from,
  // which was read already. Bytes are copied, so that the compiler sees the overlap.
  std::byte* out = reinterpret_cast<std::byte*>(scratch.data());
  const std::byte* in = reinterpret_cast<const std::byte*>(sorted);
  for (std::size_t j = 0; j < n; ++j) {
    uint32_t position;
    std::memcpy(&position,
                in + j * sizeof(Keyed_main<Key>) + offsetof(Keyed_main<Key>, walk_position),
                sizeof position);
    std::memcpy(out + j * sizeof position, &position, sizeof position);
  }
  area.give_back_to(start);
  const std::span<uint32_t> order = area.take<uint32_t>(n);
  return order;
}

// The room a sort takes from the work area for a list of at most `nodes` nodes: the walk
// positions (later the order), over them and after them either the keyed records with the
// radix sort's second buffer or what the reordering takes, and at the far end the slots when
// they must be listed.
std::size_t sort_work_bytes(std::size_t nodes) {
  const std::size_t positions = nodes * sizeof(uint32_t) + 8;
  const std::size_t keyed = 2 * nodes * sizeof(Keyed_main<uint64_t>) + 16;
  const std::size_t slots = nodes * sizeof(uint32_t) + 8;
  return std::max(keyed, positions + reorder_work_bytes(nodes)) + slots;
}

}  // namespace

Reflection_list* intersect_sorted(Reflection_list* older, Reflection_list* newer) {
  Reflection_list result_start;
  Reflection_list* tail = &result_start;
  while (older != nullptr && newer != nullptr) {
    // The older run's node wins only with a strictly smaller key.
    if (key_less(older, newer)) {
      tail->next = older;
      older = older->next;
    } else {
      tail->next = newer;
      newer = newer->next;
    }
    tail = tail->next;
  }
  tail->next = older != nullptr ? older : newer;
  return result_start.next;
}

void merge_sort_reflections(Reflection_list*& head) {
  if (head == nullptr) return;
  Pending_run stack[64];
  int depth = 0;
  Reflection_list* node = head;
  while (node != nullptr) {
    Reflection_list* following = node->next;
    node->next = nullptr;
    stack[depth++] = Pending_run{node, 1};
    while (depth >= 2 && stack[depth - 1].level == stack[depth - 2].level) {
      stack[depth - 2].first = intersect_sorted(stack[depth - 2].first, stack[depth - 1].first);
      ++stack[depth - 2].level;
      --depth;
    }
    node = following;
  }
  while (depth > 1) {
    stack[depth - 2].first = intersect_sorted(stack[depth - 2].first, stack[depth - 1].first);
    ++stack[depth - 2].level;
    --depth;
  }
  head = stack[0].first;
  head->prev = nullptr;
  for (Reflection_list* x = head; x->next != nullptr; x = x->next) x->next->prev = x;
}

void sort_reflections(Reflection_list*& head) {
  if (head == nullptr) return;
  const std::size_t nodes = live_node_count();
  {
    Work_area area(sort_work_bytes(nodes));
    const std::size_t start = area.mark();
    // The walk that finds the ranges of the key fields also gives the layout.
    Key_packing packing;
    // The first sort after a read takes fresh pages for its keyed records (two of 8 bytes a
    // main node, as a rule): they are filled on a second thread as far as the walk has counted
    // main nodes, so that the writes find them ready (not worth a thread for a small list). A
    // later sort finds them there already.
    constexpr std::size_t keyed_bytes = 2 * sizeof(Keyed_main<uint32_t>);
    std::optional<Page_filler> filler;
    if (area.pages() != nullptr && keyed_bytes * nodes >= 4 * page_step_bytes) {
      filler.emplace(area.pages(), keyed_bytes * nodes, 0);
    }
    std::size_t mains = 0;
    const Walk_layout layout = walk_layout(head, nodes, area, [&](const Reflection_list& main) {
      packing.component.add(main.component);
      packing.h.add(main.min_h);
      packing.k.add(main.min_k);
      packing.l.add(main.min_l);
      if (++mains % 4096 == 0 && filler) filler->reached(keyed_bytes * mains);
    });
    if (filler) filler->reached(keyed_bytes * mains);
    packing.place_fields();
    if (packing.key_bits <= 64) {
      const std::span<const uint32_t> order =
          packing.key_bits <= 32 ? order_by_key<uint32_t>(layout, packing, start, area)
                                 : order_by_key<uint64_t>(layout, packing, start, area);
      head = reorder_main_chain(layout.slots, order, area);
      return;
    }
  }
  // Keys wider than 64 bits: the merge sort relinks the main chain, which then is the order.
  merge_sort_reflections(head);
  Work_area area(sort_work_bytes(nodes));
  const Walk_layout layout = walk_layout(head, nodes, area, [](const Reflection_list&) {});
  head = reorder_main_chain(layout.slots, layout.main_positions, area);
}
