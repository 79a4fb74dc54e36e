// Menu command C: the user picks one of the 37 point groups; the non-overlapping main nodes
// are reduced under it and the list is sorted again so that equivalents stand together.
#include "console/point_group_command.h"

#include <optional>
#include <string>

#include "console/step_lines.h"
#include "symmetry/point_group_table.h"
#include "text/number_reading.h"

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
  // A symbol of the list, typed exactly (blanks around it aside), chooses its group: "2/m"
  // would otherwise read as the number 2. Every other answer, every integer included (2 is
  // the second group of the list), reads as a number: one without an integer keeps the
  // current group; a number outside the table silently falls back to the triclinic group 1.
  const std::string answer = console.get_command();
  const std::size_t first = answer.find_first_not_of(' ');
  const std::string text = first == std::string::npos
                               ? std::string()
                               : answer.substr(first, answer.find_last_not_of(' ') - first + 1);
  int32_t point_group = data.point_group();
  const std::optional<int32_t> by_symbol =
      parse_integer(text) ? std::nullopt : point_group_of_symbol(text);
  if (by_symbol) {
    point_group = *by_symbol;
  } else {
    Console::read_number_from(answer, point_group);
  }
  data.choose_point_group(point_group);
}
