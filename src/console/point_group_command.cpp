// Menu command C: the user picks one of the 37 point groups; the non-overlapping main nodes
// are reduced under it and the list is sorted again so that equivalents stand together.
#include "console/point_group_command.h"

#include "console/step_lines.h"
#include "symmetry/point_group_table.h"

void change_point_group(Console& console, Data_set& data) {
  const Step_lines steps(console, data);
  console.clear_screen();
  console.empty_line();
  console.line(" Choose the new crystallographic point group:");
  console.empty_line();
  for (int32_t index = 1; index <= point_group_count; ++index) {
    console.line(point_group_menu_line(index));
  }
  console.empty_line();
  // An answer without an integer keeps the current group; a number outside the table
  // silently falls back to the triclinic group 1.
  int32_t point_group = data.point_group();
  console.read_number(point_group);
  data.choose_point_group(point_group);
}
