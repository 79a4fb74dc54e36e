// Menu command C: the user picks one of the 37 point groups; the non-overlapping main nodes
// are reduced under it and the list is sorted again so that equivalents stand together.
#include "console/point_group_command.h"

#include "list/sort.h"
#include "symmetry/canonical.h"
#include "symmetry/point_group_table.h"

void change_point_group(Console& console, Reflection_list*& head, int32_t& point_group) {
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
  console.read_number(point_group);
  if (point_group < 1 || point_group > point_group_count) point_group = 1;

  console.line(" Searching for symmetry-equivalent reflections...");
  reduce_list(head, point_group);
  console.line(" Sorting reflections...");
  sort_reflections(head);
}
