// Values written on the command line: point group, integers, index and real matrices, pairs and
// the overlap thresholds.
#include <charconv>
#include <cmath>
#include <optional>

#include "batch/batch.h"
#include "symmetry/point_group_table.h"
#include "text/number_reading.h"
#include "text/number_text.h"

int32_t parse_point_group(std::string_view text) {
  // A symbol comes first: 2, 3, 4, 6 and 23 are point groups as well as list numbers, and a
  // crystallographer who writes -p 2 means the monoclinic group. Every group has a symbol.
  if (const std::optional<int32_t> index = point_group_of_symbol(text)) return *index;
  int32_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error == std::errc() && end == text.data() + text.size() && number >= 1 &&
      number <= point_group_count) {
    return number;
  }
  fail_usage("--point-group: unknown point group '" + std::string(text) +
             "' (a symbol such as 2/m, -3m1, m-3m, or a number 1-37)");
}

int32_t parse_integer(std::string_view text, std::string_view what) {
  const std::optional<int32_t> value = ::parse_integer(text);
  if (!value) {
    fail_usage(std::string(what) + ": '" + std::string(text) + "' is not a whole number");
  }
  return *value;
}

Index_matrix parse_matrix(std::string_view text, std::string_view what) {
  Index_matrix matrix{};
  std::size_t count = 0;
  std::size_t position = 0;
  for (;;) {
    position = text.find_first_not_of(" ,\t", position);
    if (position == std::string_view::npos) break;
    std::size_t end = text.find_first_of(" ,\t", position);
    if (end == std::string_view::npos) end = text.size();
    if (count == matrix.size()) break;
    matrix[count++] = parse_integer(text.substr(position, end - position), what);
    position = end;
  }
  if (count != matrix.size() || position != std::string_view::npos) {
    fail_usage(std::string(what) + ": '" + std::string(text) +
               "' is not a matrix of nine integers (m1 ... m9, row by row)");
  }
  return matrix;
}

std::pair<std::string, std::string> split_pair(std::string_view text, std::string_view what) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    fail_usage(std::string(what) + ": '" + std::string(text) + "' has no ':'");
  }
  return {std::string(text.substr(0, colon)), std::string(text.substr(colon + 1))};
}

namespace {

// A real number that is the whole text (a leading plus allowed), or nothing.
std::optional<double> real_number(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || stop != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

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
    if (count == matrix.size() || !value || !std::isfinite(*value)) {
      bad = true;
      break;
    }
    if (check_element) check_element(*value, element);
    matrix[count++] = *value;
    position = end;
  }
  if (bad || count != matrix.size()) {
    fail_usage(std::string(what) + ": '" + std::string(text) +
               "' is not a matrix of nine numbers (m1 ... m9, row by row)");
  }
  return matrix;
}

Overlap_criterion parse_overlap(std::string_view text, Overlap_measure measure) {
  const std::size_t colon = text.find(':');
  const std::optional<double> full = real_number(text.substr(0, colon));
  const std::optional<double> partial =
      colon == std::string_view::npos ? full : real_number(text.substr(colon + 1));
  if (!full || !partial) {
    fail_usage("--overlap: '" + std::string(text) + "' is not R1 or R1:R2 (numbers in " +
               measure_unit(measure) + ")");
  }
  const Overlap_criterion criterion{measure, *full, *partial};
  const std::string problem = criterion_problem(criterion);
  if (!problem.empty()) fail_usage("--overlap " + std::string(text) + ": " + problem);
  return criterion;
}

constexpr double max_law_element = 1000.0;

// N:"m1 ... m9" with nine real numbers, row by row.
Law_to_check parse_law_to_check(const std::string& text) {
  const auto [left, right] = split_pair(text, "--law");
  const int32_t component = parse_integer(left, "--law component");
  if (component < 1) fail_usage("--law: the component must be 1 or more, not " + left);
  Law_to_check law;
  law.component = static_cast<uint32_t>(component);
  // A twin law maps indices onto indices of the same size; elements beyond this bound are no
  // law, and their products with the indices would leave the range of the figures.
  law.law = parse_real_matrix(right, "--law", [](double value, std::string_view element) {
    if (std::fabs(value) > max_law_element) {
      fail_usage("--law: the element " + std::string(element) +
                 " is beyond +-1000 (a twin law maps indices onto indices of the same size)");
    }
  });
  // As --add-twin refuses it: a singular law maps three dimensions onto fewer.
  if (const std::string problem = law_problem(law.law); !problem.empty()) {
    fail_usage("--law " + text + ": " + problem);
  }
  return law;
}

Real_matrix parse_model_law(const std::string& text) {
  // "m1 ... m9", or "N:m1 ... m9" as for HKLF 5 files (N is the reference, 1).
  std::string matrix = text;
  if (const std::size_t colon = matrix.find(':'); colon != std::string::npos)
    matrix = matrix.substr(colon + 1);
  return parse_real_matrix(matrix, "--law", [](double value, std::string_view element) {
    if (std::fabs(value) > max_law_element)
      fail_usage("--law: the element " + std::string(element) + " is beyond +-1000");
  });
}
