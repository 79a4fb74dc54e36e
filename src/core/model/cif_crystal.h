// The crystal a CIF data block describes: its unit cell from the _cell_ items and its space
// group from the symmetry operations it lists (or, failing those, its name), for the FCF and
// model CIF readers.
#pragma once

#include <string>
#include <string_view>

#include "model/cif_document.h"
#include "model/model_data.h"

// The cell from _cell_length_a ... _cell_angle_gamma (standard uncertainties in parentheses
// ignored); the reason when an item is missing or the six close no cell.
std::string read_block_cell(const Cif_block_values& block, Unit_cell& cell);

// The space group from _space_group_symop_operation_xyz or _symmetry_equiv_pos_as_xyz;
// without either loop, from _space_group_name_H-M_alt or _symmetry_space_group_name_H-M, or
// from _space_group_name_Hall or _symmetry_space_group_name_Hall. The reason when none of
// them gives a group.
std::string read_block_space_group(const Cif_block_values& block, Space_group& group);

// The symmetry of the block set into the model: the space group and its Laue class as the
// program's point-group setting. The reason when the Laue class is in a setting that the 37
// do not hold (a monoclinic cell with c as unique axis).
std::string set_model_symmetry(const Cif_block_values& block, Model_data& model);

// The whole text of a file (at most max_size bytes), or the reason it cannot be read.
std::string read_text_file(const std::string& name, std::size_t max_size, std::string& text);
