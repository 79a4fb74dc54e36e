// The node pool: fresh nodes are zero, freed nodes are handed out again, and in builds with
// AddressSanitizer every slot not in use is poisoned, so a use after free of a node is caught.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "list/reflection_list.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POOL_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define POOL_TEST_ASAN 1
#endif
#ifdef POOL_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

TEST(NodePool, FreedNodesComeBackZeroedAndTheCountFollows) {
  const std::size_t live_before = live_node_count();
  std::vector<Reflection_list*> nodes;
  for (int i = 0; i < 1000; ++i) {
    Reflection_list* node = new_node();
    EXPECT_EQ(node->h, 0);
    EXPECT_EQ(node->next, nullptr);
    node->h = i + 1;
    node->next = node;  // garbage that a new node must not keep
    nodes.push_back(node);
  }
  EXPECT_EQ(live_node_count(), live_before + 1000);
  std::vector<Reflection_list*> freed(nodes.begin(), nodes.begin() + 500);
  for (Reflection_list* node : freed) free_node(node);
  EXPECT_EQ(live_node_count(), live_before + 500);
  std::vector<Reflection_list*> again;
  for (int i = 0; i < 500; ++i) {
    Reflection_list* node = new_node();
    EXPECT_EQ(node->h, 0);
    EXPECT_EQ(node->next, nullptr);
    again.push_back(node);
  }
  // The freed slots are used before any new one.
  std::sort(freed.begin(), freed.end());
  std::sort(again.begin(), again.end());
  EXPECT_EQ(again, freed);
  for (Reflection_list* node : again) free_node(node);
  for (std::size_t i = 500; i < nodes.size(); ++i) free_node(nodes[i]);
  EXPECT_EQ(live_node_count(), live_before);
}

TEST(NodePool, SlotsNotInUseArePoisoned) {
#ifndef POOL_TEST_ASAN
  GTEST_SKIP() << "only builds with AddressSanitizer poison pool memory";
#else
  EXPECT_TRUE(pool_checks_leaks());
  Reflection_list* kept = new_node();
  Reflection_list* freed = new_node();
  EXPECT_FALSE(__asan_region_is_poisoned(kept, sizeof *kept));
  free_node(freed);
  // Every byte of the freed node, the free-list link included.
  for (std::size_t b = 0; b < sizeof *freed; b += 8) {
    EXPECT_TRUE(__asan_address_is_poisoned(reinterpret_cast<char*>(freed) + b)) << b;
  }
  // The slot freed last is handed out first, and is then open to use again.
  Reflection_list* reused = new_node();
  EXPECT_EQ(reused, freed);
  EXPECT_FALSE(__asan_region_is_poisoned(reused, sizeof *reused));
  free_node(kept);
  free_node(reused);
#endif
}

}  // namespace
