// Plain columns, one line per bin and per kind of observation; a ratio whose denominator is 0
// is shown as "-".
#include "report/hklf5_merge_report.h"

#include <algorithm>
#include <cmath>

#include "text/number_text.h"

namespace {

// A zero denominator is tested before the division, and the finiteness test catches what is left,
// such as a NaN or infinite sum. The dash takes the same width of 8 as a number, so the columns
// after it stay in place: 1 over 8 gives "0.1250" in that field.
std::string ratio_text(double numerator, double denominator) {
  if (denominator == 0.0 || !std::isfinite(numerator / denominator)) return right_aligned("-", 8);
  return right_aligned(fixed_text(numerator / denominator, 4), 8);
}

// Infinite bounds, negative or positive, are spelled out as words in the same width of 10 as the
// numbers, which get one decimal.
std::string bound_text(float value) {
  if (std::isinf(value)) return padded(value < 0 ? "-inf" : "inf", 10);
  return padded(fixed_text(static_cast<double>(value), 1), 10);
}

std::string count_text(int64_t count, std::size_t width = 9) {
  return right_aligned(std::to_string(count), width);
}

std::string block_line(const std::string& name, const Merge_block& block) {
  std::string line = "  " + name;
  // The name column is 24 characters with its indent. Taking the larger of the two sizes keeps
  // resize from cutting a long name: "  singles, component 1" is 22 long and gets two spaces,
  // while a name of 25 stays whole and pushes its counts one place to the right.
  line.resize(std::max<std::size_t>(line.size(), 24), ' ');
  return line + count_text(block.in) + count_text(block.absent) + count_text(block.rejected) +
         count_text(block.out) + ratio_text(block.rint_deviations, block.rint_intensities) +
         ratio_text(block.rsigma_sigmas, block.rsigma_intensities) + '\n';
}

std::string model_text(const Error_model& model) {
  return "sigma'^2 = K^2 (sigma^2 + (g I)^2), K = " + fixed_text(static_cast<double>(model.k), 4) +
         ", g = " + fixed_text(static_cast<double>(model.g), 4) + '\n';
}

}  // namespace

std::string hklf5_merge_text(const Hklf5_merge_result& result, const Hklf5_merge_heading& heading) {
  std::string text = "Merging " + heading.file + " under point group " + heading.point_group;
  if (!heading.space_group.empty()) {
    text += ", absences of " + heading.space_group + " set aside";
  }
  text += "\n\n";
  switch (result.source) {
    case Error_model_source::none:
      text += "Error model: none, the sigmas as read\n";
      break;
    case Error_model_source::given:
      text += "Error model: given, " + model_text(result.model);
      break;
    case Error_model_source::fitted:
      // A fit that was tried can still end without a model, so K and g are printed only when
      // model_fitted is set.
      text +=
          result.model_fitted
              ? "Error model: fitted, " + model_text(result.model)
              : std::string("Error model: too few equivalents to fit one; the sigmas as read\n");
      break;
  }
  if (!result.bins.empty()) {
    text +=
        "  Variance of the normalised deviations from the mean of the others, by the mean\n"
        "  intensity of the set (1 where the sigmas match the scatter):\n";
    // Each width after the first is that of the column below plus its separating space: 11 stands
    // for a space and a bound of 10, 10 for a space and a field of 9. Change them together with
    // the row.
    text += "  " + padded("<I> from", 10) + padded("to", 11) + padded("count", 10) +
            padded("before", 10) + padded("after", 10) + '\n';
    for (const Error_model_bin& bin : result.bins) {
      text += "  " + bound_text(bin.lower) + ' ' + bound_text(bin.upper) + ' ' +
              count_text(bin.count) + ' ' + padded(fixed_text(bin.variance_before, 3), 9) + ' ' +
              padded(fixed_text(bin.variance_after, 3), 9) + '\n';
    }
  }
  text += '\n';
  // These widths repeat those of block_line: 24 for the name, 9 for each count and 8 for each
  // ratio.
  text += std::string(24, ' ') + padded("in", 9) + padded("absent", 9) + padded("rejected", 9) +
          padded("out", 9) + padded("Rint", 8) + padded("Rsigma", 8) + '\n';
  for (const Merge_block& block : result.singles) {
    text += block_line("singles, component " + std::to_string(block.label), block);
  }
  // The overlap-group row is left out when no group went in; the singles rows are printed whatever
  // their counts.
  if (result.groups.in > 0) text += block_line("overlap groups", result.groups);
  if (!result.rejected.empty()) {
    const std::size_t count = result.rejected.size();
    text += '\n';
    text += std::to_string(count);
    text += count == 1 ? " observation" : " observations";
    text += " rejected as outliers (first lines:";
    // The count above is the full one; only the line numbers are capped. With 20 rejected the list
    // closes with a bracket, with 21 it shows 20 and then the dots.
    constexpr std::size_t shown = 20;
    for (std::size_t i = 0; i < count && i < shown; ++i) {
      text += ' ' + std::to_string(result.rejected[i].line);
    }
    text += count > shown ? " ...; all of them with --json)\n" : ")\n";
  }
  if (result.unmerged_sets > 0) {
    text += std::to_string(result.unmerged_sets) + (result.unmerged_sets == 1 ? " set" : " sets") +
            " left as read: a sigma of 0, or sums beyond the 32-bit range\n";
  }
  return text;
}
