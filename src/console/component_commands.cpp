// Menu commands D, R, I and A: the dialogues around the component edits, with their prompts
// and reports.
#include "console/component_commands.h"

#include <cstdint>
#include <string>

#include "components/component_edit.h"
#include "text/number_forms.h"
#include "list/sort.h"

namespace {

// read_number gives only -9 to 99, so this value means the answer held no number.
constexpr int32_t no_number = INT32_MIN;

// "[m1 m2 ... m9]", each element as a shortest integer.
std::string bracketed_matrix(const Index_matrix& matrix) {
  std::string text = "[";
  for (std::size_t i = 0; i < matrix.size(); ++i) {
    if (i > 0) text += ' ';
    text += format_int(matrix[i]);
  }
  text += ']';
  return text;
}

// The nine elements start at 0, so those the answer leaves unset are 0.
Index_matrix read_matrix(Console& console) {
  Index_matrix matrix{};
  console.read_integer_list(matrix.data(), static_cast<int>(matrix.size()));
  return matrix;
}

// Asks for the scope until the answer starts with N, O, A or C (either case).
char ask_scope(Console& console) {
  for (;;) {
    console.empty_line();
    console.line(" Which refections to delete:");
    console.empty_line();
    console.line(" [N] Non-overlapping");
    console.line(" [O] Overlapping");
    console.line(" [A] All");
    console.line(" [C] Cancel");
    const char scope = to_upper(console.get_command().substr(0, 1))[0];
    if (scope == 'N' || scope == 'O' || scope == 'A' || scope == 'C') return scope;
  }
}

void sort_and_wait(Console& console, Reflection_list*& head) {
  console.line(" Sorting reflections...");
  sort_reflections(head);
  console.wait_for_key();
  console.clear_screen();
}

}  // namespace

void delete_domain(Console& console, Reflection_list*& head, int32_t& reflection_count,
                   int32_t point_group) {
  console.clear_screen();
  console.empty_line();
  console.line(" Type the twin component number to be deleted:");
  int32_t number = 0;
  Console::read_number_from(to_upper(console.get_command()), number);
  const char scope = ask_scope(console);
  if (scope != 'C' && !domain_kill(head, number, scope, reflection_count, point_group)) {
    console.line(" No reflections left. The program stopped.");
    stop_program(0, {});
  }
  console.line(" Sorting reflections...");
  sort_reflections(head);
  console.clear_screen();
}

void rename_domain(Console& console, Reflection_list*& head) {
  console.clear_screen();
  console.empty_line();
  console.line(" Type the twin component number to rename:");
  int32_t old_number = 0;
  console.read_number(old_number);
  console.line(" Type the new twin component number:");
  int32_t new_number = no_number;
  console.read_number(new_number);
  if (new_number != no_number) {
    if (valid_rename(old_number, new_number)) {
      rename_component(head, old_number, new_number);
    } else {
      console.line(" Invalid twin component number; nothing was renamed.");
      console.wait_for_key();
    }
  }
  console.clear_screen();
}

void transform_twin(Console& console, Reflection_list*& head) {
  console.clear_screen();
  console.empty_line();
  console.line(" Type the twin component number to be transformed (0 for all) [0]:");
  int32_t number = 0;
  console.read_number(number);
  console.empty_line();
  console.line(" Type the transformation matrix in SHELXL format (e.g. -1 0 0 0 -1 0 0 0 -1):");
  const Index_matrix matrix = read_matrix(console);
  console.empty_line();
  transform_component(head, number, matrix);
  if (number == 0) {
    console.line(" All twin components were transformed.");
  } else {
    console.line(" The twin component " + format_int(number) + " has been transformed.");
  }
  console.line(" Applied transformation matrix: " + bracketed_matrix(matrix));
  sort_and_wait(console, head);
}

void add_inversion_twin(Console& console, Reflection_list*& head, int32_t& reflection_count) {
  console.clear_screen();
  console.empty_line();
  console.line(" Type the twin component number to be twinned:");
  int32_t number = 0;
  console.read_number(number);
  // A negative number would match members as if they were main nodes and break the chains.
  if (number < 0) {
    console.line(" Invalid twin component number; nothing was added.");
    console.wait_for_key();
    console.clear_screen();
    return;
  }
  console.empty_line();
  console.line(" Type the twin law in SHELXL format (e.g. -1 0 0 0 -1 0 0 0 -1):");
  const Index_matrix twin_law = read_matrix(console);
  console.empty_line();
  const Added_component added = add_twin_component(head, number, twin_law, reflection_count);
  console.line(" The new twin component label: " + format_int(added.label));
  console.line(" The applied twin law: " + bracketed_matrix(twin_law));
  sort_and_wait(console, head);
}
