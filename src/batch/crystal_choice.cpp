/*
 * Turns the symmetry and cell options into values a verb can compute with, stopping through
 * fail_usage or fail_file, which do not return, or adding warnings. choose_twinning_crystal shows
 * the order of calls: space_group_with_ins settles the space group, choose_symmetry takes that
 * result, and warn_of_other_ins_space_group compares it with the file. choose_cell then supplies
 * the cell that check_setting_fits_cell holds against the symmetry, and apply_counting_bound needs
 * the chosen cell and point group. Nothing is kept between calls, so the functions that need the
 * --ins file read it anew.
 */
#include "batch/crystal_choice.h"

#include <cmath>

#include "batch/batch.h"
#include "crystal/cell_file.h"
#include "symmetry/point_group_table.h"
#include "text/number_text.h"

// The space group is looked up first, so an unknown symbol stops the verb even when -p is given.
// point_group_given becomes true only on the path through -p; a point group taken from the space
// group, or the default 1, leaves it false.
Symmetry_choice choose_symmetry(const std::optional<std::string>& point_group,
                                const std::string& space_group, bool point_group_needed) {
  Symmetry_choice choice;
  if (!space_group.empty()) {
    Space_group_result found = find_space_group(space_group);
    if (!found.ok()) fail_usage("--space-group: " + found.error);
    choice.space_group = std::move(found.group);
  }
  // Points into choice, so choice.space_group must not be reassigned while group is in use.
  const Space_group* group = choice.space_group ? &*choice.space_group : nullptr;
  if (!point_group) {
    if (group == nullptr) {
      if (point_group_needed) {
        fail_usage("a point group is needed: -p POINT_GROUP or --space-group SYMBOL");
      }
      return choice;
    }
    // Point group 0 marks a setting outside the list, so there is no number to hand on.
    if (group->point_group() == 0) {
      fail_usage("--space-group: the point group " + group->point_group_symbol() + " of " +
                 group->symbol() +
                 " is in a setting outside the 37 of the point-group list; give -p");
    }
    choice.point_group = group->point_group();
    return choice;
  }
  choice.point_group = parse_point_group(*point_group);
  choice.point_group_given = true;
  // With Laue class 0 there is nothing to compare, and -p is taken as given.
  if (group == nullptr || group->laue_class() == 0) return choice;
  if (laue_class(choice.point_group) != group->laue_class()) {
    fail_usage("-p " + point_group_symbol(choice.point_group) + " and --space-group " +
               space_group + " (point group " + group->point_group_symbol() +
               ") are not of the same Laue class");
  }
  // For P 21 21 21, -p 222 (its point group) and -p mmm (its Laue class) pass silently, -p mm2
  // shares the Laue class and warns, and -p 4/mmm has already failed above.
  if (choice.point_group != group->point_group() && choice.point_group != group->laue_class()) {
    warn("the point group " + point_group_symbol(choice.point_group) +
         " is neither the point group of " + group->symbol() + " (" +
         point_group_symbol(group->point_group()) + ") nor its Laue class (" +
         point_group_symbol(group->laue_class()) + ")");
  }
  return choice;
}

// The file's symmetry note is warned of even when --space-group wins. An unreadable file is passed
// over here, so choose_cell must be called later for the error to be reported.
std::string space_group_with_ins(const std::string& space_group, const std::string& ins_file) {
  if (ins_file.empty()) return space_group;
  const Cell_read_result read = read_cell_file(ins_file);
  if (!read.ok()) return space_group;  // choose_cell gives the error
  if (!read.symmetry_note.empty()) warn(ins_file + ": " + read.symmetry_note);
  return space_group.empty() ? read.space_group : space_group;
}

// space_group must be the text of the option itself, not the result of space_group_with_ins: empty
// means that the file's group was taken and there is nothing to compare.
void warn_of_other_ins_space_group(const Symmetry_choice& choice, const std::string& space_group,
                                   const std::string& ins_file) {
  if (ins_file.empty() || space_group.empty() || !choice.space_group) return;
  const Cell_read_result read = read_cell_file(ins_file);
  if (!read.ok() || read.space_group.empty()) return;
  const Space_group_result from_file = find_space_group(read.space_group);
  // Symbols are compared after both texts have been looked up, so two spellings of one group do
  // not warn.
  if (from_file.ok() && from_file.group.symbol() != choice.space_group->symbol()) {
    warn("--space-group " + choice.space_group->symbol() + " is taken; " + ins_file + " (" +
         read.symmetry_source + ") gives " + from_file.group.symbol());
  }
}

void check_setting_fits_cell(const Symmetry_choice& symmetry, const Cell_choice& chosen) {
  if (!symmetry.space_group) return;
  const std::string& symbol = symmetry.space_group->symbol();
  // The length test comes first because size() - 2 would wrap round on a shorter symbol and
  // compare would throw.
  if (symbol.size() < 2 || symbol.compare(symbol.size() - 2, 2, ":H") != 0) return;
  const Unit_cell& c = chosen.cell;
  // The tolerance is a thousandth of the second value: 9.000 and 9.008 are the same, 9.000 and
  // 9.010 are not.
  const auto same = [](double x, double y) { return std::fabs(x - y) <= 1e-3 * std::fabs(y); };
  // A hexagonal cell (90, 90, 120) fails at alpha against gamma. Three equal axes with angles of
  // 90 are excluded by the last test, which is absolute, in degrees.
  const bool rhombohedral_axes = same(c.a, c.b) && same(c.a, c.c) && same(c.alpha, c.beta) &&
                                 same(c.alpha, c.gamma) && std::fabs(c.alpha - 90.0) > 1e-3;
  if (!rhombohedral_axes) return;
  const std::string reason =
      chosen.source + ": the cell " + general_text(c.a) + " " + general_text(c.b) + " " +
      general_text(c.c) + " " + general_text(c.alpha) + " " + general_text(c.beta) + " " +
      general_text(c.gamma) + " is in rhombohedral axes, but " + symbol +
      " is in hexagonal axes (two thirds of the reflections would be absent); give the cell "
      "in hexagonal axes";
  if (chosen.from_file) fail_file(reason);
  fail_usage(reason);
}

bool usable_wavelength(double wavelength) {
  return std::isfinite(wavelength) && wavelength >= 0.01 && wavelength <= 10.0;
}

// A file name takes precedence over the six numbers. The metric is computed only to test the cell
// and is then dropped; callers that need it compute it again.
std::optional<Cell_choice> choose_cell(const std::vector<double>& cell,
                                       const std::string& ins_file) {
  if (!ins_file.empty()) {
    const Cell_read_result read = read_cell_file(ins_file);
    if (!read.ok()) fail_file(ins_file + ": " + read.error);
    if (!read.note.empty()) warn(ins_file + ": " + read.note);
    const Metric_result metric = reciprocal_metric(read.cell);
    if (!metric.ok()) fail_file(ins_file + ": " + metric.error);
    // A wavelength of 0, a negative one or one beyond any diffraction experiment is a file
    // that says something other than it seems: no theta can be drawn from it.
    if (read.wavelength_given && !usable_wavelength(read.wavelength)) {
      fail_file(ins_file + ", " + read.source + ": the wavelength " +
                general_text(read.wavelength) +
                " is not usable (a wavelength is a finite number from 0.01 to 10 A)");
    }
    return Cell_choice{read.cell, ins_file + ", " + read.source, true, read.wavelength};
  }
  if (cell.empty()) return std::nullopt;
  // at() throws on fewer than six numbers, so a cell that is not empty must hold all six.
  const Unit_cell given{cell.at(0), cell.at(1), cell.at(2), cell.at(3), cell.at(4), cell.at(5)};
  const Metric_result metric = reciprocal_metric(given);
  if (!metric.ok()) fail_usage("--cell: " + metric.error);
  return Cell_choice{given, "--cell", false, 0.0};
}

// One of cell and ins_file must be given, since chosen is dereferenced without a test. The second
// metric needs no check because choose_cell has already stopped on a cell that has none.
Reciprocal_metric overlap_cell_metric(const std::vector<double>& cell, const std::string& ins_file,
                                      std::string& source) {
  const std::optional<Cell_choice> chosen = choose_cell(cell, ins_file);
  source = chosen->source;
  return reciprocal_metric(chosen->cell).metric;
}

Twinning_choice choose_twinning_crystal(const std::optional<std::string>& point_group,
                                        const std::string& space_group,
                                        const std::vector<double>& cell,
                                        const std::string& ins_file, double max_obliquity) {
  Twinning_choice choice;
  const Symmetry_choice symmetry =
      choose_symmetry(point_group, space_group_with_ins(space_group, ins_file), false);
  warn_of_other_ins_space_group(symmetry, space_group, ins_file);
  choice.point_group = symmetry.point_group;
  choice.crystal.space_group = symmetry.space_group;
  // Written as a negated range so that NaN, for which both comparisons are false, is refused too.
  if (!(max_obliquity > 0.0 && max_obliquity <= 10.0)) {
    fail_usage("--max-obliquity: the maximum obliquity must lie above 0 and at most 10 degrees");
  }
  const std::optional<Cell_choice> chosen = choose_cell(cell, ins_file);
  if (chosen) {
    check_setting_fits_cell(symmetry, *chosen);
    choice.crystal.cell = chosen->cell;
  }
  // The cell and space group are passed as null where none was chosen, and the source text is left
  // empty unless the cell came from a file.
  choice.context = twinning_report_context(
      symmetry.space_group ? &*symmetry.space_group : nullptr, symmetry.point_group,
      point_group.has_value(), chosen ? &chosen->cell : nullptr,
      chosen && chosen->from_file ? chosen->source : "", max_obliquity);
  return choice;
}

// The request is changed only when lines lie beyond the bound and the cell is not refused; its
// d_min can then only become stricter.
void apply_counting_bound(const Data_set& data, const Cell_choice& chosen, int32_t point_group,
                          Quality_request& request) {
  const Counting_bound bound = counting_bound(data.head(), chosen.cell, point_group);
  if (bound.lines_beyond == 0) return;
  // s is 1/d squared, so s = 4 gives d = 0.5 A and a larger s lies farther out.
  const auto d_of = [](double s) { return general_text(1.0 / std::sqrt(s)); };
  const Miller_indices& far = bound.farthest;
  const std::string farthest = std::to_string(far.h) + " " + std::to_string(far.k) + " " +
                               std::to_string(far.l) + " (component " +
                               std::to_string(bound.farthest_component) +
                               ", d = " + d_of(bound.farthest_s) + " A)";
  if (bound.refused) {
    const std::string reason =
        chosen.source + ": the cell puts " + std::to_string(bound.lines_beyond) + " of " +
        std::to_string(bound.lines) + " lines beyond d = " + d_of(bound.s_limit) +
        " A, out to the line " + farthest +
        ", where the possible reflections would number "
        "about " +
        general_text(bound.lattice_points) +
        ": the cell does not fit the data (a nearly flat cell?)";
    if (chosen.from_file) fail_file(reason);
    fail_usage(reason);
  }
  // The farthest line is named by its indices, so the count of further lines is one less than
  // lines_beyond.
  warn("the line " + farthest +
       " lies far beyond the rest of the data (d >= " + d_of(bound.bulk_s) + " A)" +
       (bound.lines_beyond > 1 ? std::string(" with ") + std::to_string(bound.lines_beyond - 1) +
                                     " more beyond d = " + d_of(bound.s_limit) + " A"
                               : std::string()) +
       ": left out of the figures, as beyond a cut-off at d = " + d_of(bound.s_limit) + " A");
  const double d_limit = 1.0 / std::sqrt(bound.s_limit);
  // A d_min of 0 or below counts as no cut-off. With s_limit = 4 the limit is 0.5 A: a d_min of 0
  // or 0.4 becomes 0.5, while 0.8 already leaves out more and stays.
  if (request.d_min <= 0.0 || request.d_min < d_limit) request.d_min = d_limit;
}
