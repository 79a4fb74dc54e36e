// Cell and symmetry of a CIF data block through gemmi's CIF parser; item names after the
// IUCr core dictionary (both its current names and the older _symmetry_ ones).
#include "model/cif_crystal.h"

#include <gemmi/numb.hpp>
#include <gemmi/symmetry.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>

#include "files/input_file.h"
#include "symmetry/point_group_table.h"

// Turns the symmetry and cell items of a parsed CIF block into the crystal of a model, and loads
// the text that such a block is parsed from. The functions here that can fail return a reason, and
// an empty string means success, so callers chain them by testing for empty. Symmetry is looked
// for in three stages, operations, then a Hermann-Mauguin name, then a Hall name, and the first
// item present settles the outcome, good or bad.
std::string read_block_cell(const Cif_block_values& block, Unit_cell& cell) {
  const char* names[] = {"_cell_length_a",    "_cell_length_b",   "_cell_length_c",
                         "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
  double values[6] = {};
  for (int i = 0; i < 6; ++i) {
    const std::string* value = block.value(names[i]);
    if (value == nullptr) return std::string("no ") + names[i];
    values[i] = gemmi::cif::as_number(*value);
    // A null value is empty text here and parses to NaN, so a ? fails as a non-number, while an
    // absent item is reported as missing.
    if (!std::isfinite(values[i])) return std::string(names[i]) + " is not a number";
  }
  cell = {values[0], values[1], values[2], values[3], values[4], values[5]};
  // Six finite numbers may still describe no lattice, so the metric is tried. The cell has been
  // assigned by then and keeps the values even when this fails.
  const Metric_result metric = reciprocal_metric(cell);
  if (!metric.ok()) return "the cell: " + metric.error;
  return std::string();
}

std::string read_block_space_group(const Cif_block_values& block, Space_group& group) {
  for (const char* tag : {"_space_group_symop_operation_xyz", "_symmetry_equiv_pos_as_xyz"}) {
    // Presence of the tag commits to it: bad operations return their error below and do not fall
    // through to the name.
    if (block.loop_with(tag) == nullptr && block.value(tag) == nullptr) continue;
    std::vector<std::string> operations;
    for (const std::string& value : block.values_of(tag)) {
      if (!value.empty()) operations.push_back(value);
    }
    Space_group_result found = space_group_of_operations(operations);
    if (!found.ok()) return std::string(tag) + ": " + found.error;
    group = std::move(found.group);
    return std::string();
  }
  for (const char* tag : {"_space_group_name_H-M_alt", "_symmetry_space_group_name_H-M"}) {
    const std::string* value = block.value(tag);
    // A null name counts as absent, so the next tag is tried.
    if (value == nullptr || value->empty()) continue;
    Space_group_result found = find_space_group(*value);
    if (!found.ok()) return std::string(tag) + ": " + found.error;
    group = std::move(found.group);
    return std::string();
  }
  for (const char* tag : {"_space_group_name_Hall", "_symmetry_space_group_name_Hall"}) {
    const std::string* value = block.value(tag);
    if (value == nullptr || value->empty()) continue;
    std::vector<std::string> operations;
    try {
      // The Hall symbol is expanded into triplets such as x,y,z, so that it takes the same route
      // as a listed set of operations.
      for (const gemmi::Op& op : gemmi::symops_from_hall(value->c_str()))
        operations.push_back(op.triplet());
    } catch (const std::exception& e) {
      return std::string(tag) + ": " + e.what();
    }
    Space_group_result found = space_group_of_operations(operations);
    if (!found.ok()) return std::string(tag) + ": " + found.error;
    group = std::move(found.group);
    return std::string();
  }
  return "no symmetry: neither _space_group_symop_operation_xyz nor _symmetry_equiv_pos_as_xyz, "
         "nor a space-group name";
}

std::string set_model_symmetry(const Cif_block_values& block, Model_data& model) {
  Space_group group;
  const std::string error = read_block_space_group(block, group);
  if (!error.empty()) return error;
  // Tested before the model is touched, so a failure leaves its symmetry as it was.
  if (group.laue_class() == 0) {
    return "the Laue class of the space group is in a setting the program does not hold "
           "(monoclinic with c or a as unique axis?): transform the cell to a standard setting";
  }
  // Read before the move below, which may leave the group without its contents.
  model.point_group = group.laue_class();
  model.space_group = std::move(group);
  return std::string();
}

std::string read_text_file(const std::string& name, std::size_t max_size, std::string& text) {
  std::string error;
  std::FILE* file = open_input_file(name, error);
  if (file == nullptr) return error;
  text.clear();
  char block[65536];
  std::size_t got = 0;
  // Cleared so that a number left by an earlier call is not reported as the cause of a read
  // failure.
  errno = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
    // Checked before appending, so the text never outgrows the limit; a file of exactly max_size
    // bytes passes.
    if (text.size() + got > max_size) {
      std::fclose(file);
      return "larger than " + std::to_string(max_size >> 20) + " MiB";
    }
    text.append(block, got);
  }
  const bool failed = std::ferror(file) != 0;
  // Saved before fclose, which may overwrite it.
  const int error_number = errno;
  std::fclose(file);
  if (failed) return std::strerror(error_number != 0 ? error_number : EIO);
  return std::string();
}
