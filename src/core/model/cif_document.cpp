// The CIF parser and the small-molecule reader of gemmi, with their documents turned into
// plain values (this file is compiled as C++17; see cif_document.h).
#include "model/cif_document.h"

#include <gemmi/cif.hpp>
// The small-molecule reader's header also holds a writer, whose number formatting would need
// the stb library; the C library's snprintf serves it instead (nothing here writes).
#define USE_STD_SNPRINTF
#include <gemmi/smcif.hpp>

#include <algorithm>
#include <exception>

namespace cif = gemmi::cif;

namespace {

// Parses CIF text and copies every block into plain strings, on which the lookups then work
// without the parser's document. A lookup by tag compares case-insensitively and takes the first
// match, so a repeated tag yields its earliest occurrence. The pointers that lookups return point
// into the block's own vectors and hold only while these are neither changed nor destroyed.
bool same_tag(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Folds only A to Z, independent of the locale.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

Cif_block_values values_of_block(const cif::Block& block) {
  Cif_block_values result;
  result.name = block.name;
  for (const cif::Item& item : block.items) {
    // Only pairs and loops are copied; other kinds of item, such as comments, are skipped.
    if (item.type == cif::ItemType::Pair) {
      result.pairs.emplace_back(gemmi::to_lower(item.pair[0]), cif::as_string(item.pair[1]));
    } else if (item.type == cif::ItemType::Loop) {
      Cif_block_values::Loop loop;
      for (const std::string& tag : item.loop.tags) loop.tags.push_back(gemmi::to_lower(tag));
      loop.values.reserve(item.loop.values.size());
      for (const std::string& value : item.loop.values)
        loop.values.push_back(cif::as_string(value));
      result.loops.push_back(std::move(loop));
    }
  }
  return result;
}

}  // namespace

int Cif_block_values::Loop::column(std::string_view tag) const {
  for (std::size_t i = 0; i < tags.size(); ++i)
    if (same_tag(tags[i], tag)) return static_cast<int>(i);
  return -1;
}

// Searches the pairs alone: a tag that stands in a loop gives null here, even if the loop has a
// single row.
const std::string* Cif_block_values::value(std::string_view tag) const {
  for (const auto& pair : pairs)
    if (same_tag(pair.first, tag)) return &pair.second;
  return nullptr;
}

const Cif_block_values::Loop* Cif_block_values::loop_with(std::string_view tag) const {
  for (const Loop& loop : loops)
    if (loop.column(tag) >= 0) return &loop;
  return nullptr;
}

std::vector<std::string> Cif_block_values::values_of(std::string_view tag) const {
  std::vector<std::string> result;
  // A loop takes precedence over a pair of the same tag.
  if (const Loop* loop = loop_with(tag)) {
    const std::size_t column = static_cast<std::size_t>(loop->column(tag));
    // Values lie row by row: with 3 tags, column 1 of row 2 is values[2 * 3 + 1], the eighth
    // value.
    for (std::size_t row = 0; row < loop->length(); ++row)
      result.push_back(loop->values[row * loop->width() + column]);
  } else if (const std::string* single = value(tag)) {
    result.push_back(*single);
  }
  return result;
}

std::string read_cif_text(std::string_view text, const std::string& name, Cif_file& file,
                          bool with_structures) {
  // Emptied first, so nothing of an earlier reading remains.
  file = Cif_file();
  try {
    cif::Document document = cif::read_memory(text.data(), text.size(), name.c_str());
    for (const cif::Block& block : document.blocks) {
      // Both vectors grow in the same pass, so structures[i] belongs to blocks[i] when structures
      // are asked for.
      file.blocks.push_back(values_of_block(block));
      if (with_structures) file.structures.push_back(gemmi::make_small_structure_from_block(block));
    }
  } catch (const std::exception& e) {
    // Drops the blocks converted before the exception, so a failure never hands back part of a
    // file.
    file = Cif_file();
    return std::string("not a CIF file: ") + e.what();
  }
  return std::string();
}
