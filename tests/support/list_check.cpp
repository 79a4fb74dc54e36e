// The list invariant checker used by the tests after every command.
#include "list_check.h"

#include <unordered_set>

namespace {

// The component is printed with its sign, as the sign rule depends on it: (1,-2,3 component -2).
std::string describe(const Reflection_list* node) {
  std::string text = "(";
  text += std::to_string(node->h);
  text += ',';
  text += std::to_string(node->k);
  text += ',';
  text += std::to_string(node->l);
  text += " component ";
  text += std::to_string(node->component);
  text += ')';
  return text;
}

}  // namespace

// Follows the links itself instead of using walk_next, and returns at the first fault.
std::string check_list(const Reflection_list* head, int32_t reflection_count, bool check_signs) {
  if (head == nullptr) return "the list is empty";
  if (head->prev != nullptr) return "head has a previous node";
  // One set serves both chains, so it also finds a member shared by two groups or standing on the
  // main chain. Inserting before following a link makes a chain that loops back end with a message
  // instead of running forever.
  std::unordered_set<const Reflection_list*> seen;
  int64_t count = 0;
  const Reflection_list* previous = nullptr;
  for (const Reflection_list* main = head; main != nullptr; main = main->next) {
    if (!seen.insert(main).second) return "main node reached twice " + describe(main);
    ++count;
    if (main->prev != previous) return "prev does not mirror next at " + describe(main);
    if (main->group_head != nullptr) return "main node with a group head " + describe(main);
    if (main->prev_overlap != nullptr) return "main node with prev_overlap " + describe(main);
    if (check_signs && main->component < 0) {
      return "main node with negative component " + describe(main);
    }
    const Reflection_list* before = nullptr;
    for (const Reflection_list* m = main->next_overlap; m != nullptr; m = m->next_overlap) {
      if (!seen.insert(m).second) return "member reached twice " + describe(m);
      ++count;
      if (m->group_head != main) return "member with wrong group head " + describe(m);
      // The first member has a null prev_overlap, not a pointer to the main node. With members A
      // and B below M, B points back to A, and both name M as group head.
      if (m->prev_overlap != before) return "member with wrong prev_overlap " + describe(m);
      if (m->next != nullptr || m->prev != nullptr) {
        return "member on the main chain " + describe(m);
      }
      if (check_signs && m->component >= 0) {
        return "member with non-negative component " + describe(m);
      }
      before = m;
    }
    previous = main;
  }
  // Compared last, when the links are known to hold, so a difference here means the count itself
  // is off.
  if (count != reflection_count) {
    return "reflection_count " + std::to_string(reflection_count) + " but " +
           std::to_string(count) + " nodes";
  }
  return {};
}

std::string check_sorted(const Reflection_list* head) {
  for (const Reflection_list* x = head; x != nullptr && x->next != nullptr; x = x->next) {
    const Reflection_list* y = x->next;
    // The first key that differs decides, and equal keys pass. Within one component, (0,0,2)
    // before (0,1,-5) is in order because min_k settles it and min_l is not looked at.
    const bool in_order = x->component != y->component ? x->component < y->component
                          : x->min_h != y->min_h       ? x->min_h < y->min_h
                          : x->min_k != y->min_k       ? x->min_k < y->min_k
                                                       : x->min_l <= y->min_l;
    // The message shows h, k and l, while the order was judged by min_h, min_k and min_l.
    if (!in_order) return "main chain out of order at " + describe(x) + " then " + describe(y);
  }
  return {};
}

// Trusts walk_next to reach each node and to end, so it suits lists whose links check_list has
// passed.
int32_t count_nodes(const Reflection_list* head) {
  int32_t count = 0;
  for (const Reflection_list* x = head; x != nullptr; x = walk_next(x)) ++count;
  return count;
}
