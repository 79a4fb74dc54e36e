// Space groups through gemmi's tables; the index arithmetic on reflections is done here in
// 64 bits, so that it is exact for any 32-bit Miller index.
#include "symmetry/space_group.h"

#include <gemmi/symmetry.hpp>

#include <algorithm>
#include <exception>
#include <set>

#include "symmetry/point_group_table.h"

namespace {

// h R for the row vector h, in 64 bits: R^T h as a column.
std::array<int64_t, 3> times_rotation(const Index_matrix& r, Miller_indices hkl) {
  return exact_product(transposed(r), hkl);
}

std::array<int64_t, 3> wide(Miller_indices hkl) { return {hkl.h, hkl.k, hkl.l}; }

// Whether h.t, with t in units of 1/24, is not a whole number: the operation shifts the phase.
bool shifts_phase(const std::array<int32_t, 3>& t, Miller_indices hkl) {
  const int64_t product = int64_t{hkl.h} * t[0] + int64_t{hkl.k} * t[1] + int64_t{hkl.l} * t[2];
  return product % gemmi::Op::DEN != 0;
}

// The setting of the 37 whose operations are exactly the given rotations, or 0.
int32_t matching_point_group(const std::set<Index_matrix>& rotations) {
  for (int32_t index = 1; index <= point_group_count; ++index) {
    const auto operations = point_group_operations(index);
    if (operations.size() != rotations.size()) continue;
    const bool same = std::all_of(operations.begin(), operations.end(), [&](const auto& op) {
      // An operation of the table acts on indices as a column, h' = M h: R is its transpose.
      return rotations.count(transposed(op)) != 0;
    });
    if (same) return index;
  }
  return 0;
}

// "P2(1)2(1)2(1)" and "I4(1)/a" as the tables write them: the screw component without
// parentheses.
std::string without_parentheses(std::string_view name) {
  std::string out;
  for (char c : name)
    if (c != '(' && c != ')') out.push_back(c);
  return out;
}

}  // namespace

bool Space_group::is_centring_absent(Miller_indices hkl) const {
  for (size_t i = 1; i < centring_translations_.size(); ++i)
    if (shifts_phase(centring_translations_[i], hkl)) return true;
  return false;
}

bool Space_group::is_absent(Miller_indices hkl) const {
  if (is_centring_absent(hkl)) return true;
  // A reflection that an operation maps onto itself is extinct when that operation (with any
  // centring translation) shifts its phase: a screw axis or a glide plane.
  for (size_t i = 1; i < operations_.size(); ++i) {
    const auto& op = operations_[i];
    if (times_rotation(op.rotation, hkl) != wide(hkl)) continue;
    for (const auto& c : centring_translations_) {
      const std::array<int32_t, 3> t{op.translation[0] + c[0], op.translation[1] + c[1],
                                     op.translation[2] + c[2]};
      if (shifts_phase(t, hkl)) return true;
    }
  }
  return false;
}

bool Space_group::is_centric(Miller_indices hkl) const {
  const std::array<int64_t, 3> minus{-int64_t{hkl.h}, -int64_t{hkl.k}, -int64_t{hkl.l}};
  for (const auto& op : operations_)
    if (times_rotation(op.rotation, hkl) == minus) return true;
  return false;
}

int32_t Space_group::epsilon(Miller_indices hkl) const {
  int32_t count = 0;
  for (const auto& op : operations_)
    if (times_rotation(op.rotation, hkl) == wide(hkl)) ++count;
  return count * static_cast<int32_t>(centring_translations_.size());
}

Space_group_result find_space_group(std::string_view name) {
  Space_group_result result;
  const std::string cleaned = without_parentheses(name);
  // A number names one of the 230 groups: 0 (also 00 or " 0") names none, where the tables'
  // lookup would give P 1.
  const std::size_t first = cleaned.find_first_not_of(' ');
  const std::size_t last = cleaned.find_last_not_of(' ');
  const std::string trimmed =
      first == std::string::npos ? std::string() : cleaned.substr(first, last - first + 1);
  if (!trimmed.empty() && trimmed.find_first_not_of("0123456789") == std::string::npos &&
      (trimmed.size() > 9 || std::stoi(trimmed) < 1 || std::stoi(trimmed) > 230)) {
    result.error = "unknown space group '" + std::string(name) + "'";
    return result;
  }
  const gemmi::SpaceGroup* found = gemmi::find_spacegroup_by_name(cleaned);
  if (found == nullptr) {
    result.error = "unknown space group '" + std::string(name) + "'";
    return result;
  }
  Space_group& group = result.group;
  group.symbol_ = found->xhm();
  group.point_group_symbol_ = found->point_group_hm();
  group.set_operations(found->operations());
  return result;
}

void Space_group::set_operations(const gemmi::GroupOps& ops) {
  // The centring vectors' letter; X for a set of vectors that no letter names.
  const char centring = ops.find_centering();
  centring_ = centring != 0 ? centring : 'X';
  centrosymmetric_ = ops.is_centrosymmetric();
  operations_.clear();
  centring_translations_.clear();
  std::set<Index_matrix> rotations;
  for (const gemmi::Op& op : ops.sym_ops) {
    Space_group_operation converted{};
    for (std::size_t i = 0; i < 3; ++i) {
      for (std::size_t j = 0; j < 3; ++j) converted.rotation(i, j) = op.rot[i][j] / gemmi::Op::DEN;
      converted.translation[i] = op.tran[i];
    }
    rotations.insert(converted.rotation);
    operations_.push_back(converted);
  }
  for (const gemmi::Op::Tran& t : ops.cen_ops) centring_translations_.push_back(t);
  point_group_ = matching_point_group(rotations);
  // The Laue class: the rotations and their negations (the inversion added).
  std::set<Index_matrix> laue = rotations;
  for (const Index_matrix& r : rotations) laue.insert(-r);
  laue_class_ = matching_point_group(laue);
}

Space_group_result space_group_of_operations(const std::vector<std::string>& operations) {
  Space_group_result result;
  std::vector<gemmi::Op> ops;
  try {
    for (const std::string& triplet : operations)
      ops.push_back(gemmi::parse_triplet(triplet).wrap());
  } catch (const std::exception& e) {
    result.error = std::string("symmetry operation that cannot be read: ") + e.what();
    return result;
  }
  if (ops.empty()) {
    result.error = "no symmetry operations";
    return result;
  }
  gemmi::GroupOps group_ops = gemmi::split_centering_vectors(ops);
  // The operations must form a group: every product among them.
  for (const gemmi::Op& a : group_ops.sym_ops) {
    for (const gemmi::Op& b : group_ops.sym_ops) {
      const gemmi::Op product = a * b;
      if (group_ops.find_by_rotation(product.rot) == nullptr) {
        result.error = "the symmetry operations do not form a group";
        return result;
      }
    }
  }
  Space_group& group = result.group;
  if (const gemmi::SpaceGroup* found = gemmi::find_spacegroup_by_ops(group_ops)) {
    group.symbol_ = found->xhm();
    group.point_group_symbol_ = found->point_group_hm();
    group.set_operations(found->operations());
  } else {
    group.set_operations(group_ops);
  }
  return result;
}
