// Reading the reflection rows of an FCF file written with LIST 8, and converting them into an
// HKL file (h, k, l, I, sigma in the HKLF columns, no component column).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The values of a row that the conversion uses; the other four are read and dropped.
struct Fcf_row {
  int32_t h = 0;
  int32_t k = 0;
  int32_t l = 0;
  float intensity = 0.0f;
  float sigma = 0.0f;
};

// The last loop header of a LIST 8 file: its first 33 columns (a short line padded with
// blanks) must be " _shelx_refinement_sigma" and nine blanks.
bool is_fcf_marker_line(std::string_view line);

// Takes an FCF file line by line: the header up to and including the marker line is
// skipped; then come rows of nine values in free format (h, k, l as integers, six reals),
// separated by blanks, commas or line ends. A row may run over several lines; what follows
// the ninth value on its line is ignored. Reading stops at the first value that is not a
// number of its kind (a real beyond the 32-bit range included). A UTF-8 byte-order mark at
// the start of the file is skipped.
class Fcf_scanner {
 public:
  // False once reading has stopped; the line that stopped it gives no row.
  bool add_line(std::string_view line);
  bool marker_found() const { return marker_found_; }
  // Set when the last line taken completed a row.
  bool row_ready() const { return row_ready_; }
  const Fcf_row& row() const { return row_; }

 private:
  bool add_value(std::string_view text);

  bool first_line_ = true;  // a byte-order mark before it is skipped
  bool marker_found_ = false;
  bool stopped_ = false;
  bool row_ready_ = false;
  bool after_value_ = false;  // a value was read and no comma has followed it yet
  int values_read_ = 0;
  Fcf_row row_;
};

struct Fcf_text {
  bool marker_found = false;
  std::vector<Fcf_row> rows;
};

// Every row of an FCF text, read as the conversion reads a file.
Fcf_text read_fcf_text(std::string_view text);

struct Fcf_outcome {
  bool marker_found = false;
  float coefficient = 1.0f;             // the coefficient used
  int32_t rows = 0;                     // lines written; 0 and no file when no row could be read
  int32_t lines_out_of_columns = 0;     // lines whose indices overflow 4 columns
  int32_t lines_with_zero_indices = 0;  // lines with h = k = l = 0, where readers stop
  // Asked to refuse, rows out of the index columns were found: nothing was written.
  bool refused = false;
  std::string error_file;  // the file that failed, when one did
  std::string error;       // empty on success; the reason otherwise
};

// Two passes over the FCF file: the first finds the coefficient, the second writes the HKL
// file. Without a marker line, or without a row after it, nothing is written. On failure the
// HKL file is left as it was.
// With refuse_overflow, rows whose indices do not fit their columns write nothing either
// (refused).
Fcf_outcome convert_fcf_file(const std::string& fcf_name, const std::string& hkl_name,
                             bool refuse_overflow = false);

class File_replacement;
// The same into a file prepared by the caller (or standard output), named hkl_name in errors.
Fcf_outcome convert_fcf(const std::string& fcf_name, File_replacement& hkl_file,
                        const std::string& hkl_name, bool refuse_overflow = false);

// The conversion of rows read otherwise (an FCF file of LIST 4 or 6, read by its item names):
// the same coefficient, lines and counts as the conversion of a LIST 8 file. Nothing is
// written without a row.
Fcf_outcome convert_fcf_rows(const std::vector<Fcf_row>& rows, File_replacement& hkl_file,
                             const std::string& hkl_name, bool refuse_overflow = false);
