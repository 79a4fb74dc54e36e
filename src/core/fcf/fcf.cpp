// The FCF (LIST 8) reader and the conversion to HKL. Values are read in free format; the two
// passes scale the rows so that the strongest intensity fits its 8 columns.
#include "fcf/fcf.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>

#include "files/file_replacement.h"
#include "files/input_file.h"
#include "hklf5/hklf5_format.h"
#include "hklf5/hklf5_writer.h"
#include "text/line_reader.h"
#include "text/number_reading.h"

namespace {

constexpr std::string_view marker = " _shelx_refinement_sigma";
constexpr std::size_t marker_columns = 33;
constexpr int values_per_row = 9;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// One pass over an FCF file; each row read goes to on_row. The error text of a failed open
// or read, empty when the file was read to its end or to the row that stopped it.
template <typename On_row>
std::string scan_fcf_file(const std::string& name, bool& marker_found, On_row on_row) {
  std::string open_error;
  std::FILE* file = open_input_file(name, open_error);
  if (file == nullptr) return open_error;
  Line_reader reader(file);
  Fcf_scanner scanner;
  std::string_view line;
  while (reader.next(line)) {
    if (!scanner.add_line(line)) break;
    if (scanner.row_ready()) on_row(scanner.row());
  }
  std::fclose(file);
  marker_found = scanner.marker_found();
  return reader.failed() ? std::strerror(reader.error()) : std::string();
}

}  // namespace

bool is_fcf_marker_line(std::string_view line) {
  const std::string_view head = line.substr(0, marker_columns);
  if (head.substr(0, marker.size()) != marker) return false;
  for (std::size_t i = marker.size(); i < head.size(); ++i) {
    if (head[i] != ' ') return false;
  }
  return true;
}

bool Fcf_scanner::add_value(std::string_view text) {
  if (values_read_ < 3) {
    const auto value = parse_integer(text);
    if (!value) return false;
    (values_read_ == 0 ? row_.h : values_read_ == 1 ? row_.k : row_.l) = *value;
  } else {
    // Free format: no implied decimals. A value beyond the 32-bit range is no number either.
    const auto value = parse_real_field(text, 0);
    if (!value || !std::isfinite(*value)) return false;
    if (values_read_ == 3) row_.intensity = *value;
    if (values_read_ == 4) row_.sigma = *value;
  }
  ++values_read_;
  after_value_ = true;
  return true;
}

bool Fcf_scanner::add_line(std::string_view line) {
  row_ready_ = false;
  if (stopped_) return false;
  if (first_line_) {
    line = without_byte_order_mark(line);
    first_line_ = false;
  }
  if (!marker_found_) {
    marker_found_ = is_fcf_marker_line(line);
    return true;
  }
  std::size_t pos = 0;
  while (pos < line.size()) {
    if (is_blank(line[pos])) {
      ++pos;
      continue;
    }
    if (line[pos] == ',') {
      // A comma closes the value before it; two in a row would leave a value empty.
      if (!after_value_) break;
      after_value_ = false;
      ++pos;
      continue;
    }
    std::size_t end = pos;
    while (end < line.size() && !is_blank(line[end]) && line[end] != ',') ++end;
    if (!add_value(line.substr(pos, end - pos))) break;
    pos = end;
    if (values_read_ == values_per_row) {
      // The row is complete; the rest of its line is not read.
      row_ready_ = true;
      values_read_ = 0;
      after_value_ = false;
      return true;
    }
  }
  if (pos < line.size()) stopped_ = true;
  return !stopped_;
}

Fcf_text read_fcf_text(std::string_view text) {
  Fcf_text result;
  Fcf_scanner scanner;
  for_each_line(text, [&](std::string_view line) {
    if (!scanner.add_line(strip_carriage_return(line))) return false;
    if (scanner.row_ready()) result.rows.push_back(scanner.row());
    return true;
  });
  result.marker_found = scanner.marker_found();
  return result;
}

namespace {

// The coefficient of both conversions: the strongest intensity (from 0) scaled to fit its
// 8 columns, then every value written made to fit.
struct Coefficient_finder {
  float largest_intensity = 0.0f;
  Written_values values;
  int32_t rows_found = 0;
  int32_t rows_out_of_columns = 0;

  void add(const Fcf_row& row) {
    ++rows_found;
    if (row.intensity > largest_intensity) largest_intensity = row.intensity;
    values.add(row.intensity);
    values.add(row.sigma);
    if (!fits_index_columns(row.h) || !fits_index_columns(row.k) || !fits_index_columns(row.l)) {
      ++rows_out_of_columns;
    }
  }
  // Refused: the rows that do not fit are counted, nothing is written.
  bool refuses(bool refuse_overflow, Fcf_outcome& outcome) const {
    if (!refuse_overflow || rows_out_of_columns == 0) return false;
    outcome.lines_out_of_columns = rows_out_of_columns;
    outcome.rows = rows_found;
    outcome.refused = true;
    return true;
  }
  float coefficient() const {
    return fitting_coefficient(scaling_coefficient(largest_intensity), values);
  }
};

// One output line, counted as the report needs it.
void write_row(const Fcf_row& row, float coefficient, File_replacement& file,
               Fcf_outcome& outcome) {
  if (!fits_index_columns(row.h) || !fits_index_columns(row.k) || !fits_index_columns(row.l)) {
    ++outcome.lines_out_of_columns;
  }
  if (row.h == 0 && row.k == 0 && row.l == 0) ++outcome.lines_with_zero_indices;
  append_hklf5_line(file.buffer(), {row.h, row.k, row.l}, scaled_value(row.intensity, coefficient),
                    scaled_value(row.sigma, coefficient), std::nullopt);
  ++outcome.rows;
  file.flush_if_full();
}

// Both passes; the output is prepared by open_output once the first pass has succeeded.
Fcf_outcome convert_with(const std::string& fcf_name, const std::string& hkl_name,
                         bool refuse_overflow,
                         const std::function<File_replacement&()>& open_output) {
  Fcf_outcome outcome;
  const auto failed = [&](const std::string& file, const std::string& reason) {
    outcome.error_file = file;
    outcome.error = reason;
    return outcome;
  };

  // First pass: the strongest intensity (from 0) and the extremes of everything written.
  Coefficient_finder finder;
  std::string error =
      scan_fcf_file(fcf_name, outcome.marker_found, [&](const Fcf_row& row) { finder.add(row); });
  if (!error.empty()) return failed(fcf_name, error);
  // Without a row there is nothing to write: no empty file.
  if (!outcome.marker_found || finder.rows_found == 0) return outcome;
  const float coefficient = finder.coefficient();
  outcome.coefficient = coefficient;
  if (finder.refuses(refuse_overflow, outcome)) return outcome;
  File_replacement& file = open_output();

  // Second pass: the same rows, scaled, into the HKL file.
  if (!file.ok()) return failed(hkl_name, file.error());
  bool marker_again = false;
  error = scan_fcf_file(fcf_name, marker_again,
                        [&](const Fcf_row& row) { write_row(row, coefficient, file, outcome); });
  if (!error.empty()) return failed(fcf_name, error);
  if (!file.commit()) return failed(hkl_name, file.error());
  return outcome;
}

}  // namespace

Fcf_outcome convert_fcf_file(const std::string& fcf_name, const std::string& hkl_name,
                             bool refuse_overflow) {
  // Prepared only once the first pass has found the rows: a file that cannot be read leaves
  // nothing behind.
  std::optional<File_replacement> file;
  return convert_with(fcf_name, hkl_name, refuse_overflow,
                      [&]() -> File_replacement& { return file.emplace(hkl_name); });
}

Fcf_outcome convert_fcf(const std::string& fcf_name, File_replacement& hkl_file,
                        const std::string& hkl_name, bool refuse_overflow) {
  return convert_with(fcf_name, hkl_name, refuse_overflow,
                      [&]() -> File_replacement& { return hkl_file; });
}

Fcf_outcome convert_fcf_rows(const std::vector<Fcf_row>& rows, File_replacement& hkl_file,
                             const std::string& hkl_name, bool refuse_overflow) {
  Fcf_outcome outcome;
  if (rows.empty()) return outcome;
  Coefficient_finder finder;
  for (const Fcf_row& row : rows) finder.add(row);
  outcome.coefficient = finder.coefficient();
  if (finder.refuses(refuse_overflow, outcome)) return outcome;
  const auto failed = [&](const std::string& reason) {
    outcome.error_file = hkl_name;
    outcome.error = reason;
    return outcome;
  };
  if (!hkl_file.ok()) return failed(hkl_file.error());
  for (const Fcf_row& row : rows) write_row(row, outcome.coefficient, hkl_file, outcome);
  if (!hkl_file.commit()) return failed(hkl_file.error());
  return outcome;
}
