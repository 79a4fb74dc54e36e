// Entry point: the console on the standard streams, and the one place where a stop of the
// program (or running out of memory) becomes a message and an exit status.
#include <cstdio>
#include <iostream>
#include <new>
#include <string>

#include "app/menu.h"
#include "console/console.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::string input_file_name = argc > 1 ? argv[1] : "";
  Console console = Console::standard();
  try {
    // A list of millions of nodes is not walked once more at exit just to free it.
    return run_program(console, input_file_name, false);
  } catch (const Program_stop& stop) {
    std::cout.flush();
    if (!stop.message.empty()) std::cerr << stop.message << '\n';
    return stop.status;
  } catch (const std::bad_alloc&) {
    std::cout.flush();
    std::cerr << "dravelkorn: out of memory; the program stopped.\n";
    return 2;
  }
}
