// Miller indices and the integer 3x3 matrices that act on them: the point groups' equivalence
// operations, twin laws and component transformations all are such matrices.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>

// Miller indices (h, k, l), ordered lexicographically as signed integers (h first, then k,
// then l). Index 0, 1 and 2 name h, k and l where code runs over the three.
struct Miller_indices {
  int32_t h = 0, k = 0, l = 0;

  constexpr int32_t operator[](std::size_t axis) const { return axis == 0 ? h : axis == 1 ? k : l; }
  constexpr int32_t& operator[](std::size_t axis) { return axis == 0 ? h : axis == 1 ? k : l; }
  friend constexpr auto operator<=>(const Miller_indices&, const Miller_indices&) = default;
};

// (-h, -k, -l), negated in unsigned arithmetic as the equivalence operations form their sums,
// so that -2^31 stays itself instead of overflowing.
constexpr Miller_indices operator-(Miller_indices x) {
  return {static_cast<int32_t>(0u - static_cast<uint32_t>(x.h)),
          static_cast<int32_t>(0u - static_cast<uint32_t>(x.k)),
          static_cast<int32_t>(0u - static_cast<uint32_t>(x.l))};
}

// An integer 3x3 matrix acting on Miller indices as a column, h' = M h, stored row by row as
// a twin law is typed (element 3 * row + column): row r holds the coefficients of the new
// index r in h, k and l; the hexagonal index i = -(h+k) is the row {-1, -1, 0}.
struct Index_matrix {
  std::array<int32_t, 9> elements{};

  constexpr int32_t operator[](std::size_t i) const { return elements[i]; }
  constexpr int32_t& operator[](std::size_t i) { return elements[i]; }
  constexpr int32_t operator()(std::size_t row, std::size_t column) const {
    return elements[3 * row + column];
  }
  constexpr int32_t& operator()(std::size_t row, std::size_t column) {
    return elements[3 * row + column];
  }
  static constexpr std::size_t size() { return 9; }
  constexpr int32_t* data() { return elements.data(); }
  constexpr const int32_t* data() const { return elements.data(); }
  constexpr auto begin() { return elements.begin(); }
  constexpr auto end() { return elements.end(); }
  constexpr auto begin() const { return elements.begin(); }
  constexpr auto end() const { return elements.end(); }
  friend constexpr auto operator<=>(const Index_matrix&, const Index_matrix&) = default;
};

// A real 3x3 matrix, row by row as typed at A: a twin law that maps one component's indices
// onto non-integer positions of another's, given or fitted to the overlap groups.
// Stored as Index_matrix is: element 3 * row + column, read as m(row, column).
struct Real_matrix {
  std::array<double, 9> elements{};

  constexpr double operator[](std::size_t i) const { return elements[i]; }
  constexpr double& operator[](std::size_t i) { return elements[i]; }
  constexpr double operator()(std::size_t row, std::size_t column) const {
    return elements[3 * row + column];
  }
  constexpr double& operator()(std::size_t row, std::size_t column) {
    return elements[3 * row + column];
  }
  static constexpr std::size_t size() { return 9; }
  constexpr double* data() { return elements.data(); }
  constexpr const double* data() const { return elements.data(); }
  constexpr auto begin() { return elements.begin(); }
  constexpr auto end() { return elements.end(); }
  constexpr auto begin() const { return elements.begin(); }
  constexpr auto end() const { return elements.end(); }
  friend constexpr bool operator==(const Real_matrix&, const Real_matrix&) = default;
};

// The matrix with its rows given as index triples of coefficients.
constexpr Index_matrix matrix_of_rows(Miller_indices first, Miller_indices second,
                                      Miller_indices third) {
  return {{first.h, first.k, first.l, second.h, second.k, second.l, third.h, third.k, third.l}};
}

constexpr Index_matrix identity_matrix() { return {{1, 0, 0, 0, 1, 0, 0, 0, 1}}; }

// M h. Each product and sum is formed in uint32_t, so that i = -(h+k) and any other
// combination wraps modulo 2^32 for indices near the 32-bit limits instead of overflowing;
// the narrowing back is modular.
constexpr Miller_indices operator*(const Index_matrix& m, Miller_indices x) {
  const uint32_t column[3] = {static_cast<uint32_t>(x.h), static_cast<uint32_t>(x.k),
                              static_cast<uint32_t>(x.l)};
  Miller_indices result;
  for (std::size_t row = 0; row < 3; ++row) {
    uint32_t sum = 0;
    for (std::size_t c = 0; c < 3; ++c) sum += static_cast<uint32_t>(m(row, c)) * column[c];
    result[row] = static_cast<int32_t>(sum);
  }
  return result;
}

// M h exactly, in 64 bits: no wrapping for any 32-bit indices and the small whole numbers of
// symmetry operations, where an image compared with h itself must not meet it modulo 2^32.
constexpr std::array<int64_t, 3> exact_product(const Index_matrix& m, Miller_indices x) {
  std::array<int64_t, 3> result{};
  for (std::size_t row = 0; row < 3; ++row) {
    result[row] = int64_t{m(row, 0)} * x.h + int64_t{m(row, 1)} * x.k + int64_t{m(row, 2)} * x.l;
  }
  return result;
}

// -M, negated in unsigned arithmetic as above.
constexpr Index_matrix operator-(const Index_matrix& m) {
  Index_matrix result;
  for (std::size_t i = 0; i < 9; ++i) {
    result[i] = static_cast<int32_t>(0u - static_cast<uint32_t>(m[i]));
  }
  return result;
}

// The transpose: acting on a column, M^T is M acting on a row (h' = h M).
constexpr Index_matrix transposed(const Index_matrix& m) {
  Index_matrix result;
  for (std::size_t row = 0; row < 3; ++row)
    for (std::size_t c = 0; c < 3; ++c) result(row, c) = m(c, row);
  return result;
}

// The determinant, exact for any elements: products of three 32-bit elements need up to 94
// bits, so they are formed in 128 bits.
constexpr __int128 determinant(const Index_matrix& m) {
  const auto e = [&](std::size_t i) { return static_cast<__int128>(m[i]); };
  return e(0) * (e(4) * e(8) - e(5) * e(7)) - e(1) * (e(3) * e(8) - e(5) * e(6)) +
         e(2) * (e(3) * e(7) - e(4) * e(6));
}
