// Start-up and the menu loop. One table drives both the menu lines and the dispatch.
#include "app/menu.h"

#include <functional>
#include <iostream>

#include "components/component_commands.h"
#include "console/summary.h"
#include "output/fcf_command.h"
#include "output/save_command.h"
#include "reflections/hklf5_reader.h"
#include "reflections/reload.h"
#include "reflections/sort.h"
#include "stats/merge_command.h"
#include "stats/statistics_command.h"
#include "symmetry/point_group_command.h"

namespace {

// The references lead to run_program's own variables, so a list head or count that a command
// replaces is seen by the next pass of the loop and by the clean-up after a stop.
struct Menu_state {
  Console& console;
  const std::string& input_file_name;
  Reflection_list*& head;
  int32_t& point_group;
  int32_t& reflection_count;
};

// A command that only reads the list leaves the summary as it was: the menu then draws it
// again without another walk over the list.
enum class Data_use { reads, may_change };

struct Menu_entry {
  char letter;
  const char* text;
  Data_use data;
  void (*run)(Menu_state&);
};

// Table order is screen order. Letters must be upper case, because the typed one is raised before
// the comparison, and a command that alters the list must be marked may_change, or the menu goes
// on showing old figures.
const Menu_entry menu_entries[] = {
    {'C', " [C] Change crystallographic point group", Data_use::may_change,
     [](Menu_state& s) { change_point_group(s.console, s.head, s.point_group); }},
    {'T', " [T] Statistics", Data_use::reads,
     [](Menu_state& s) { show_detailed_statistics(s.console, s.head, s.point_group); }},
    {'M', " [M] Merge data", Data_use::may_change,
     [](Menu_state& s) { merge_data(s.console, s.head, s.reflection_count); }},
    {'D', " [D] Delete Nth twin component", Data_use::may_change,
     [](Menu_state& s) { delete_domain(s.console, s.head, s.reflection_count, s.point_group); }},
    {'R', " [R] Rename Nth twin component", Data_use::may_change,
     [](Menu_state& s) { rename_domain(s.console, s.head); }},
    {'A', " [A] Add new twin component to Nth twin component", Data_use::may_change,
     [](Menu_state& s) { add_inversion_twin(s.console, s.head, s.reflection_count); }},
    {'I', " [I] Apply transformation matrix", Data_use::may_change,
     [](Menu_state& s) { transform_twin(s.console, s.head); }},
    {'S', " [S] Save file", Data_use::reads,
     [](Menu_state& s) { save_file(s.console, s.head); }},
    {'F', " [F] FCF to HKL", Data_use::reads, [](Menu_state& s) { fcf_to_hkl(s.console); }},
    {'X', " [X] Reload initial dataset", Data_use::may_change,
     [](Menu_state& s) {
       // The group goes back to 1, the value a session starts with, only if the reload reports
       // success.
       if (reload_file(s.console, s.input_file_name, s.head, s.reflection_count)) s.point_group = 1;
     }},
    {'E', " [E] or [Ctrl+C] Exit", Data_use::reads,
     [](Menu_state& s) {
       if (s.console.ask_confirmation() == 'Y') stop_program(0, {});
     }},
};

}  // namespace

// The loop has no way out of its own: it ends only when something it calls throws, as on a
// confirmed exit.
void show_main_menu(Console& console, const std::string& input_file_name, Reflection_list*& head,
                    int32_t& point_group, int32_t& reflection_count) {
  Menu_state state{console, input_file_name, head, point_group, reflection_count};
  Dataset_summary summary;
  bool summary_current = false;
  for (;;) {
    console.empty_line();
    console.line(" Dravelkorn, version 1.1.2, 21.08.2018");
    console.empty_line();
    // After T the saved summary is drawn again; after M the flag is false and the list is walked
    // anew. Group and count are passed separately, so they are current on every pass.
    if (!summary_current) summary = summarize_dataset(head);
    summary_current = true;
    show_summary(console, input_file_name, summary, point_group, reflection_count);
    console.empty_line();
    for (const Menu_entry& entry : menu_entries) console.line(entry.text);
    console.empty_line();
    const std::string command = console.get_command();
    // Only the first character counts: "merge" gives M. substr accepts an empty command, which
    // then matches no entry.
    const char letter = to_upper(command.substr(0, 1))[0];
    for (const Menu_entry& entry : menu_entries) {
      if (entry.letter == letter) {
        if (entry.data == Data_use::may_change) summary_current = false;
        entry.run(state);
        break;
      }
    }
    console.clear_screen();
  }
}

int run_program(Console& console, const std::string& input_file_name, bool free_at_stop) {
  console.clear_screen();
  const std::string name = file_name_of(input_file_name);
  // An empty name and one of blanks only both give npos here, and end with the usage line and
  // status 0.
  if (name.find_first_not_of(' ') == std::string::npos) {
    console.line(" Usage: dravelkorn.exe input_file");
    return 0;
  }
  Reflection_list* head = nullptr;
  int32_t reflection_count = 0;
  int32_t point_group = 1;
  const std::string error = readhklf5(name, head, reflection_count);
  if (!error.empty()) stop_program(2, "dravelkorn: " + name + ": " + error);
  try {
    console.line(" Sorting reflections...");
    sort_reflections(head);
    console.clear_screen();
    show_main_menu(console, input_file_name, head, point_group, reflection_count);
  } catch (...) {
    // Once the list is read, every end of the session comes through here, a normal exit included,
    // since the menu does not return. The bare throw keeps the exception's type, so main still
    // finds the status in Program_stop.
    if (free_at_stop) free_list(head);
    throw;
  }
}
