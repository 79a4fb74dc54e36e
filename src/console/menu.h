// The main menu loop: banner, summary, the eleven command lines, one command letter; and the
// --help and --version texts, which describe the same commands.
#pragma once

#include <string>

#include "console/console.h"
#include "data_set/data_set.h"

// Runs until a command stops the program (by Program_stop).
[[noreturn]] void show_main_menu(Console& console, const std::string& input_file_name,
                                 Data_set& data);

// The whole program after the arguments have been looked at: start-up and menu loop.
// Returns the exit status; end of input and the other stops arrive as Program_stop. With
// free_at_stop the list is freed before a stop goes on (in-process runs); the program itself
// leaves it to the end of the process, which takes all its memory back at once.
int run_program(Console& console, const std::string& input_file_name, bool free_at_stop = true);

// What --version and --help print.
std::string version_text();
// batch_lines lists the batch verbs, one line each.
std::string help_text(const std::string& batch_lines = {});
