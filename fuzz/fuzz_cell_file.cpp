// Fuzz target: any bytes as the file beside a reflection file that gives the cell (a CELL line
// or a CIF's _cell_ items). A cell read is six finite numbers, from a named source, and its
// metric is either formed or refused with a reason. A wavelength that the file does not give
// is 0; one that it gives is passed on as written (the verbs refuse an unusable one, saying
// where it came from).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "crystal/cell_file.h"
#include "crystal/unit_cell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Cell_read_result read = read_cell_text(text);
  if (!read.ok()) return 0;
  const Unit_cell& c = read.cell;
  for (const double v : {c.a, c.b, c.c, c.alpha, c.beta, c.gamma}) {
    if (!std::isfinite(v)) std::abort();
  }
  if (read.source.empty()) std::abort();
  if (!read.wavelength_given && read.wavelength != 0.0) std::abort();
  const Metric_result metric = reciprocal_metric(c);
  if (metric.ok() && !std::isfinite(metric.metric.one_over_d_squared({1, 1, 1}))) std::abort();
  return 0;
}
