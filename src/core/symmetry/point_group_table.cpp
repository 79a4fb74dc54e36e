// The point-group table: the equivalence lists of the 32 crystallographic point groups in
// their standard settings (monoclinic unique axis b, hexagonal axes for the trigonal and
// hexagonal groups, five groups in two orientations), written as operations on (h, k, l).
#include "symmetry/point_group_table.h"

#include <array>
#include <iterator>

namespace {

// The rows an operation is written with, each the coefficients of one new index in h, k and
// l: {i, h, l} is the equivalent (-(h+k), h, l).
constexpr Miller_indices h{1, 0, 0};
constexpr Miller_indices k{0, 1, 0};
constexpr Miller_indices l{0, 0, 1};
constexpr Miller_indices i{-1, -1, 0};

// An operation as the table writes it: the rows that form the new h, k and l.
struct Written_operation {
  Miller_indices h, k, l;
};

// Every list starts with the identity. Each group is the point group itself, not its Laue
// class: (-h, -k, -l) belongs to a list only when the group is centrosymmetric, and the
// centrosymmetric lists hold their rotation subgroup followed by its negations (2/m and 6/m
// interleave them).
// clang-format off
constexpr Written_operation written_operations[] = {
    // 1: 1
    {h, k, l},
    // 2: -1
    {h, k, l},    {-h, -k, -l},
    // 3: 2
    {h, k, l},    {-h, k, -l},
    // 4: m
    {h, k, l},    {h, -k, l},
    // 5: 2/m
    {h, k, l},    {-h, k, -l},  {h, -k, l},   {-h, -k, -l},
    // 6: 222
    {h, k, l},    {-h, -k, l},  {-h, k, -l},  {h, -k, -l},
    // 7: mm2
    {h, k, l},    {-h, -k, l},  {h, -k, l},   {-h, k, l},
    // 8: mmm
    {h, k, l},    {-h, -k, l},  {-h, k, -l},  {h, -k, -l},
    {-h, -k, -l}, {h, k, -l},   {h, -k, l},   {-h, k, l},
    // 9: 4
    {h, k, l},    {-h, -k, l},  {-k, h, l},   {k, -h, l},
    // 10: -4
    {h, k, l},    {-h, -k, l},  {-k, h, -l},  {k, -h, -l},
    // 11: 4/m
    {h, k, l},    {-h, -k, l},  {-k, h, l},   {k, -h, l},
    {-h, -k, -l}, {h, k, -l},   {k, -h, -l},  {-k, h, -l},
    // 12: 422
    {h, k, l},    {-h, -k, l},  {-k, h, l},   {k, -h, l},
    {-h, k, -l},  {h, -k, -l},  {k, h, -l},   {-k, -h, -l},
    // 13: 4mm
    {h, k, l},    {-h, -k, l},  {-k, h, l},   {k, -h, l},
    {h, -k, l},   {-h, k, l},   {-k, -h, l},  {k, h, l},
    // 14: -42m
    {h, k, l},    {-h, -k, l},  {k, -h, -l},  {-k, h, -l},
    {-h, k, -l},  {h, -k, -l},  {-k, -h, l},  {k, h, l},
    // 15: -4m2
    {h, k, l},    {-h, -k, l},  {k, -h, -l},  {-k, h, -l},
    {h, -k, l},   {-h, k, l},   {k, h, -l},   {-k, -h, -l},
    // 16: 4/mmm
    {h, k, l},    {-h, -k, l},  {-k, h, l},   {k, -h, l},
    {-h, k, -l},  {h, -k, -l},  {k, h, -l},   {-k, -h, -l},
    {-h, -k, -l}, {h, k, -l},   {k, -h, -l},  {-k, h, -l},
    {h, -k, l},   {-h, k, l},   {-k, -h, l},  {k, h, l},
    // 17: 3
    {h, k, l},    {i, h, l},    {k, i, l},
    // 18: -3
    {h, k, l},    {i, h, l},    {k, i, l},    {-h, -k, -l}, {-i, -h, -l}, {-k, -i, -l},
    // 19: 321
    {h, k, l},    {i, h, l},    {k, i, l},    {k, h, -l},   {h, i, -l},   {i, k, -l},
    // 20: 312
    {h, k, l},    {i, h, l},    {k, i, l},    {-k, -h, -l}, {-h, -i, -l}, {-i, -k, -l},
    // 21: 3m1
    {h, k, l},    {i, h, l},    {k, i, l},    {-k, -h, l},  {-h, -i, l},  {-i, -k, l},
    // 22: 31m
    {h, k, l},    {i, h, l},    {k, i, l},    {k, h, l},    {h, i, l},    {i, k, l},
    // 23: -3m1
    {h, k, l},    {i, h, l},    {k, i, l},    {k, h, -l},   {h, i, -l},   {i, k, -l},
    {-h, -k, -l}, {-i, -h, -l}, {-k, -i, -l}, {-k, -h, l},  {-h, -i, l},  {-i, -k, l},
    // 24: -31m
    {h, k, l},    {i, h, l},    {k, i, l},    {-k, -h, -l}, {-h, -i, -l}, {-i, -k, -l},
    {-h, -k, -l}, {-i, -h, -l}, {-k, -i, -l}, {k, h, l},    {h, i, l},    {i, k, l},
    // 25: 6
    {h, k, l},    {i, h, l},    {k, i, l},    {-h, -k, l},  {-i, -h, l},  {-k, -i, l},
    // 26: -6
    {h, k, l},    {i, h, l},    {k, i, l},    {h, k, -l},   {i, h, -l},   {k, i, -l},
    // 27: 6/m
    {h, k, l},    {i, h, l},    {k, i, l},    {-h, -k, l},  {-i, -h, l},  {-k, -i, l},
    {h, k, -l},   {i, h, -l},   {k, i, -l},   {-h, -k, -l}, {-i, -h, -l}, {-k, -i, -l},
    // 28: 622
    {h, k, l},    {i, h, l},    {k, i, l},    {-h, -k, l},  {-i, -h, l},  {-k, -i, l},
    {k, h, -l},   {h, i, -l},   {i, k, -l},   {-k, -h, -l}, {-h, -i, -l}, {-i, -k, -l},
    // 29: 6mm
    {h, k, l},    {i, h, l},    {k, i, l},    {-h, -k, l},  {-i, -h, l},  {-k, -i, l},
    {k, h, l},    {h, i, l},    {i, k, l},    {-k, -h, l},  {-h, -i, l},  {-i, -k, l},
    // 30: -6m2
    {h, k, l},    {i, h, l},    {k, i, l},    {h, k, -l},   {i, h, -l},   {k, i, -l},
    {-k, -h, l},  {-h, -i, l},  {-i, -k, l},  {-k, -h, -l}, {-h, -i, -l}, {-i, -k, -l},
    // 31: -62m
    {h, k, l},    {i, h, l},    {k, i, l},    {h, k, -l},   {i, h, -l},   {k, i, -l},
    {k, h, -l},   {h, i, -l},   {i, k, -l},   {k, h, l},    {h, i, l},    {i, k, l},
    // 32: 6/mmm
    {h, k, l},    {i, h, l},    {k, i, l},    {-h, -k, l},  {-i, -h, l},  {-k, -i, l},
    {k, h, -l},   {h, i, -l},   {i, k, -l},   {-k, -h, -l}, {-h, -i, -l}, {-i, -k, -l},
    {-h, -k, -l}, {-i, -h, -l}, {-k, -i, -l}, {h, k, -l},   {i, h, -l},   {k, i, -l},
    {-k, -h, l},  {-h, -i, l},  {-i, -k, l},  {k, h, l},    {h, i, l},    {i, k, l},
    // 33: 23
    {h, k, l},    {-h, -k, l},  {-h, k, -l},  {h, -k, -l},
    {l, h, k},    {l, -h, -k},  {-l, -h, k},  {-l, h, -k},
    {k, l, h},    {-k, l, -h},  {k, -l, -h},  {-k, -l, h},
    // 34: m-3
    {h, k, l},    {-h, -k, l},  {-h, k, -l},  {h, -k, -l},
    {l, h, k},    {l, -h, -k},  {-l, -h, k},  {-l, h, -k},
    {k, l, h},    {-k, l, -h},  {k, -l, -h},  {-k, -l, h},
    {-h, -k, -l}, {h, k, -l},   {h, -k, l},   {-h, k, l},
    {-l, -h, -k}, {-l, h, k},   {l, h, -k},   {l, -h, k},
    {-k, -l, -h}, {k, -l, h},   {-k, l, h},   {k, l, -h},
    // 35: 432
    {h, k, l},    {-h, -k, l},  {-h, k, -l},  {h, -k, -l},
    {l, h, k},    {l, -h, -k},  {-l, -h, k},  {-l, h, -k},
    {k, l, h},    {-k, l, -h},  {k, -l, -h},  {-k, -l, h},
    {k, h, -l},   {-k, -h, -l}, {k, -h, l},   {-k, h, l},
    {-l, k, h},   {-l, -k, -h}, {l, k, -h},   {l, -k, h},
    {h, -l, k},   {-h, -l, -k}, {-h, l, k},   {h, l, -k},
    // 36: -43m
    {h, k, l},    {-h, -k, l},  {-h, k, -l},  {h, -k, -l},
    {l, h, k},    {l, -h, -k},  {-l, -h, k},  {-l, h, -k},
    {k, l, h},    {-k, l, -h},  {k, -l, -h},  {-k, -l, h},
    {k, h, l},    {-k, -h, l},  {k, -h, -l},  {-k, h, -l},
    {l, k, h},    {l, -k, -h},  {-l, k, -h},  {-l, -k, h},
    {h, l, k},    {-h, l, -k},  {-h, -l, k},  {h, -l, -k},
    // 37: m-3m
    {h, k, l},    {-h, -k, l},  {-h, k, -l},  {h, -k, -l},
    {l, h, k},    {l, -h, -k},  {-l, -h, k},  {-l, h, -k},
    {k, l, h},    {-k, l, -h},  {k, -l, -h},  {-k, -l, h},
    {k, h, -l},   {-k, -h, -l}, {k, -h, l},   {-k, h, l},
    {-l, k, h},   {-l, -k, -h}, {l, k, -h},   {l, -k, h},
    {h, -l, k},   {-h, -l, -k}, {-h, l, k},   {h, l, -k},
    {-h, -k, -l}, {h, k, -l},   {h, -k, l},   {-h, k, l},
    {-l, -h, -k}, {-l, h, k},   {l, h, -k},   {l, -h, k},
    {-k, -l, -h}, {k, -l, h},   {-k, l, h},   {k, l, -h},
    {-k, -h, l},  {k, h, l},    {-k, h, -l},  {k, -h, -l},
    {l, -k, -h},  {l, k, h},    {-l, -k, h},  {-l, k, -h},
    {-h, l, -k},  {h, l, k},    {h, -l, -k},  {-h, -l, k},
};
// clang-format on

// The table as matrices, formed at compile time.
constexpr auto operations = [] {
  std::array<Index_matrix, std::size(written_operations)> matrices{};
  for (std::size_t n = 0; n < matrices.size(); ++n) {
    const Written_operation& op = written_operations[n];
    matrices[n] = matrix_of_rows(op.h, op.k, op.l);
  }
  return matrices;
}();

struct Point_group {
  const char* symbol;
  int32_t first;  // position of the group's first operation in operations
  int32_t count;  // the order of the group
  int32_t laue;   // the entry of its Laue class: the group with the inversion added
  bool centrosymmetric;  // holds the inversion (then the group is its own Laue class)
};

// clang-format off
constexpr Point_group point_groups[point_group_count] = {
    {"1",        0,  1,  2, false},  // 1
    {"-1",       1,  2,  2, true },  // 2
    {"2",        3,  2,  5, false},  // 3
    {"m",        5,  2,  5, false},  // 4
    {"2/m",      7,  4,  5, true },  // 5
    {"222",     11,  4,  8, false},  // 6
    {"mm2",     15,  4,  8, false},  // 7
    {"mmm",     19,  8,  8, true },  // 8
    {"4",       27,  4, 11, false},  // 9
    {"-4",      31,  4, 11, false},  // 10
    {"4/m",     35,  8, 11, true },  // 11
    {"422",     43,  8, 16, false},  // 12
    {"4mm",     51,  8, 16, false},  // 13
    {"-42m",    59,  8, 16, false},  // 14
    {"-4m2",    67,  8, 16, false},  // 15
    {"4/mmm",   75, 16, 16, true },  // 16
    {"3",       91,  3, 18, false},  // 17
    {"-3",      94,  6, 18, true },  // 18
    {"321",    100,  6, 23, false},  // 19
    {"312",    106,  6, 24, false},  // 20
    {"3m1",    112,  6, 23, false},  // 21
    {"31m",    118,  6, 24, false},  // 22
    {"-3m1",   124, 12, 23, true },  // 23
    {"-31m",   136, 12, 24, true },  // 24
    {"6",      148,  6, 27, false},  // 25
    {"-6",     154,  6, 27, false},  // 26
    {"6/m",    160, 12, 27, true },  // 27
    {"622",    172, 12, 32, false},  // 28
    {"6mm",    184, 12, 32, false},  // 29
    {"-6m2",   196, 12, 32, false},  // 30
    {"-62m",   208, 12, 32, false},  // 31
    {"6/mmm",  220, 24, 32, true },  // 32
    {"23",     244, 12, 34, false},  // 33
    {"m-3",    256, 24, 34, true },  // 34
    {"432",    280, 24, 37, false},  // 35
    {"-43m",   304, 24, 37, false},  // 36
    {"m-3m",   328, 48, 37, true },  // 37
};
// clang-format on

// The groups lie back to back in operations, each opening with the identity.
constexpr bool groups_are_consistent() {
  int32_t next_first = 0;
  for (const Point_group& group : point_groups) {
    if (group.first != next_first || group.count < 1) return false;
    if (operations[static_cast<std::size_t>(group.first)] != identity_matrix()) return false;
    next_first += group.count;
  }
  return next_first == static_cast<int32_t>(operations.size());
}
static_assert(groups_are_consistent());

constexpr bool holds(const Point_group& group, const Index_matrix& m) {
  for (int32_t n = 0; n < group.count; ++n) {
    if (operations[static_cast<std::size_t>(group.first + n)] == m) return true;
  }
  return false;
}

// The two columns agree with the operations: a group is centrosymmetric when it holds -1, and
// its Laue class holds exactly its operations and their negations.
constexpr bool columns_are_consistent() {
  for (const Point_group& group : point_groups) {
    if (group.centrosymmetric != holds(group, -identity_matrix())) return false;
    if (group.centrosymmetric != (&group == &point_groups[group.laue - 1])) return false;
    const Point_group& laue = point_groups[group.laue - 1];
    if (!laue.centrosymmetric || laue.count != (group.centrosymmetric ? 1 : 2) * group.count) {
      return false;
    }
    for (int32_t n = 0; n < group.count; ++n) {
      const Index_matrix& m = operations[static_cast<std::size_t>(group.first + n)];
      if (!holds(laue, m) || !holds(laue, -m)) return false;
    }
  }
  return true;
}
static_assert(columns_are_consistent());

bool in_table(int32_t index) { return index >= 1 && index <= point_group_count; }

}  // namespace

std::string point_group_symbol(int32_t index) {
  return point_groups[in_table(index) ? index - 1 : 0].symbol;
}

std::string show_point_group(int32_t index) {
  std::string symbol = point_group_symbol(index);
  symbol.resize(5, ' ');
  return symbol;
}

std::optional<int32_t> point_group_of_symbol(std::string_view symbol) {
  for (int32_t index = 1; index <= point_group_count; ++index) {
    if (symbol == point_groups[index - 1].symbol) return index;
  }
  return std::nullopt;
}

std::string point_group_menu_line(int32_t index) {
  const int32_t entry = in_table(index) ? index : 1;
  return " [" + std::to_string(entry) + "] " + point_groups[entry - 1].symbol;
}

int32_t laue_class(int32_t index) { return point_groups[in_table(index) ? index - 1 : 0].laue; }

bool is_centrosymmetric(int32_t index) {
  return point_groups[in_table(index) ? index - 1 : 0].centrosymmetric;
}

std::span<const Index_matrix> point_group_operations(int32_t index) {
  if (!in_table(index)) return {};
  const Point_group& group = point_groups[index - 1];
  return std::span<const Index_matrix>(operations).subspan(static_cast<std::size_t>(group.first),
                                                           static_cast<std::size_t>(group.count));
}
