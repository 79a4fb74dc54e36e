// Ordering the main chain by twin component and canonical triple, so that the symmetry
// equivalents of one component stand next to each other.
#pragma once

#include "list/reflection_list.h"

// Merges two sorted runs (linked by next, ending in null); on equal keys the newer run's
// node comes first. Both runs must be non-empty.
Reflection_list* intersect_sorted(Reflection_list* older, Reflection_list* newer);

// Bottom-up merge sort of the main chain in place by relinking, with the order below. Only
// next and prev change; nodes stay where they are.
void merge_sort_reflections(Reflection_list*& head);

// Sorts the main chain by (component, min_h, min_k, min_l), ascending. Equal keys come out in
// the reverse of their previous order: exactly the order of the bottom-up merge sort, which is
// that of a stable sort of the reversed chain. Overlap chains move with their main nodes. An
// empty list stays empty. The nodes are then laid out in walk order (reorder_main_chain), so
// node addresses change.
void sort_reflections(Reflection_list*& head);
