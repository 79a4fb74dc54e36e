// Finding the unit cell in the text of an instruction, parameter or CIF file.
#include "crystal/cell_file.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gemmi/symmetry.hpp>

#include "files/input_file.h"
#include "model/cif_document.h"
#include "text/line_reader.h"

namespace {

// A carriage return counts as blank, so one left at the end of a line never sticks to the last
// word.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// The words are views into the caller's text and last only as long as it does. A blank line gives
// an empty vector, so callers test for that before reading words[0].
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_blank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !is_blank(line[i])) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// A number as CIF and SHELX write it; a standard uncertainty "(12)" after it is dropped.
std::optional<double> number_of(std::string_view word) {
  // "5.431(12)" is cut to "5.431"; a word that starts with the parenthesis becomes empty and is
  // refused below.
  const std::size_t parenthesis = word.find('(');
  if (parenthesis != std::string_view::npos) word = word.substr(0, parenthesis);
  // std::from_chars takes a leading minus sign but not a plus.
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // The whole word must be used up, so "90deg" is no number. from_chars also reads "inf" and
  // "nan", which the finite test turns away.
  if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// Only the word is folded to upper case, so the keyword must be passed in capitals.
bool same_word_any_case(std::string_view word, std::string_view keyword) {
  if (word.size() != keyword.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = word[i] >= 'a' && word[i] <= 'z' ? static_cast<char>(word[i] - 32) : word[i];
    if (c != keyword[i]) return false;
  }
  return true;
}

// The caller must make sure that v holds at least first + 6 values.
Unit_cell cell_from(const std::vector<double>& v, std::size_t first) {
  return {v[first], v[first + 1], v[first + 2], v[first + 3], v[first + 4], v[first + 5]};
}

// An empty result means that this line gives no cell and the search may go on with the next one.
std::optional<Cell_read_result> from_cell_line(std::string_view line, int line_number) {
  const std::vector<std::string_view> words = words_of(line);
  if (words.empty() || !same_word_any_case(words[0], "CELL")) return std::nullopt;
  std::vector<double> numbers;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::optional<double> number = number_of(words[i]);
    // The first word that is not a number ends the list, so text after the values does no harm.
    if (!number) break;
    numbers.push_back(*number);
  }
  if (numbers.size() < 6) return std::nullopt;
  Cell_read_result result;
  result.source = "CELL line " + std::to_string(line_number);
  if (numbers.size() == 6) {
    result.cell = cell_from(numbers, 0);
    result.note = result.source +
                  " has six numbers, read as a b c alpha beta gamma (a SHELX CELL line has "
                  "seven: lambda a b c alpha beta gamma)";
    return result;
  }
  // Seven or more numbers are left here; those after the seventh are ignored.
  const Unit_cell with_volume = cell_from(numbers, 0);
  const double volume = cell_volume(with_volume);
  // For 10 10 10 90 90 90 1003 the volume is 1000 and the difference 3 is within 5, so the first
  // six are the cell. For 0.71073 10 11 12 90 90 90 the first six would describe a cell of about
  // 16, far from 90, so the first number is the wavelength. Six values without a usable volume
  // also lead to the wavelength reading.
  if (volume > 0.0 && std::isfinite(volume) && std::fabs(numbers[6] - volume) <= 0.005 * volume) {
    result.cell = with_volume;
  } else {
    result.cell = cell_from(numbers, 1);
    result.wavelength = numbers[0];
    result.wavelength_given = true;
  }
  return result;
}

// The CIF items, each "name value" on one line.
std::optional<Cell_read_result> from_cif_items(std::string_view text) {
  const char* names[] = {"_cell_length_a",
                         "_cell_length_b",
                         "_cell_length_c",
                         "_cell_angle_alpha",
                         "_cell_angle_beta",
                         "_cell_angle_gamma",
                         "_diffrn_radiation_wavelength"};
  double values[7] = {};
  bool found[7] = {};
  for_each_line(text, [&](std::string_view line) {
    const std::vector<std::string_view> words = words_of(line);
    if (words.size() >= 2) {
      for (int i = 0; i < 7; ++i) {
        // The first readable value of an item wins. An item whose value is no number, such as "?",
        // stays open, so a later line can still supply it.
        if (found[i] || words[0] != names[i]) continue;
        if (const std::optional<double> number = number_of(words[1])) {
          values[i] = *number;
          found[i] = true;
        }
      }
    }
  });
  // Only the six cell items are required; the wavelength, the seventh, may be absent.
  for (int i = 0; i < 6; ++i) {
    if (!found[i]) return std::nullopt;
  }
  Cell_read_result result;
  result.cell = {values[0], values[1], values[2], values[3], values[4], values[5]};
  result.source = "CIF _cell_ items";
  if (found[6]) {
    result.wavelength = values[6];
    result.wavelength_given = true;
  }
  return result;
}

// Declared ahead because read_cell_text calls it before its definition in the reopened unnamed
// namespace.
Cell_read_result read_cell_only(std::string_view text);

// The lines of a text, without their line ends.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  for_each_line(text, [&](std::string_view line) { lines.push_back(line); });
  return lines;
}

struct Found_symmetry {
  std::string space_group;
  std::string source;
  std::string note;
};

// The space group of a set of operations (general positions), where it is one of gemmi's
// settings of the International Tables.
void match_operations(gemmi::GroupOps ops, Found_symmetry& found) {
  const gemmi::SpaceGroup* group = gemmi::find_spacegroup_by_ops(ops);
  if (group == nullptr) {
    // The note quotes found.source, so callers set the source before they call this.
    found.note = found.source + ": the operations are those of no space group setting known";
  } else {
    found.space_group = group->xhm();
  }
}

// SHELX: LATT N (N > 0 centrosymmetric, N < 0 not; |N| = 1 P, 2 I, 3 R obverse, 4 F, 5 A, 6 B,
// 7 C; LATT 1 where the line is missing) and one SYMM line per operation besides the identity
// (and, for a centrosymmetric group, besides those that the inversion gives).
std::optional<Found_symmetry> from_latt_symm(std::string_view text) {
  int latt = 1;
  bool latt_given = false;
  std::vector<std::string> symm;
  for (const std::string_view line : lines_of(text)) {
    const std::vector<std::string_view> words = words_of(line);
    if (words.empty()) continue;
    if (same_word_any_case(words[0], "LATT") && words.size() >= 2 && !latt_given) {
      const std::optional<double> n = number_of(words[1]);
      // Whole numbers from 1 to 7 in size pass, which keeps the index into centrings below within
      // its seven entries; 0, 1.5 and 8 end the search with a note.
      if (!n || *n != std::floor(*n) || std::fabs(*n) < 1 || std::fabs(*n) > 7) {
        return Found_symmetry{
            "", "LATT line",
            "LATT " + std::string(words[1]) + " is not a lattice type (1 to 7, or -1 to -7)"};
      }
      latt = static_cast<int>(*n);
      latt_given = true;
    } else if (same_word_any_case(words[0], "SYMM")) {
      // SYMM is the first word, so the first S of the line begins it. The rest of the line is kept
      // whole, since a triplet may have blanks between its parts.
      const std::size_t at = line.find_first_of("Ss");
      symm.emplace_back(line.substr(at + 4));
    }
  }
  // An empty result lets read_cell_text try the CIF loop instead.
  if (!latt_given && symm.empty()) return std::nullopt;
  Found_symmetry found;
  found.source = (latt_given ? "LATT " + std::to_string(latt) : std::string("no LATT (LATT 1)")) +
                 " and " + std::to_string(symm.size()) + " SYMM line" +
                 (symm.size() == 1 ? "" : "s");
  gemmi::GroupOps ops;
  // SYMM lines leave out the identity, so it is put in by hand.
  ops.sym_ops.push_back(gemmi::Op::identity());
  try {
    for (const std::string& triplet : symm) ops.sym_ops.push_back(gemmi::parse_triplet(triplet));
  } catch (const std::exception& e) {
    found.note = found.source + ": " + e.what();
    return found;
  }
  // The inversion goes in before the group is completed, so that its products with the other
  // operations are covered. LATT 1 with the single line -x, 1/2+y, 1/2-z gives four operations:
  // the identity, this one and the inverted form of both.
  if (latt > 0) ops.add_inversion();
  static const char centrings[] = {'P', 'I', 'R', 'F', 'A', 'B', 'C'};
  // The sign has done its work above; the size alone picks the centring, so -7 takes entry 6, C.
  ops.cen_ops = gemmi::centring_vectors(centrings[std::abs(latt) - 1]);
  try {
    ops.add_missing_elements();
  } catch (const std::exception& e) {
    found.note = found.source + ": " + e.what();
    return found;
  }
  match_operations(ops, found);
  return found;
}

// A CIF's loop of symmetry operations (the general positions as x,y,z triplets).
std::optional<Found_symmetry> from_cif_loop(std::string_view text) {
  static const char* const tags[] = {"_space_group_symop_operation_xyz",
                                     "_symmetry_equiv_pos_as_xyz"};
  bool mentioned = false;
  // A plain text search spares files without these tags the CIF parse, and keeps them from gaining
  // a parse error as a symmetry note.
  for (const char* tag : tags) mentioned = mentioned || text.find(tag) != std::string_view::npos;
  if (!mentioned) return std::nullopt;
  Found_symmetry found;
  found.source = "CIF symmetry loop";
  Cif_file file;
  const std::string error = read_cif_text(text, "cell file", file, false);
  if (!error.empty()) {
    found.note = found.source + ": " + error;
    return found;
  }
  for (const Cif_block_values& block : file.blocks) {
    for (const char* tag : tags) {
      const std::vector<std::string> triplets = block.values_of(tag);
      if (triplets.empty()) continue;
      try {
        std::vector<gemmi::Op> ops;
        for (const std::string& t : triplets) ops.push_back(gemmi::parse_triplet(t));
        // A CIF loop lists the centred copies of each operation too; they are split off as
        // centring vectors, the form in which from_latt_symm also hands its operations over.
        match_operations(gemmi::split_centering_vectors(ops), found);
      } catch (const std::exception& e) {
        found.note = found.source + ": " + e.what();
      }
      // The first block with operations decides, even when they could not be parsed or matched.
      return found;
    }
  }
  return std::nullopt;
}

}  // namespace

Cell_read_result read_cell_text(std::string_view text) {
  Cell_read_result result = read_cell_only(text);
  // Without a cell the symmetry is not looked for. A symmetry problem, in turn, goes only into
  // symmetry_note, so the cell still counts as read.
  if (!result.ok()) return result;
  std::optional<Found_symmetry> symmetry = from_latt_symm(text);
  if (!symmetry) symmetry = from_cif_loop(text);
  if (symmetry) {
    result.space_group = symmetry->space_group;
    result.symmetry_source = symmetry->source;
    result.symmetry_note = symmetry->note;
  }
  return result;
}

namespace {

Cell_read_result read_cell_only(std::string_view text) {
  int line_number = 0;
  std::optional<Cell_read_result> found;
  for_each_line(text, [&](std::string_view line) {
    found = from_cell_line(line, ++line_number);
    // The walk must stop at the first match, or the next line would overwrite found with an empty
    // result.
    return !found.has_value();
  });
  if (found) return *found;
  // CIF items are consulted only after no line of the text has given a CELL reading.
  if (std::optional<Cell_read_result> result = from_cif_items(text)) return *result;
  Cell_read_result result;
  result.error = "no CELL line with six or seven numbers and no CIF _cell_ items";
  return result;
}

}  // namespace

Cell_read_result read_cell_file(const std::string& file_name) {
  Cell_read_result result;
  std::FILE* file = open_input_file(file_name, result.error);
  if (file == nullptr) return result;
  std::string content;
  char block[4096];
  std::size_t got = 0;
  // Cleared so that an error number from earlier work is not reported as the cause of a failed
  // read.
  errno = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
    // Tested before the block is appended, so content never grows past the limit; a file of
    // exactly that size is accepted.
    if (content.size() + got > max_cell_file_size) {
      std::fclose(file);
      result.error = "larger than 64 MiB: no file of cell parameters";
      return result;
    }
    content.append(block, got);
  }
  const bool failed = std::ferror(file) != 0;
  // Saved before fclose, which may change errno.
  const int error_number = errno;
  std::fclose(file);
  if (failed) {
    // A failed read that set no error number is reported as a general input/output error.
    result.error = std::strerror(error_number != 0 ? error_number : EIO);
    return result;
  }
  return read_cell_text(content);
}
