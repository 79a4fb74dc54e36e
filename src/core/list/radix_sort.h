// A stable least-significant-digit radix sort of plain records by an unsigned key of a known
// number of bits: linear in the number of records, for the sort of the main chain and for
// placing the nodes of a list in the pool.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Sorts the n records in `items` by key_of(record) (the key below 2^key_bits), using `scratch`
// (room for n records) as the second buffer. Records with equal keys keep their order. Gives
// the buffer that holds the result: items or scratch.
template <typename Item, typename Key_of>
Item* radix_sort(Item* items, Item* scratch, std::size_t n, int key_bits, Key_of key_of) {
  constexpr int digit_bits = 11;
  constexpr std::size_t buckets = std::size_t{1} << digit_bits;
  const int passes = (key_bits + digit_bits - 1) / digit_bits;
  if (passes == 0 || n < 2) return items;
  // Every pass's digit counts in one read of the records.
  std::vector<std::array<std::size_t, buckets>> counts(static_cast<std::size_t>(passes));
  for (auto& count : counts) count.fill(0);
  for (std::size_t i = 0; i < n; ++i) {
    const uint64_t key = key_of(items[i]);
    for (int pass = 0; pass < passes; ++pass) {
      ++counts[static_cast<std::size_t>(pass)][(key >> (pass * digit_bits)) & (buckets - 1)];
    }
  }
  Item* from = items;
  Item* to = scratch;
  for (int pass = 0; pass < passes; ++pass) {
    std::array<std::size_t, buckets>& count = counts[static_cast<std::size_t>(pass)];
    // A digit that all records share leaves the order as it is.
    bool one_bucket = false;
    for (const std::size_t c : count) one_bucket = one_bucket || c == n;
    if (one_bucket) continue;
    std::size_t start = 0;
    for (std::size_t& c : count) start += std::exchange(c, start);
    const int shift = pass * digit_bits;
    for (std::size_t i = 0; i < n; ++i) {
      to[count[(key_of(from[i]) >> shift) & (buckets - 1)]++] = from[i];
    }
    std::swap(from, to);
  }
  return from;
}
