// Linking a new line into an overlap group, as the twin additions (A and the overlap twin) do.
#pragma once

#include "list/reflection_list.h"

// The new line opens the chain of the main node `main`, which closes the group; a group keeps
// the raw indices of its closing line.
inline void open_group(Reflection_list* main, Reflection_list* line) {
  line->group_head = main;
  line->next_overlap = main->next_overlap;
  if (main->next_overlap != nullptr) main->next_overlap->prev_overlap = line;
  main->next_overlap = line;
  main->min_h = main->h;
  main->min_k = main->k;
  main->min_l = main->l;
}

// The new line follows `member` in its group's chain.
inline void follow_member(Reflection_list* member, Reflection_list* line) {
  line->group_head = member->group_head;
  line->prev_overlap = member;
  line->next_overlap = member->next_overlap;
  if (member->next_overlap != nullptr) member->next_overlap->prev_overlap = line;
  member->next_overlap = line;
}
