// The index key: keys order as the triples do and give the triple back, and the limit holds
// at its edges and for the extreme 32-bit indices.
#include "symmetry/index_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr int32_t edge = (1 << 20) - 1;  // the largest magnitude with a key

TEST(IndexKey, KeysOrderAsTheTriplesAndGiveThemBack) {
  const int32_t values[] = {-edge, -edge + 1, -(1 << 19), -1, 0, 1, 2, 1 << 19, edge - 1, edge};
  std::vector<Miller_indices> triples;
  for (const int32_t h : values)
    for (const int32_t k : values)
      for (const int32_t l : values) triples.push_back({h, k, l});
  std::sort(triples.begin(), triples.end());
  for (std::size_t i = 0; i < triples.size(); ++i) {
    const Miller_indices& x = triples[i];
    ASSERT_TRUE(has_index_key(x)) << x.h << ' ' << x.k << ' ' << x.l;
    ASSERT_EQ(indices_of_key(index_key(x)), x) << x.h << ' ' << x.k << ' ' << x.l;
    if (i > 0) {
      ASSERT_LT(index_key(triples[i - 1]), index_key(x)) << x.h << ' ' << x.k << ' ' << x.l;
    }
  }
}

TEST(IndexKey, OnlyIndicesBelowTwoToTheTwentyHaveKeys) {
  struct Case {
    int64_t index;
    bool keyed;
  };
  const Case cases[] = {
      {0, true},
      {edge, true},
      {-edge, true},
      {edge + 1, false},
      {-edge - 1, false},
      {INT32_MAX, false},
      {INT32_MIN, false},
      {int64_t{1} << 40, false},
      {-(int64_t{1} << 40), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(has_index_key(c.index), c.keyed) << c.index;
    if (c.index >= INT32_MIN && c.index <= INT32_MAX) {
      const int32_t x = static_cast<int32_t>(c.index);
      for (const Miller_indices hkl : {Miller_indices{x, 0, 0}, {0, x, 0}, {0, 0, x}}) {
        EXPECT_EQ(has_index_key(hkl), c.keyed) << c.index;
      }
    }
  }
}

}  // namespace
