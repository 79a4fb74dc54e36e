// Space groups by name, from the International Tables as gemmi holds them: the lattice
// centring, the systematic absences, which reflections are centric, and the point group of the
// space group among the program's 37 settings.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "symmetry/miller_indices.h"

namespace gemmi {
struct GroupOps;
}

// One operation of a space group as it acts on Miller indices: h' = h R (h a row vector),
// with the translation t in units of 1/24 of a cell edge, which gives a reflection the phase
// shift 2 pi h.t.
struct Space_group_operation {
  Index_matrix rotation;               // R, integer elements
  std::array<int32_t, 3> translation;  // t * 24, each 0 to 23
};

class Space_group {
 public:
  // The Hermann-Mauguin symbol of the full setting ("P 1 21/c 1").
  const std::string& symbol() const { return symbol_; }
  // The lattice centring letter (P, A, B, C, I, F, R; X for centring vectors no letter names).
  char centring() const { return centring_; }
  bool centrosymmetric() const { return centrosymmetric_; }
  // The crystal's point group: the index (1 to 37) of the program's point-group setting whose
  // operations are the space group's rotations, or 0 where the setting is not among the 37
  // (for example a monoclinic group with c as unique axis).
  int32_t point_group() const { return point_group_; }
  // The entry (1 to 37) of its Laue class, the rotations with the inversion added, or 0 where
  // that setting is not among the 37.
  int32_t laue_class() const { return laue_class_; }
  // The Hermann-Mauguin symbol of the point group ("2/m").
  const std::string& point_group_symbol() const { return point_group_symbol_; }

  // Extinct by the lattice centring or by a screw axis or glide plane. Exact for every
  // 32-bit index (the products are formed in 64 bits).
  bool is_absent(Miller_indices hkl) const;
  // Absent by the lattice centring alone.
  bool is_centring_absent(Miller_indices hkl) const;
  // Some operation takes h to -h: the structure factor's phase is restricted, and its
  // intensity follows the centric distribution.
  bool is_centric(Miller_indices hkl) const;
  // The statistical weight epsilon: the number of operations (centring included) that leave
  // h unchanged, by which the expected intensity of h is multiplied.
  int32_t epsilon(Miller_indices hkl) const;

  // The operations without the centring translations, identity first.
  const std::vector<Space_group_operation>& operations() const { return operations_; }
  // The centring translations (units of 1/24), the zero translation first.
  const std::vector<std::array<int32_t, 3>>& centring_translations() const {
    return centring_translations_;
  }

 private:
  friend struct Space_group_result find_space_group(std::string_view name);
  friend struct Space_group_result space_group_of_operations(
      const std::vector<std::string>& operations);
  // The operations, the centring and everything that follows from them.
  void set_operations(const gemmi::GroupOps& operations);
  std::string symbol_;
  std::string point_group_symbol_;
  char centring_ = 'P';
  bool centrosymmetric_ = false;
  int32_t point_group_ = 0;
  int32_t laue_class_ = 0;
  std::vector<Space_group_operation> operations_;
  std::vector<std::array<int32_t, 3>> centring_translations_;
};

// A space group found by name, or the reason there is none.
struct Space_group_result {
  Space_group group;
  std::string error;  // empty when found
  bool ok() const { return error.empty(); }
};

// Reads a space-group symbol in any usual notation and setting: "P21/c", "P 1 21/c 1",
// "C2/c", "I41/a", "P32", "R-3" (hexagonal axes), screw axes also with parentheses as in
// "P2(1)2(1)2(1)", or the space-group number (reference setting).
Space_group_result find_space_group(std::string_view name);

// The space group whose operations are the given coordinate triplets ("x, y, z",
// "-x+1/2, y+1/2, -z+1/2"), as CIF files list them, centring translations included or
// listed as operations of their own. Named by the tables where they hold the group in that
// setting; otherwise the group is built from the operations alone and its symbol and point
// group symbol are empty.
Space_group_result space_group_of_operations(const std::vector<std::string>& operations);
