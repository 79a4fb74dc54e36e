// One 64-bit key per Miller-index triple, for sorting, comparing and hashing triples as single
// numbers: each index raised by 2^20 into a field of 21 bits, h in the highest, so that the keys
// order as the triples do (h first, then k, then l, as signed numbers).
//
// A key exists for indices of magnitude below 2^20. The indices of a file lie far below (four
// columns hold at most 9999); the images of a triple under an operation of the point group can
// be larger, up to twice the largest index where the hexagonal i = -(h+k) enters, so a caller
// that keys images asks has_index_key of every image, and takes its exact path (or counts the
// triple as out of range) where one has none. The tests run in 64 bits, so that no index,
// however large, overflows on the way.
#pragma once

#include <cstdint>

#include "symmetry/miller_indices.h"

inline constexpr int64_t index_key_limit = int64_t{1} << 20;

constexpr bool has_index_key(int64_t index) {
  return index > -index_key_limit && index < index_key_limit;
}

constexpr bool has_index_key(Miller_indices hkl) {
  return has_index_key(hkl.h) && has_index_key(hkl.k) && has_index_key(hkl.l);
}

// The key of a triple for which has_index_key holds. The sums are formed in 32-bit unsigned
// arithmetic, which is exact for such a triple and defined for any other (whose key is then
// meaningless, never undefined).
constexpr uint64_t index_key(Miller_indices hkl) {
  constexpr uint32_t bias = uint32_t{1} << 20;
  return uint64_t{static_cast<uint32_t>(hkl.h) + bias} << 42 |
         uint64_t{static_cast<uint32_t>(hkl.k) + bias} << 21 |
         uint64_t{static_cast<uint32_t>(hkl.l) + bias};
}

// The triple of a key.
constexpr Miller_indices indices_of_key(uint64_t key) {
  constexpr uint32_t bias = uint32_t{1} << 20;
  constexpr uint64_t field = (uint64_t{1} << 21) - 1;
  const auto index = [&](int shift) {
    return static_cast<int32_t>(static_cast<uint32_t>((key >> shift) & field) - bias);
  };
  return {index(42), index(21), index(0)};
}
