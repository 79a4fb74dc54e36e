// A CIF file parsed by gemmi's CIF parser into plain values: the items of each data block as
// text, and, where asked, each block read as a small-molecule structure. gemmi's CIF document
// types build with every compiler only under C++17, so the parser lives in a translation unit
// of its own (built as C++17) behind this header, which both standards read.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gemmi/small.hpp>

// One data block. Tags are in lower case; values are text with the quotes taken off, and
// the CIF's null values ? and . are empty.
struct Cif_block_values {
  struct Loop {
    std::vector<std::string> tags;
    std::vector<std::string> values;  // row by row
    std::size_t width() const { return tags.size(); }
    std::size_t length() const { return tags.empty() ? 0 : values.size() / tags.size(); }
    // The column of a tag (any case), or -1.
    int column(std::string_view tag) const;
  };
  std::string name;
  std::vector<std::pair<std::string, std::string>> pairs;
  std::vector<Loop> loops;

  // The value of a single item (tag value), or null.
  const std::string* value(std::string_view tag) const;
  // The loop that holds the tag, or null.
  const Loop* loop_with(std::string_view tag) const;
  // The values of a tag in a loop, or the single value of a pair, or nothing.
  std::vector<std::string> values_of(std::string_view tag) const;
};

struct Cif_file {
  std::vector<Cif_block_values> blocks;
  // One per block, when asked for: the block's atom sites, cell, dispersion corrections and
  // wavelength as gemmi's small-molecule reader takes them.
  std::vector<gemmi::SmallStructure> structures;
};

// The parser's reason when the text is no CIF; empty on success.
std::string read_cif_text(std::string_view text, const std::string& name, Cif_file& file,
                          bool with_structures);
