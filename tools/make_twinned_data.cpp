// make_twinned_data RECIPE FILE [LINES]: writes a synthetic HKLF 4 data set with a known twin
// law and fraction (see tools/twinned_data.cpp for the recipes); with LINES, the first LINES
// lines only.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/twinned_data.h"

int main(int argc, char** argv) {
  Twinned_data_recipe recipe;
  if (argc < 3 || argc > 4 || !named_recipe(argv[1], recipe)) {
    std::string names;
    for (const std::string& n : recipe_names()) names += " " + n;
    std::fprintf(stderr, "usage: make_twinned_data RECIPE FILE [LINES]; recipes:%s\n",
                 names.c_str());
    return 1;
  }
  std::vector<Measured_reflection> lines = make_twinned_data(recipe);
  if (argc == 4) {
    const unsigned long count = std::strtoul(argv[3], nullptr, 10);
    if (count < lines.size()) lines.resize(count);
  }
  const std::string text = hklf4_text(lines);
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size() ||
      std::fclose(out) != 0) {
    std::fprintf(stderr, "make_twinned_data: cannot write %s\n", argv[2]);
    return 2;
  }
  std::fprintf(stderr, "%zu lines\n", lines.size());
  return 0;
}
