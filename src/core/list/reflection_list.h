// The in-memory data set: one node per HKLF 5 data line, a main chain of one node per
// diffraction spot, and for every overlap group a chain of its negative-component lines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "list/node_pool.h"

struct Reflection_list;

// A link to a node of the pool, held as the node's slot number in the pool (0 for no node):
// half the size of a pointer, so that a node takes 56 bytes rather than 80. It is read and
// assigned as a pointer to the node.
class Node_link {
 public:
  Node_link() = default;
  Node_link(std::nullptr_t) {}
  Node_link(Reflection_list* node) : slot_(slot_of(node)) {}
  operator Reflection_list*() const { return node_in_slot(slot_); }
  Reflection_list* operator->() const { return node_in_slot(slot_); }

 private:
  uint32_t slot_ = 0;
};

struct Reflection_list {
  int32_t h = 0;
  int32_t k = 0;
  int32_t l = 0;
  int32_t min_h = 0;
  int32_t min_k = 0;
  int32_t min_l = 0;
  float intensity = 0.0f;
  float sigma = 0.0f;
  int32_t component = 0;
  Node_link next;
  Node_link prev;
  Node_link next_overlap;
  Node_link prev_overlap;
  Node_link group_head;
};

static_assert(sizeof(Reflection_list) == 56);

// Standard walk: a main node, then the members of its overlap chain, then the next main node.
inline Reflection_list* walk_next(const Reflection_list* node) {
  if (node->next_overlap != nullptr) return node->next_overlap;
  if (node->group_head != nullptr) return node->group_head->next;
  return node->next;
}

// After a sort the nodes lie in memory in the order of the standard walk. A long walk asks
// early for the memory a few nodes further on, so that it does not wait for each node in turn;
// the guess costs nothing when it is wrong (a prefetch never faults).
inline void prefetch_further_on(const Reflection_list* node) {
  constexpr std::uintptr_t distance = 24 * sizeof(Reflection_list);
  __builtin_prefetch(
      reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(node) + distance));
}

// A node that neither heads nor belongs to an overlap group.
inline bool is_non_overlapping(const Reflection_list* node) {
  return node->next_overlap == nullptr && node->group_head == nullptr;
}

// The label a component number names: its absolute value, formed without signed overflow
// (exact for every 32-bit number).
inline uint32_t component_label(int32_t component) {
  const uint32_t bits = static_cast<uint32_t>(component);
  return component < 0 ? 0u - bits : bits;
}

// Frees every node reachable from head (main nodes and their overlap members).
void free_list(Reflection_list* head);

// Two overlap chains of the same length whose members carry the same component numbers
// in chain order (the test for identical overlap groups in the statistics and merging).
bool same_overlap_chain(const Reflection_list* a, const Reflection_list* b);
