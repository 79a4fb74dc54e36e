// Node allocation and the shared globals of the data set.
#include "reflections/reflection_list.h"
#include "reflections/shared_data.h"

#include <cstdlib>
#include <new>
#include <vector>

float max_intensity = 0.0f;
int32_t hmin = 0;
int32_t hmax = 0;
int32_t kmin = 0;
int32_t kmax = 0;
int32_t lmin = 0;
int32_t lmax = 0;

#ifdef DRAVELKORN_PLAIN_ALLOC

Reflection_list* new_node() { return new Reflection_list{}; }
void free_node(Reflection_list* node) { delete node; }

#else

namespace {

// Nodes are carved from large blocks; freed nodes go on a free list and are handed out
// again first. Blocks live until the process ends, as the list itself does.
class Node_pool {
 public:
  Reflection_list* take() {
    if (free_ != nullptr) {
      Reflection_list* node = free_;
      free_ = node->next;
      return node;
    }
    if (used_ == block_size_) {
      blocks_.push_back(static_cast<Reflection_list*>(
          ::operator new(sizeof(Reflection_list) * block_size_)));
      used_ = 0;
    }
    return blocks_.back() + used_++;
  }
  void give_back(Reflection_list* node) {
    node->next = free_;
    free_ = node;
  }

 private:
  static constexpr std::size_t block_size_ = 16384;
  std::vector<Reflection_list*> blocks_;
  std::size_t used_ = block_size_;
  Reflection_list* free_ = nullptr;
};

Node_pool& pool() {
  static Node_pool the_pool;
  return the_pool;
}

}  // namespace

Reflection_list* new_node() { return new (pool().take()) Reflection_list{}; }
void free_node(Reflection_list* node) { pool().give_back(node); }

#endif

void free_list(Reflection_list* head) {
  Reflection_list* main = head;
  while (main != nullptr) {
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

bool same_overlap_chain(const Reflection_list* a, const Reflection_list* b) {
  const Reflection_list* x = a->next_overlap;
  const Reflection_list* y = b->next_overlap;
  while (x != nullptr && y != nullptr) {
    if (x->component != y->component) return false;
    x = x->next_overlap;
    y = y->next_overlap;
  }
  return x == nullptr && y == nullptr;
}
