// Sorting the main chain. When the ranges of the four key fields fit one 64-bit key, the main
// nodes are radix-sorted in an array in the reverse of their chain order: a stable sort of the
// reversed chain gives exactly the order of the bottom-up merge sort (ties reversed). Wider
// keys fall back on the merge sort itself, in which runs of equal level on a small stack are
// merged pairwise, older run first.
#include "reflections/sort.h"

#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "reflections/radix_sort.h"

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

struct Keyed_node {
  uint64_t key;
  Reflection_list* node;
};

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
  std::size_t n = 0;
  Field_range component, h, k, l;
  for (const Reflection_list* x = head; x != nullptr; x = x->next) {
    ++n;
    component.add(x->component);
    h.add(x->min_h);
    k.add(x->min_k);
    l.add(x->min_l);
  }
  const int l_shift = 0;
  const int k_shift = l_shift + l.bits();
  const int h_shift = k_shift + k.bits();
  const int component_shift = h_shift + h.bits();
  const int key_bits = component_shift + component.bits();

  std::vector<Reflection_list*> mains;
  if (key_bits <= 64) {
    // The packed key orders as the four fields do, one after the other.
    auto keyed = std::make_unique_for_overwrite<Keyed_node[]>(n);
    std::size_t i = n;
    for (Reflection_list* x = head; x != nullptr; x = x->next) {
      const auto at = [](uint32_t offset, int shift) {
        return shift < 64 ? uint64_t{offset} << shift : 0;
      };
      keyed[--i] = Keyed_node{at(component.offset(x->component), component_shift) |
                                  at(h.offset(x->min_h), h_shift) |
                                  at(k.offset(x->min_k), k_shift) | l.offset(x->min_l),
                              x};
    }
    const Keyed_node* sorted = nullptr;
    auto scratch = std::make_unique_for_overwrite<Keyed_node[]>(n);
    sorted = radix_sort(keyed.get(), scratch.get(), n, key_bits,
                        [](const Keyed_node& item) { return item.key; });
    mains.resize(n);
    for (std::size_t j = 0; j < n; ++j) mains[j] = sorted[j].node;
  } else {
    merge_sort_reflections(head);
    mains.reserve(n);
    for (Reflection_list* x = head; x != nullptr; x = x->next) mains.push_back(x);
  }
  head = link_main_chain(mains);
}
