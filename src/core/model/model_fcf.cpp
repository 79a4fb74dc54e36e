// FCF files read as CIF through gemmi's parser, by the item names of the IUCr core
// dictionary, so that the column order and the number format of the LIST do not matter.
#include "model/model_fcf.h"

#include <gemmi/numb.hpp>

#include <cmath>
#include <cstdio>
#include <limits>

#include "files/input_file.h"
#include "model/cif_crystal.h"
#include "model/cif_document.h"

namespace {

// Recognises CIF text by its first meaningful line and turns the reflection loop of an FCF into
// model data. Reading runs from file to text to parsed blocks, then picks the first block with a
// reflection loop, checks its columns, reads cell and symmetry, and only then converts the rows. A
// structural fault ends the reading with an error, whereas a row whose measurements cannot be used
// is merely counted and left out. This limit is 1 GiB, which the size message gives as 1024 MiB.
constexpr std::size_t max_fcf_size = std::size_t{1} << 30;

// Only the text is lowered, so word must be given in lower case. It tests a prefix and not a whole
// word: DATA_abc matches data_.
bool starts_with_word(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = text[i];
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != word[i]) return false;
  }
  return true;
}

// A value as a number; NaN for ? and . and for text that is no number.
double number(const std::string& value) {
  if (value.empty()) return std::numeric_limits<double>::quiet_NaN();
  return gemmi::cif::as_number(value);
}

}  // namespace

// The first line that is neither blank nor a comment decides; text with no such line is not CIF.
bool is_cif_text(std::string_view text) {
  text = without_byte_order_mark(text);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // Moved on before the continues below, or a blank line would be read forever. A last line
    // without a newline puts pos past the end, which stops the loop.
    pos = end + 1;
    // The carriage return is included so that an empty line with a CRLF ending counts as blank.
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) continue;
    line.remove_prefix(first);
    if (line[0] == '#') continue;
    return starts_with_word(line, "data_");
  }
  return false;
}

// Looks at the first 65536 bytes only, so the data_ line must start within them. False covers both
// a file that did not open and one that is not CIF; error is passed to the opening call to tell
// them apart.
bool is_cif_file(const std::string& name, std::string& error) {
  std::FILE* file = open_input_file(name, error);
  if (file == nullptr) return false;
  std::string head(std::size_t{65536}, '\0');
  const std::size_t got = std::fread(head.data(), 1, head.size(), file);
  std::fclose(file);
  head.resize(got);
  return is_cif_text(head);
}

Model_read_result read_model_fcf_text(std::string_view text, const std::string& source) {
  Model_read_result result;
  Cif_file file;
  result.error = read_cif_text(text, source, file, false);
  if (!result.error.empty()) return result;
  const Cif_block_values* block = nullptr;
  for (const Cif_block_values& candidate : file.blocks) {
    if (candidate.loop_with("_refln_index_h") != nullptr) {
      block = &candidate;
      break;
    }
  }
  if (block == nullptr) {
    result.error = "no loop of reflections (_refln_index_h): no FCF file";
    return result;
  }
  // Set before the checks that follow, so that their errors still carry the fact that a reflection
  // loop was found.
  result.reflection_loop = true;
  if (const std::string* code = block->value("_shelx_refln_list_code")) {
    const double value = number(*code);
    if (std::isfinite(value)) result.list_code = static_cast<int32_t>(value);
  }

  // Cannot be null, as the block was chosen by this same lookup.
  const Cif_block_values::Loop& loop = *block->loop_with("_refln_index_h");
  const int h = loop.column("_refln_index_h");
  const int k = loop.column("_refln_index_k");
  const int l = loop.column("_refln_index_l");
  const int fo2 = loop.column("_refln_F_squared_meas");
  const int sigma = loop.column("_refln_F_squared_sigma");
  const int fc2 = loop.column("_refln_F_squared_calc");
  const int fc = loop.column("_refln_F_calc");
  const int status = loop.column("_refln_observed_status");
  // The h column needs no test because the loop was found by it. An index kept in another loop
  // gives -1 here, since rows of separate loops cannot be matched up.
  if (k < 0 || l < 0) {
    result.error = "_refln_index_h, _refln_index_k and _refln_index_l are not in one loop";
    return result;
  }
  if (fo2 < 0 || sigma < 0) {
    result.error =
        "the reflections have no _refln_F_squared_meas and _refln_F_squared_sigma "
        "(an FCF file of LIST 4 or LIST 6 holds them)";
    return result;
  }
  // The squared column is preferred; plain F is used only where it is missing.
  const bool squared = fc2 >= 0;
  if (!squared && fc < 0) {
    result.error =
        "the reflections have no _refln_F_squared_calc or _refln_F_calc "
        "(an FCF file of LIST 4 or LIST 6 holds one of them)";
    return result;
  }

  Model_data& data = result.data;
  data.source = source;
  result.error = read_block_cell(*block, data.cell);
  if (result.error.empty()) result.error = set_model_symmetry(*block, data);
  if (!result.error.empty()) return result;

  data.reflections.reserve(loop.length());
  for (std::size_t row = 0; row < loop.length(); ++row) {
    // The column must not be negative: the cast would turn -1 into a huge offset. The tests above
    // ensure this for all but the optional status, which is tested at its use.
    const auto value = [&](int column) -> const std::string& {
      return loop.values[row * loop.width() + static_cast<std::size_t>(column)];
    };
    // Comes before the index check, so a row marked this way cannot fail the whole reading by its
    // indices.
    if (status >= 0 && value(status) == "-") {
      ++result.rows_left_out;
      continue;
    }
    const double indices[3] = {number(value(h)), number(value(k)), number(value(l))};
    bool whole = true;
    for (double index : indices) {
      // floor rejects 2.5 and keeps -3, and the bound keeps the casts to int32_t below in range.
      whole = whole && std::isfinite(index) && index == std::floor(index) &&
              std::fabs(index) < 2147483647.0;
    }
    // Unlike a missing intensity, a bad index ends the reading. The row number counts from 1 and
    // includes rows left out.
    if (!whole) {
      result.error =
          "reflection row " + std::to_string(row + 1) + ": the indices are not whole numbers";
      return result;
    }
    Model_reflection reflection;
    reflection.hkl = {static_cast<int32_t>(indices[0]), static_cast<int32_t>(indices[1]),
                      static_cast<int32_t>(indices[2])};
    reflection.fo2 = number(value(fo2));
    reflection.sigma = number(value(sigma));
    const double calculated = number(value(squared ? fc2 : fc));
    // Squaring loses the sign of F, so -12.5 and 12.5 both give 156.25.
    reflection.fc2 = squared ? calculated : calculated * calculated;
    // The sigma must be above 0, so both 0 and negative values drop the row.
    if (!std::isfinite(reflection.fo2) || !std::isfinite(reflection.sigma) ||
        !std::isfinite(reflection.fc2) || !(reflection.sigma > 0.0)) {
      ++result.rows_left_out;
      continue;
    }
    data.reflections.push_back(reflection);
  }
  // Rows may all have been left out above; an empty model is an error, not a success.
  if (data.reflections.empty()) result.error = "no reflection with Fo^2, sigma and Fc";
  return result;
}

Model_read_result read_model_fcf(const std::string& file_name) {
  std::string text;
  Model_read_result result;
  result.error = read_text_file(file_name, max_fcf_size, text);
  if (!result.error.empty()) return result;
  return read_model_fcf_text(text, file_name);
}

// Keeps the order of the reflections, one row each, and narrows the doubles to float, about seven
// significant digits. The calculated values are not carried over.
std::vector<Fcf_row> hkl_rows(const Model_data& data) {
  std::vector<Fcf_row> rows;
  rows.reserve(data.reflections.size());
  for (const Model_reflection& r : data.reflections) {
    rows.push_back(
        {r.hkl.h, r.hkl.k, r.hkl.l, static_cast<float>(r.fo2), static_cast<float>(r.sigma)});
  }
  return rows;
}
