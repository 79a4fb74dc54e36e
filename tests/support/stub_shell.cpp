// Stands in for cmd.exe when the tests run the Windows program: "cls" writes the clear
// marker, so that the screens can be compared with those of the stub clear elsewhere.
#include <cstdio>
#include <cstring>

#include "clear_marker.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "cls") == 0) {
      std::printf("%s\n", clear_marker);
      return 0;
    }
  }
  return 1;
}
