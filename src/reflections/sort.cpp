// The bottom-up merge sort of the main chain: runs of equal level on a small stack are
// merged pairwise, older run first, so the result for a given input order is fixed.
#include "reflections/sort.h"

#include <cstdint>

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

void sort_reflections(Reflection_list*& head) {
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
