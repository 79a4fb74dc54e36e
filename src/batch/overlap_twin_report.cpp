// Reading the values of a non-integer --add-twin and reporting its outcome.
#include "batch/overlap_twin_report.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "batch/batch.h"
#include "batch/crystal_choice.h"
#include "crystal/cell_file.h"
#include "text/number_text.h"

namespace {

// A real number that is the whole text (a leading plus allowed), or nothing.
std::optional<double> real_number(std::string_view text) {
  // std::from_chars takes a minus but no plus sign, so the plus has to go first: "+0.5" is read as
  // 0.5, and a lone "+" becomes empty and is refused below.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Stopping short of the end means trailing characters, so "1.5x" is refused, as is a value out
  // of range such as "1e999". The texts "inf" and "nan" do get through, and a caller that needs
  // finite numbers must test for them itself.
  if (text.empty() || error != std::errc() || stop != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

const char* measure_words(Overlap_measure measure) {
  switch (measure) {
    case Overlap_measure::distance:
      return "distance";
    case Overlap_measure::index_deviation:
      return "index deviation";
    case Overlap_measure::stol_difference:
      return "sin(theta)/lambda difference";
  }
  // Reached only by a value outside the three enumerators.
  return "";
}

}  // namespace

Real_matrix parse_real_matrix(std::string_view text, std::string_view what,
                              const std::function<void(double, std::string_view)>& check_element) {
  Real_matrix matrix{};
  std::size_t count = 0;
  std::size_t position = 0;
  bool bad = false;
  for (;;) {
    // A run of separators counts as one, so "1, 0" and "1,,0" both give two elements.
    position = text.find_first_not_of(" ,\t", position);
    if (position == std::string_view::npos) break;
    std::size_t end = text.find_first_of(" ,\t", position);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view element = text.substr(position, end - position);
    const std::optional<double> value = real_number(element);
    // The count is tested before the store below, so a tenth element ends the loop instead of
    // writing past the matrix.
    if (count == matrix.size() || !value || !std::isfinite(*value)) {
      bad = true;
      break;
    }
    // Called only for finite numbers and before the total is known: with a refused element in a
    // list of eight, the callback's error is the one reported, not the one about nine numbers.
    if (check_element) check_element(*value, element);
    matrix[count++] = *value;
    position = end;
  }
  // The loop stops by itself on a surplus or unreadable element; too few elements, empty text
  // included, show only here.
  if (bad || count != matrix.size()) {
    fail_usage(std::string(what) + ": '" + std::string(text) +
               "' is not a matrix of nine numbers (m1 ... m9, row by row)");
  }
  return matrix;
}

Overlap_criterion parse_overlap(std::string_view text, Overlap_measure measure) {
  const std::size_t colon = text.find(':');
  // Without a colon the length is npos and substr takes the whole text. "0.1:" fails on its empty
  // second part, and "0.1:0.2:0.3" on the second colon, which is left inside the second number.
  const std::optional<double> full = real_number(text.substr(0, colon));
  const std::optional<double> partial =
      colon == std::string_view::npos ? full : real_number(text.substr(colon + 1));
  if (!full || !partial) {
    fail_usage("--overlap: '" + std::string(text) + "' is not R1 or R1:R2 (numbers in " +
               measure_unit(measure) + ")");
  }
  const Overlap_criterion criterion{measure, *full, *partial};
  // Up to here both parts are only known to be numbers; an empty answer means they can also serve
  // as thresholds.
  const std::string problem = criterion_problem(criterion);
  if (!problem.empty()) fail_usage("--overlap " + std::string(text) + ": " + problem);
  return criterion;
}

Reciprocal_metric overlap_cell_metric(const std::vector<double>& cell, const std::string& ins_file,
                                      std::string& source) {
  const std::optional<Cell_choice> chosen = choose_cell(cell, ins_file);
  source = chosen->source;
  return reciprocal_metric(chosen->cell).metric;
}

void report_overlap_twin(const Overlap_twin_outcome& o, const Overlap_twin_request& request) {
  const Overlap_criterion& c = request.criterion;
  const std::string words = measure_words(c.measure);
  warn("--add-twin " + std::to_string(request.component) + " adds component " +
       std::to_string(o.label) + ": overlap at " + words + " <= " + general_text(c.full, 4) +
       ", single above " + general_text(c.partial, 4) + " (" + measure_unit(c.measure) + ")");
  warn(std::to_string(o.examined) + " lines of component " + std::to_string(request.component) +
       ": " + std::to_string(o.groups_made) + " overlap groups made, " +
       std::to_string(o.singles_kept) + " singles kept, " + std::to_string(o.left_out) +
       " left out");
  // The sum includes apart_in_groups, which the sentence below doesn't name: 5 joined, 2 partly
  // and 3 apart read as "10 of them", with 5 gained and 2 partly.
  const int64_t in_groups = o.groups_joined + o.partly_in_groups + o.apart_in_groups;
  if (in_groups > 0) {
    warn(std::to_string(in_groups) + " of them in overlap groups keep their groups: " +
         std::to_string(o.groups_joined) + " gained component " + std::to_string(o.label) +
         ", " + std::to_string(o.partly_in_groups) + " overlap partly");
  }
  // The quantiles on two lines, the lower half first.
  std::string line;
  // The exact comparisons work because 0, 0.5 and 1 have exact binary forms; any other fraction is
  // named as a percentage, 0.25 as "25%".
  for (const Measure_quantile& q : o.quantiles) {
    const std::string name = q.fraction == 0.0   ? "min"
                             : q.fraction == 0.5 ? "median"
                             : q.fraction == 1.0 ? "max"
                                                 : general_text(q.fraction * 100.0, 4) + "%";
    // The median opens the second line. This relies on the quantiles coming in ascending order
    // with at least one before the median, or an empty line would be sent out.
    if (q.fraction == 0.5) {
      warn(line);
      line.clear();
    }
    line += (line.empty() ? words + " quantiles: " : ", ") + name + ' ' + fixed_text(q.value, 5);
  }
  // Sends the upper half; with no quantiles at all nothing is printed.
  if (!line.empty()) warn(line);
  // The count comes ready made and 1.5 only words its range: a threshold of 0.2 gives "above 0.2,
  // up to 0.3". The JSON below repeats the factor, so the two must change together.
  warn(std::to_string(o.just_outside) + " lines just outside (above " + general_text(c.partial, 4) +
       ", up to " + general_text(1.5 * c.partial, 4) + ")");
}

nlohmann::ordered_json overlap_twin_json(const Overlap_twin_outcome& o,
                                         const Overlap_twin_request& request,
                                         const std::string& cell_source) {
  const Overlap_criterion& c = request.criterion;
  // An ordered_json keeps the order of insertion, so the assignments below set the order of the
  // keys in the output.
  nlohmann::ordered_json object;
  object["component"] = request.component;
  object["law"] = request.law;
  object["integral"] = false;
  object["new_component"] = o.label;
  object["measure"] = measure_name(c.measure);
  object["unit"] = measure_unit(c.measure);
  object["full_overlap"] = c.full;
  object["partial_overlap"] = c.partial;
  // The key is present even without a cell, as null, so a reader need not test for it.
  if (cell_source.empty()) {
    object["cell"] = nullptr;
  } else {
    object["cell"] = cell_source;
  }
  object["lines_examined"] = o.examined;
  object["groups_made"] = o.groups_made;
  object["singles_kept"] = o.singles_kept;
  object["left_out"] = o.left_out;
  object["groups_joined"] = o.groups_joined;
  object["partly_in_groups"] = o.partly_in_groups;
  object["apart_in_groups"] = o.apart_in_groups;
  object["just_outside"] = {{"above", c.partial}, {"up_to", 1.5 * c.partial},
                            {"lines", o.just_outside}};
  // Starting from array() makes an empty list come out as [] and not null; the same holds for
  // left_out below.
  nlohmann::ordered_json quantiles = nlohmann::ordered_json::array();
  for (const Measure_quantile& q : o.quantiles) {
    quantiles.push_back({{"fraction", q.fraction}, {"value", q.value}});
  }
  object["quantiles"] = quantiles;
  nlohmann::ordered_json left_out = nlohmann::ordered_json::array();
  for (const Left_out_reflection& r : o.left_out_list) {
    nlohmann::ordered_json entry;
    entry["indices"] = r.indices;
    entry["twin_position"] = r.x;
    entry["nearest"] = r.nearest;
    entry["measure"] = r.measure;
    put_real(entry, "intensity", r.intensity);
    put_real(entry, "sigma", r.sigma);
    left_out.push_back(entry);
  }
  object["left_out_reflections"] = left_out;
  return object;
}
