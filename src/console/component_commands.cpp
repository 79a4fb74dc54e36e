// Menu commands D, R, I and A: the dialogues around the component edits, with their prompts
// and reports.
#include "console/component_commands.h"

#include <cstdint>
#include <optional>
#include <string>

#include "console/step_lines.h"
#include "text/number_forms.h"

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

// The nine elements start at 0, so those the answer leaves unset are 0. A matrix with
// determinant 0 (the zero matrix that "/" leaves among them) would map indices onto 0 0 0, at
// which reading the saved file stops: it is refused as other invalid input is, and the nine
// values are read again.
Index_matrix read_matrix(Console& console) {
  Index_matrix matrix{};
  console.read_integer_list(matrix.data(), static_cast<int>(matrix.size()));
  while (is_singular(matrix)) {
    console.line(" Invalid input. Type nine integers:");
    console.read_integer_list(matrix.data(), static_cast<int>(matrix.size()));
  }
  return matrix;
}

// Asks for the scope until the answer starts with N, O, A or C (either case); nothing for C.
std::optional<Delete_scope> ask_scope(Console& console) {
  for (;;) {
    console.empty_line();
    console.line(" Which refections to delete:");
    console.empty_line();
    console.line(" [N] Non-overlapping");
    console.line(" [O] Overlapping");
    console.line(" [A] All");
    console.line(" [C] Cancel");
    switch (to_upper(console.get_command().substr(0, 1))[0]) {
      case 'N':
        return Delete_scope::non_overlapping;
      case 'O':
        return Delete_scope::overlapping;
      case 'A':
        return Delete_scope::all;
      case 'C':
        return std::nullopt;
      default:
        break;
    }
  }
}

// Opens a dialogue on a clear screen with the question for a component number; 0 when the
// answer holds none.
int32_t ask_component_number(Console& console, const std::string& question) {
  console.clear_screen();
  console.empty_line();
  console.line(question);
  int32_t number = 0;
  console.read_number(number);
  return number;
}

// The question for a matrix, its nine elements, and an empty line after them.
Index_matrix ask_matrix(Console& console, const std::string& what) {
  console.empty_line();
  console.line(" Type " + what + " in SHELXL format (e.g. -1 0 0 0 -1 0 0 0 -1):");
  const Index_matrix matrix = read_matrix(console);
  console.empty_line();
  return matrix;
}

void refuse_addition(Console& console) {
  console.line(" Invalid twin component number; nothing was added.");
  console.wait_for_key();
  console.clear_screen();
}

}  // namespace

void delete_domain(Console& console, Data_set& data) {
  const Step_lines steps(console, data);
  console.clear_screen();
  console.empty_line();
  console.line(" Type the twin component number to be deleted:");
  int32_t number = 0;
  Console::read_number_from(to_upper(console.get_command()), number);
  const std::optional<Delete_scope> scope = ask_scope(console);
  if (!scope) {
    // The list is sorted again after a cancelled deletion too (ties change places).
    data.sort();
  } else if (!data.delete_component(number, *scope)) {
    console.line(" No reflections left. The program stopped.");
    stop_program(0, {});
  }
  console.clear_screen();
}

void rename_domain(Console& console, Data_set& data) {
  const int32_t old_number =
      ask_component_number(console, " Type the twin component number to rename:");
  console.line(" Type the new twin component number:");
  int32_t new_number = no_number;
  console.read_number(new_number);
  if (new_number != no_number && !data.rename_component(old_number, new_number).done()) {
    console.line(" Invalid twin component number; nothing was renamed.");
    console.wait_for_key();
  }
  console.clear_screen();
}

void transform_twin(Console& console, Data_set& data) {
  const Step_lines steps(console, data);
  const int32_t number = ask_component_number(
      console, " Type the twin component number to be transformed (0 for all) [0]:");
  const Index_matrix matrix = ask_matrix(console, "the transformation matrix");
  if (number == 0) {
    console.line(" All twin components were transformed.");
  } else {
    console.line(" The twin component " + format_int(number) + " has been transformed.");
  }
  console.line(" Applied transformation matrix: " + bracketed_matrix(matrix));
  data.transform_component(number, matrix);
  console.wait_for_key();
  console.clear_screen();
}

void add_inversion_twin(Console& console, Data_set& data) {
  const Step_lines steps(console, data);
  const int32_t number =
      ask_component_number(console, " Type the twin component number to be twinned:");
  if (twin_source_refusal(number) != Component_refusal::none) {
    refuse_addition(console);
    return;
  }
  const Index_matrix twin_law = ask_matrix(console, "the twin law");
  // The lines name the new label before the sort that follows the addition.
  const int32_t label = data.new_component_label();
  if (new_label_refusal(label) != Component_refusal::none) {
    refuse_addition(console);
    return;
  }
  console.line(" The new twin component label: " + format_int(label));
  console.line(" The applied twin law: " + bracketed_matrix(twin_law));
  data.add_twin_component(number, twin_law);
  console.wait_for_key();
  console.clear_screen();
}
