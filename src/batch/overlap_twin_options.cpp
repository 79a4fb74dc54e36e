// Reading the values of a non-integer --add-twin: the law, the thresholds and the cell.
#include "batch/overlap_twin_options.h"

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
  // std::from_chars does not accept a leading plus, so it is removed first. A lone + leaves empty
  // text, which is refused below.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Success alone is not enough: from 0.5x it reads 0.5 and stops at the x, so the end must be
  // reached too. It does accept inf and nan, which callers must rule out where they matter.
  if (text.empty() || error != std::errc() || stop != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

// Elements may be separated by spaces, commas or tabs in any mixture, and repeated separators
// count as one.
Real_matrix parse_real_matrix(std::string_view text, std::string_view what,
                              const std::function<void(double, std::string_view)>& check_element) {
  Real_matrix matrix{};
  std::size_t count = 0;
  std::size_t position = 0;
  bool bad = false;
  for (;;) {
    position = text.find_first_not_of(" ,\t", position);
    if (position == std::string_view::npos) break;
    std::size_t end = text.find_first_of(" ,\t", position);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view element = text.substr(position, end - position);
    const std::optional<double> value = real_number(element);
    // The count is tested first: a tenth element is refused here, before it could be stored beyond
    // the end of the matrix.
    if (count == matrix.size() || !value || !std::isfinite(*value)) {
      bad = true;
      break;
    }
    // The optional check sees the number and its text as typed, before later elements are read, so
    // its complaint can come ahead of one about a wrong count.
    if (check_element) check_element(*value, element);
    matrix[count++] = *value;
    position = end;
  }
  // Too few elements end the loop without setting bad, so the count is compared again.
  if (bad || count != matrix.size()) {
    fail_usage(std::string(what) + ": '" + std::string(text) +
               "' is not a matrix of nine numbers (m1 ... m9, row by row)");
  }
  return matrix;
}

Overlap_criterion parse_overlap(std::string_view text, Overlap_measure measure) {
  // Without a colon, substr takes the whole text and both radii are equal: 0.02 gives 0.02 and
  // 0.02, while 0.02:0.05 gives 0.02 and 0.05. An empty side, as in 0.02:, is refused.
  const std::size_t colon = text.find(':');
  const std::optional<double> full = real_number(text.substr(0, colon));
  const std::optional<double> partial =
      colon == std::string_view::npos ? full : real_number(text.substr(colon + 1));
  if (!full || !partial) {
    fail_usage("--overlap: '" + std::string(text) + "' is not R1 or R1:R2 (numbers in " +
               measure_unit(measure) + ")");
  }
  const Overlap_criterion criterion{measure, *full, *partial};
  // Only the form of the text is settled so far; whether the values suit the measure is decided by
  // criterion_problem, where empty text means no objection.
  const std::string problem = criterion_problem(criterion);
  if (!problem.empty()) fail_usage("--overlap " + std::string(text) + ": " + problem);
  return criterion;
}

// Returns the metric and hands back through source where the cell came from, so that the caller
// can name it.
Reciprocal_metric overlap_cell_metric(const std::vector<double>& cell, const std::string& ins_file,
                                      std::string& source) {
  const std::optional<Cell_choice> chosen = choose_cell(cell, ins_file);
  source = chosen->source;
  return reciprocal_metric(chosen->cell).metric;
}
