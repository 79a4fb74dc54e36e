// Walks over whole lists: freeing a list and comparing two overlap chains.
#include "list/reflection_list.h"

void free_list(Reflection_list* head) {
  Reflection_list* main = head;
  while (main != nullptr) {
    // The link is read before the main node is freed, because free_node gives its slot back to the
    // pool.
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

// Neither a nor b may be null, and their own component numbers are not compared.
bool same_overlap_chain(const Reflection_list* a, const Reflection_list* b) {
  const Reflection_list* x = a->next_overlap;
  const Reflection_list* y = b->next_overlap;
  while (x != nullptr && y != nullptr) {
    if (x->component != y->component) return false;
    x = x->next_overlap;
    y = y->next_overlap;
  }
  // Members -2, -3 against -2 alone leave x non-null, so a mere prefix does not match.
  return x == nullptr && y == nullptr;
}
