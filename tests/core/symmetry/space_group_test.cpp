// Space groups by name: the notations users type, the point group among the 37 settings, and
// the reflection conditions (centring, screw axes, glide planes) and centric zones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "symmetry/point_group_table.h"
#include "symmetry/space_group.h"

namespace {

struct Name_case {
  const char* name;
  const char* symbol;       // full Hermann-Mauguin symbol
  const char* point_group;  // the program's setting, trimmed ("" for none of the 37)
  char centring;
  bool centrosymmetric;
};

TEST(SpaceGroup, NotationsAndSettings) {
  const Name_case cases[] = {
      {"P21/c", "P 1 21/c 1", "2/m", 'P', true},
      {"P 1 21/c 1", "P 1 21/c 1", "2/m", 'P', true},
      {"C2/c", "C 1 2/c 1", "2/m", 'C', true},
      {"I41/a", "I 41/a:1", "4/m", 'I', true},
      {"P32", "P 32", "3", 'P', false},
      {"P3(2)", "P 32", "3", 'P', false},
      {"P2(1)2(1)2(1)", "P 21 21 21", "222", 'P', false},
      {"I4(1)/a", "I 41/a:1", "4/m", 'I', true},
      {"P-1", "P -1", "-1", 'P', true},
      {"R-3", "R -3:H", "-3", 'R', true},
      {"P3121", "P 31 2 1", "321", 'P', false},
      {"P3112", "P 31 1 2", "312", 'P', false},
      {"P-62m", "P -6 2 m", "-62m", 'P', false},
      {"Fm-3m", "F m -3 m", "m-3m", 'F', true},
      {"14", "P 1 21/c 1", "2/m", 'P', true},
      // c as unique axis: the rotations are not those of the table's 2 (b unique).
      {"P 1 1 21", "P 1 1 21", "", 'P', false},
  };
  for (const Name_case& c : cases) {
    SCOPED_TRACE(c.name);
    const Space_group_result result = find_space_group(c.name);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.group.symbol(), c.symbol);
    const int32_t index = result.group.point_group();
    EXPECT_EQ(index == 0 ? std::string() : point_group_symbol(index), c.point_group);
    EXPECT_EQ(result.group.centring(), c.centring);
    EXPECT_EQ(result.group.centrosymmetric(), c.centrosymmetric);
  }
}

TEST(SpaceGroup, UnknownNamesAreRefused) {
  for (const char* name : {"", "xyz", "P 7", "Q21", "0", "00", " 0", "231"}) {
    SCOPED_TRACE(name);
    const Space_group_result result = find_space_group(name);
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error.find("unknown space group"), std::string::npos);
  }
  // Numbers of the 230 groups still name them.
  for (const char* number : {"1", "146", "230"}) {
    SCOPED_TRACE(number);
    EXPECT_TRUE(find_space_group(number).ok());
  }
}

struct Reflection_case {
  const char* group;
  int32_t h, k, l;
  bool absent;
  bool centric;
  int32_t epsilon;
};

TEST(SpaceGroup, AbsencesCentricZonesAndEpsilon) {
  const Reflection_case cases[] = {
      // P21/c: 0k0 with k odd (screw along b), h0l with l odd (glide c).
      {"P21/c", 0, 1, 0, true, true, 2},
      {"P21/c", 0, 2, 0, false, true, 2},
      {"P21/c", 1, 0, 1, true, true, 2},
      {"P21/c", 1, 0, 2, false, true, 2},
      {"P21/c", 1, 1, 1, false, true, 1},  // centrosymmetric: every reflection is centric
      // P212121: h00, 0k0, 00l odd absent; hk0 centric.
      {"P212121", 3, 0, 0, true, true, 2},
      {"P212121", 0, 0, 4, false, true, 2},
      {"P212121", 1, 2, 0, false, true, 1},
      {"P212121", 1, 2, 3, false, false, 1},
      // C2/c: h+k odd absent (centring), epsilon counts the centring.
      {"C2/c", 1, 0, 0, true, true, 4},
      {"C2/c", 1, 1, 0, false, true, 2},
      // I41/a: h+k+l odd absent; 00l with l not 4n absent.
      {"I41/a", 1, 1, 1, true, true, 2},
      {"I41/a", 0, 0, 2, true, true, 8},
      {"I41/a", 0, 0, 4, false, true, 8},
      // P32: 00l with l not 3n absent; no centric reflection.
      {"P32", 0, 0, 1, true, false, 3},
      {"P32", 0, 0, 3, false, false, 3},
      {"P32", 1, 2, 3, false, false, 1},
      // Indices far beyond 2^24: the 64-bit arithmetic keeps the conditions exact.
      {"P21/c", 0, 2147483647, 0, true, true, 2},
      {"P21/c", 0, -2147483647 - 1, 0, false, true, 2},
  };
  for (const Reflection_case& c : cases) {
    SCOPED_TRACE(std::string(c.group) + " " + std::to_string(c.h) + " " + std::to_string(c.k) +
                 " " + std::to_string(c.l));
    const Space_group_result result = find_space_group(c.group);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.group.is_absent({c.h, c.k, c.l}), c.absent);
    EXPECT_EQ(result.group.is_centric({c.h, c.k, c.l}), c.centric);
    EXPECT_EQ(result.group.epsilon({c.h, c.k, c.l}), c.epsilon);
  }
}

}  // namespace

// Groups given by the coordinate triplets a CIF lists: named by the tables when they hold the
// setting, whatever the order, the translations' form or the centring's listing; built from
// the operations alone otherwise. The Laue class adds the inversion.
TEST(SpaceGroup, FromOperations) {
  struct Case {
    const char* what;
    std::vector<std::string> operations;
    const char* symbol;
    const char* laue_class;  // "" where the setting is none of the 37
    char centring;
  };
  const Case cases[] = {
      {"P21/c, negative translations",
       {"x, y, z", "-x, y+1/2, -z+1/2", "-x, -y, -z", "x, -y-1/2, z-1/2"},
       "P 1 21/c 1",
       "2/m",
       'P'},
      {"P212121",
       {"x,y,z", "-x+1/2,-y,z+1/2", "-x,y+1/2,-z+1/2", "x+1/2,-y+1/2,-z"},
       "P 21 21 21",
       "mmm",
       'P'},
      {"P61",
       {"x, y, z", "-y, x-y, z+1/3", "-x+y, -x, z+2/3", "-x, -y, z+1/2", "y, -x+y, z+5/6",
        "x-y, x, z+1/6"},
       "P 61",
       "6/m",
       'P'},
      {"C2/c, centred operations listed",
       {"x, y, z", "-x, y, -z+1/2", "x+1/2, y+1/2, z", "-x+1/2, y+1/2, -z+1/2", "-x, -y, -z",
        "x, -y, z-1/2", "-x+1/2, -y+1/2, -z", "x+1/2, -y+1/2, z-1/2"},
       "C 1 2/c 1",
       "2/m",
       'C'},
      {"P21/n",
       {"x, y, z", "-x+1/2, y+1/2, -z+1/2", "-x, -y, -z", "x-1/2, -y-1/2, z-1/2"},
       "P 1 21/n 1",
       "2/m",
       'P'},
      {"P1", {"x, y, z"}, "P 1", "-1", 'P'},
      {"P21 with c unique", {"x, y, z", "-x, -y, z+1/2"}, "P 1 1 21", "", 'P'},
      {"P4 with its origin shifted: no tabulated setting",
       {"x, y, z", "-x+1/2, -y+1/2, z", "-y+1/2, x, z", "y, -x+1/2, z"},
       "",
       "4/m",
       'P'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Space_group_result result = space_group_of_operations(c.operations);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.group.symbol(), c.symbol);
    const int32_t laue = result.group.laue_class();
    EXPECT_EQ(laue == 0 ? std::string() : point_group_symbol(laue), c.laue_class);
    EXPECT_EQ(result.group.centring(), c.centring);
  }
  // The group built from operations alone keeps their reflection conditions: none here but
  // the identity's; the centring of C2/c found by its listed translations.
  const Space_group_result c2c = space_group_of_operations(cases[3].operations);
  EXPECT_TRUE(c2c.group.is_absent({1, 0, 0}));
  EXPECT_TRUE(c2c.group.is_absent({0, 0, 1}));  // the c glide
  EXPECT_FALSE(c2c.group.is_absent({1, 1, 0}));

  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{}, std::vector<std::string>{"x, y"},
        std::vector<std::string>{"x, y, z", "z, x, y"}}) {
    EXPECT_FALSE(space_group_of_operations(bad).ok());
  }
}
