// Sorting the main chain. When the ranges of the four key fields fit one 64-bit key, the main
// nodes are radix-sorted in an array in the reverse of their chain order: a stable sort of the
// reversed chain gives exactly the order of the bottom-up merge sort (ties reversed). Wider
// keys fall back on the merge sort itself, in which runs of equal level on a small stack are
// merged pairwise, older run first.
#include "list/sort.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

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
  bool fits_16_bits() const { return low >= INT16_MIN && high <= INT16_MAX; }
};

struct Keyed_node {
  uint64_t key;
  uint32_t position;  // along the chain as it stands
};

// A field as a 16-bit unsigned number: the value plus 32768 (only for values that fit).
uint64_t biased_16(int32_t value) {
  return static_cast<uint64_t>(static_cast<uint32_t>(value) + 32768u) & 0xffffu;
}

// The order of the main nodes (indices in the layout) by a key that packs the four fields'
// distances from their smallest values into one unsigned number; false when that needs more
// than 64 bits. Ties come out reversed, because the radix sort is stable and the nodes enter it
// in the reverse of their chain order. The walk that gathers the keys also gives the layout.
bool packed_key_order(Reflection_list* head, Walk_layout& layout, std::vector<uint32_t>& order) {
  // A provisional key of four biased 16-bit fields, and the four ranges.
  std::vector<Keyed_node> keyed;
  const std::size_t room = live_node_count();
  keyed.reserve(room);
  layout.nodes.reserve(room);
  layout.main_start.reserve(room + 1);
  Field_range component, h, k, l;
  for (Reflection_list* main = head; main != nullptr; main = main->next) {
    prefetch_further_on(main);
    component.add(main->component);
    h.add(main->min_h);
    k.add(main->min_k);
    l.add(main->min_l);
    keyed.push_back(Keyed_node{biased_16(main->component) << 48 | biased_16(main->min_h) << 32 |
                                   biased_16(main->min_k) << 16 | biased_16(main->min_l),
                               static_cast<uint32_t>(keyed.size())});
    layout.main_start.push_back(static_cast<uint32_t>(layout.nodes.size()));
    for (Reflection_list* x = main; x != nullptr; x = x->next_overlap) layout.nodes.push_back(x);
  }
  layout.main_start.push_back(static_cast<uint32_t>(layout.nodes.size()));
  const int l_shift = 0;
  const int k_shift = l_shift + l.bits();
  const int h_shift = k_shift + k.bits();
  const int component_shift = h_shift + h.bits();
  const int key_bits = component_shift + component.bits();
  if (key_bits > 64) return false;
  const auto at = [](uint64_t offset, int shift) { return shift < 64 ? offset << shift : 0; };
  if (component.fits_16_bits() && h.fits_16_bits() && k.fits_16_bits() && l.fits_16_bits()) {
    // Each biased field less its biased smallest value is the field's distance.
    const auto distance = [](uint64_t key, int field_shift, const Field_range& range) {
      return ((key >> field_shift) & 0xffffu) - biased_16(range.low);
    };
    for (Keyed_node& item : keyed) {
      item.key = at(distance(item.key, 48, component), component_shift) |
                 at(distance(item.key, 32, h), h_shift) | at(distance(item.key, 16, k), k_shift) |
                 distance(item.key, 0, l);
    }
  } else {
    for (Keyed_node& item : keyed) {
      const Reflection_list* x = layout.nodes[layout.main_start[item.position]];
      item.key = at(component.offset(x->component), component_shift) |
                 at(h.offset(x->min_h), h_shift) | at(k.offset(x->min_k), k_shift) |
                 l.offset(x->min_l);
    }
  }
  std::reverse(keyed.begin(), keyed.end());
  const std::size_t n = keyed.size();
  auto scratch = std::make_unique_for_overwrite<Keyed_node[]>(n);
  const Keyed_node* sorted = radix_sort(keyed.data(), scratch.get(), n, key_bits,
                                        [](const Keyed_node& item) { return item.key; });
  order.resize(n);
  for (std::size_t j = 0; j < n; ++j) order[j] = sorted[j].position;
  return true;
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
  Walk_layout layout;
  std::vector<uint32_t> order;
  if (!packed_key_order(head, layout, order)) {
    merge_sort_reflections(head);
    layout = walk_layout(head);
    order.resize(layout.main_start.size() - 1);
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
  }
  head = reorder_main_chain(layout, order);
}
