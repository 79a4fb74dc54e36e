// Where the nodes of every list live: a pool of 2 MiB blocks that hands out and takes back
// single nodes, and the reordering of a list that also lays its nodes out in walk order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Reflection_list;

// A new node has every field zero and every link null.
Reflection_list* new_node();
void free_node(Reflection_list* node);

// The number of nodes made and not yet freed, of all lists: room to reserve for arrays over a
// list.
std::size_t live_node_count();

// True in builds with AddressSanitizer. There free slots of the pool are poisoned, so that a
// use after free of a node is reported, and the pool checks at exit that every node was freed
// (the leak check cannot see single nodes inside a block): a program frees its lists before
// it ends. Elsewhere the blocks are left to the end of the process.
bool pool_checks_leaks();

// The nodes of a list in the order of the standard walk, and the walk position of each main
// node, with the number of nodes as a last entry (so main node i and its members are
// nodes[main_start[i]] up to, not including, nodes[main_start[i + 1]]).
struct Walk_layout {
  std::vector<Reflection_list*> nodes;
  std::vector<uint32_t> main_start;
};

// The layout of the list that starts at head.
Walk_layout walk_layout(Reflection_list* head);

// Puts the main nodes in a new order, each with its overlap chain: order[j] is the index (in
// the layout) of the main node that is to come j-th. Gives the new first node (null for an
// empty list). The nodes also change places within the pool, so that the order of the slots is
// the order of the standard walk and later walks read memory in sequence: node addresses
// change, and only the returned head is valid. The layout is used up.
Reflection_list* reorder_main_chain(Walk_layout& layout, const std::vector<uint32_t>& order);
