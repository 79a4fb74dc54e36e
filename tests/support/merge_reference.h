// The merge written the plain way, for tests that hold the shipped one-walk merge to it: the
// counts from a walk over the list, and the two passes one after the other.
#pragma once

#include <cstdint>

#include "list/reflection_list.h"
#include "stats/merge.h"

// One walk over the list: main nodes without an overlap chain, and groups counted at their
// last member.
Merge_counts count_for_merge(const Reflection_list* head, int32_t reflection_count);

// Pass 1 over the whole list (equivalent non-overlapping reflections of one component into the
// first of their run), then pass 2 (identical overlap groups into the first group).
void merge_in_two_walks(Reflection_list* head, int32_t& reflection_count);
