// The canonical triple: the smallest equivalent for non-overlapping reflections, the own
// indices for lines of overlap groups and for indices outside the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>
#include <tuple>
#include <vector>

#include "symmetry/canonical.h"
#include "symmetry/point_group_table.h"

namespace {

std::string describe(Miller_indices t) {
  std::ostringstream text;
  text << "(" << t.h << "," << t.k << "," << t.l << ")";
  return text.str();
}

Reflection_list node_at(Miller_indices hkl) {
  Reflection_list node;
  node.h = hkl.h;
  node.k = hkl.k;
  node.l = hkl.l;
  return node;
}

// A node of the pool, since links reach only pool nodes; freed at the end of its scope.
class Pool_node {
 public:
  explicit Pool_node(Miller_indices hkl = {0, 0, 0}) : node_(new_node()) {
    node_->h = hkl.h;
    node_->k = hkl.k;
    node_->l = hkl.l;
  }
  Pool_node(const Pool_node&) = delete;
  Pool_node& operator=(const Pool_node&) = delete;
  ~Pool_node() { free_node(node_); }
  Reflection_list& operator*() const { return *node_; }
  Reflection_list* operator->() const { return node_; }
  Reflection_list* get() const { return node_; }

 private:
  Reflection_list* node_;
};

Miller_indices canonical(Reflection_list& node, int32_t point_group) {
  find_min_reflection(node, point_group);
  return {node.min_h, node.min_k, node.min_l};
}

Miller_indices canonical(Miller_indices hkl, int32_t point_group) {
  Reflection_list node = node_at(hkl);
  return canonical(node, point_group);
}

// The reference: every operation applied in turn, the smallest image kept.
Miller_indices smallest_image(Miller_indices hkl, int32_t point_group) {
  Miller_indices smallest = hkl;
  for (const Index_matrix& op : point_group_operations(point_group)) {
    smallest = std::min(smallest, op * hkl);
  }
  return smallest;
}

TEST(Canonical, SmallestEquivalentOfNonOverlappingReflections) {
  struct Case {
    int32_t point_group;
    Miller_indices reflection;
    Miller_indices expected;
  };
  const Case cases[] = {
      {1, {1, 2, 3}, {1, 2, 3}},
      {2, {1, 2, 3}, {-1, -2, -3}},
      {2, {-1, -2, -3}, {-1, -2, -3}},
      {3, {1, 2, 3}, {-1, 2, -3}},
      {3, {-1, -2, -3}, {-1, -2, -3}},
      {5, {1, 2, 3}, {-1, -2, -3}},
      {5, {-1, -2, -3}, {-1, -2, -3}},
      {17, {1, 0, 0}, {-1, 1, 0}},
      {25, {1, 0, 0}, {-1, 0, 0}},
      {19, {3, 0, 1}, {-3, 0, -1}},
      {20, {3, 0, 1}, {-3, 3, -1}},
      {23, {1, 2, 3}, {-3, 1, 3}},
      {23, {-6, 6, 0}, {-6, 0, 0}},
      {32, {1, 2, 3}, {-3, 1, -3}},
      {37, {1, 2, 3}, {-3, -2, -1}},
      {37, {0, 0, 5}, {-5, 0, 0}},
      {0, {1, 2, 3}, {1, 2, 3}},
      {-1, {1, 2, 3}, {1, 2, 3}},
      {38, {1, 2, 3}, {1, 2, 3}},
      {INT32_MIN, {1, 2, 3}, {1, 2, 3}},
      // i = -(h+k) wraps at the 32-bit limits instead of overflowing.
      {17, {INT32_MAX, 1, 0}, {INT32_MIN, INT32_MAX, 0}},
      {25, {INT32_MAX, 1, 0}, {INT32_MIN, -INT32_MAX, 0}},
      {2, {INT32_MIN, 0, 7}, {INT32_MIN, 0, -7}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(canonical(c.reflection, c.point_group), c.expected)
        << "point group " << c.point_group << ", " << describe(c.reflection);
  }
  for (int32_t index = -1; index <= point_group_count + 1; ++index) {
    EXPECT_EQ(canonical({0, 0, 0}, index), (Miller_indices{0, 0, 0})) << "point group " << index;
  }
}

// Every member of a set of equivalents gets the same triple, the smallest of the set.
TEST(Canonical, AllEquivalentsShareTheSmallestMember) {
  const Miller_indices probes[] = {{1, 2, 3}, {-3, 0, 4}, {2, 2, 0}, {0, -5, 0}, {7, -3, -2}};
  for (int32_t index = 1; index <= point_group_count; ++index) {
    for (const Miller_indices& probe : probes) {
      std::set<Miller_indices> set;
      for (const Index_matrix& op : point_group_operations(index)) set.insert(op * probe);
      for (const Miller_indices& member : set) {
        EXPECT_EQ(canonical(member, index), *set.begin())
            << "point group " << index << ", " << describe(member) << " from " << describe(probe);
      }
    }
  }
}

TEST(Canonical, OverlapGroupsKeepTheirOwnIndices) {
  Pool_node group_main({1, 2, 3});
  Pool_node member({1, 2, 3});
  group_main->next_overlap = member.get();
  member->group_head = group_main.get();
  for (int32_t index = -1; index <= point_group_count + 1; ++index) {
    EXPECT_EQ(canonical(*group_main, index), (Miller_indices{1, 2, 3})) << "point group " << index;
    EXPECT_EQ(canonical(*member, index), (Miller_indices{1, 2, 3})) << "point group " << index;
  }
  // A group that has shrunk to its main node is reduced again at the next call.
  group_main->next_overlap = nullptr;
  EXPECT_EQ(canonical(*group_main, 37), (Miller_indices{-3, -2, -1}));
}

TEST(Canonical, OnlyTheCanonicalTripleChanges) {
  Pool_node other;
  Pool_node node({1, 2, 3});
  node->min_h = 9;
  node->intensity = 12.5f;
  node->sigma = 1.5f;
  node->component = 3;
  node->next = other.get();
  node->prev = other.get();
  node->prev_overlap = other.get();
  EXPECT_EQ(canonical(*node, 37), (Miller_indices{-3, -2, -1}));
  EXPECT_EQ(std::tie(node->h, node->k, node->l, node->intensity, node->sigma, node->component),
            std::make_tuple(1, 2, 3, 12.5f, 1.5f, 3));
  const Reflection_list* links[] = {node->next, node->prev, node->next_overlap, node->prev_overlap,
                                    node->group_head};
  const Reflection_list* expected[] = {other.get(), other.get(), nullptr, other.get(), nullptr};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(links[i], expected[i]) << "link " << i;
}

// The packed reduction, the single node and smallest_equivalent (with and without Friedel's
// law) must give what applying every operation gives, for every group and for indices outside
// the table, with small indices, indices at the edge of the packed comparison, and indices
// where the sums wrap.
TEST(Canonical, ReductionOfManyNodesMatchesEveryOperationApplied) {
  std::mt19937 random(37);
  // edge: where i = -(h+k) can leave the keys' range (symmetry/index_key.h); key_edge: the
  // largest index with a key, where h + k leaves it.
  const int32_t edge = 1 << 19;
  const int32_t key_edge = (1 << 20) - 1;
  const int32_t specials[] = {0,           1,         -1,           edge - 1,
                              -(edge - 1), edge,      -edge,        edge + 1,
                              key_edge,    -key_edge, key_edge + 1, -key_edge - 1,
                              INT32_MAX,   INT32_MIN, 1 << 30,      -(1 << 30)};
  std::vector<Miller_indices> triples;
  for (int n = 0; n < 400; ++n) {
    const auto small = [&] { return static_cast<int32_t>(random() % 61) - 30; };
    triples.push_back({small(), small(), small()});
  }
  for (const int32_t a : specials) {
    for (const int32_t b : specials) triples.push_back({a, b, static_cast<int32_t>(random() % 7)});
    triples.push_back({a, a, a});
  }
  for (int32_t point_group = 0; point_group <= point_group_count + 1; ++point_group) {
    const Canonical_reduction reduction(point_group);
    for (const Miller_indices& hkl : triples) {
      const Miller_indices expected = smallest_image(hkl, point_group);
      Reflection_list batch = node_at(hkl);
      reduction.apply(batch);
      EXPECT_EQ((Miller_indices{batch.min_h, batch.min_k, batch.min_l}), expected)
          << "group " << point_group << " " << describe(hkl);
      EXPECT_EQ(canonical(hkl, point_group), expected)
          << "group " << point_group << " " << describe(hkl);
      EXPECT_EQ(smallest_equivalent(hkl, point_group), expected)
          << "group " << point_group << " " << describe(hkl);
      EXPECT_EQ(smallest_equivalent(hkl, point_group, Friedel::equivalent),
                std::min(expected, smallest_image(-hkl, point_group)))
          << "group " << point_group << " " << describe(hkl);
    }
    // A line of an overlap group keeps its own indices.
    Pool_node main({3, -2, 1});
    Pool_node member({1, 2, 3});
    main->next_overlap = member.get();
    reduction.apply(*main);
    EXPECT_EQ(std::tie(main->min_h, main->min_k, main->min_l), std::make_tuple(3, -2, 1));
  }
}

}  // namespace
