// Entry point: --help and --version, the batch verbs, the console on the standard streams, and
// the one place where a stop of the program (or running out of memory) becomes a message and an
// exit status.
#include <cstdio>
#include <exception>
#include <iostream>
#include <new>
#include <string>

#include "batch/batch.h"
#include "console/console.h"
#include "console/menu.h"
#include "console/terminal.h"
#include "files/file_names.h"
#include "list/node_pool.h"

namespace {

// What no part of the program caught: a message and status 2, never an abort.
int stopped_by(const std::string& reason) {
  std::cout.flush();
  std::cerr << "dravelkorn: " << reason << "; the program stopped.\n";
  return 2;
}

// Runs the work and gives its status; what escapes it stops the program with a message.
template <typename Work>
int stopping_on_errors(Work work) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    return stopped_by("out of memory");
  } catch (const std::exception& error) {
    return stopped_by(error.what());
  } catch (...) {
    return stopped_by("an unexpected error");
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  use_utf8_arguments(argc, argv);
  use_utf8_console();
  const std::string input_file_name = argc > 1 ? argv[1] : "";
  // Only these exact words are options or verbs; every other first argument names the file to
  // open (./info opens a file named info).
  if (input_file_name == "--help" || input_file_name == "-h") {
    std::cout << help_text(verb_help_lines());
    return 0;
  }
  if (input_file_name == "--version") {
    std::cout << version_text();
    return 0;
  }
  if (is_verb_name(input_file_name)) {
    return stopping_on_errors([&] { return run_verb(argc, argv); });
  }
  // A misspelt verb is not a missing file: no screen is cleared for it.
  if (!input_file_name.empty() && !file_exists(input_file_name)) {
    const std::string verb = verb_near(input_file_name);
    if (!verb.empty()) {
      std::cerr << "dravelkorn: unknown command '" << input_file_name << "' (did you mean " << verb
                << "?)\n";
      return 1;
    }
  }
  Console console = Console::standard();
  return stopping_on_errors([&] {
    try {
      // A list of millions of nodes is not walked once more at exit just to free it: the
      // pool's blocks go with the process. Where the pool checks for leaks, the list is freed.
      return run_program(console, input_file_name, pool_checks_leaks());
    } catch (const Program_stop& stop) {
      std::cout.flush();
      if (!stop.message.empty()) std::cerr << stop.message << '\n';
      return stop.status;
    }
  });
}
