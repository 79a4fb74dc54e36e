/*
 * Draws observed against calculated intensities as an SVG string with two square log-log panels,
 * the untwinned model on the left and the best law on the right. The points come from
 * model_fit_points; one pass over them finds the decades to show, and a second pass per panel
 * places the circles. Both panels and both axes share that one range, so the panels can be
 * compared directly.
 */
#include "twin/model_fit_plot.h"

#include <algorithm>
#include <cmath>

#include "text/number_text.h"
#include "text/svg_text.h"

namespace {

// In SVG user units: the panels start at x = 70 and 70 + 340 + 80 = 490, and the picture is 900
// wide.
constexpr double panel = 340, top = 50, gap = 80, left = 70;

}  // namespace

std::string model_fit_plot_svg(const Model_data& data, const Model_search_result& result,
                               const std::string& title) {
  // Up to 50 reflections are marked as misfits. The list is empty when the search failed or found
  // no law; the frames are then drawn without circles.
  const std::vector<Fit_point> points = model_fit_points(data, result, 50);
  // Decades spanned by the positive values.
  double low = 1e300, high = 0.0;
  for (const Fit_point& p : points)
    for (const double v : {p.fo2, p.before, p.after})
      if (v > 0.0) low = std::min(low, v), high = std::max(high, v);
  // Without a positive value, low is still 1e300, so a plain range of 1 to 10 stands in.
  if (!(high > 0.0)) low = 1.0, high = 10.0;
  // Values over six decades below the largest do not stretch the axis: with high 25000 and low
  // 0.002, the floor is taken of log10(0.025), giving lo = -2 and hi = 5.
  const double lo = std::floor(std::log10(std::max(low, high * 1e-6)));
  // At least one decade, since scaled divides by hi - lo.
  const double hi = std::max(std::ceil(std::log10(high)), lo + 1.0);
  // Maps a value to 0..1 along an axis; zero, negative and very small values land on the lower
  // edge instead of being dropped.
  const auto scaled = [&](double v) {
    const double l = v > 0.0 ? std::clamp(std::log10(v), lo, hi) : lo;
    return (l - lo) / (hi - lo);
  };
  const double total_width = 2 * left + 2 * panel + gap;
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + svg_number(total_width) +
                    "\" height=\"" + svg_number(panel + top + 70) +
                    "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  svg += "<text x=\"" + svg_number(total_width / 2) +
         "\" y=\"24\" text-anchor=\"middle\" font-size=\"14\">" + svg_text(title) + "</text>\n";
  const std::string after_title =
      result.laws.empty() ? std::string("no law")
                          : "with the best law, BASF " + fixed_text(result.laws.front().basf, 3);
  for (int side = 0; side < 2; ++side) {
    const double x0 = left + side * (panel + gap);
    svg += "<rect x=\"" + svg_number(x0) + "\" y=\"" + svg_number(top) + "\" width=\"" +
           svg_number(panel) + "\" height=\"" + svg_number(panel) +
           "\" fill=\"none\" stroke=\"black\"/>\n";
    // With equal ranges on both axes, the diagonal is where observed equals calculated; points
    // above it were observed too strong.
    svg += "<line x1=\"" + svg_number(x0) + "\" y1=\"" + svg_number(top + panel) + "\" x2=\"" +
           svg_number(x0 + panel) + "\" y2=\"" + svg_number(top) +
           "\" stroke=\"grey\" stroke-dasharray=\"4 3\"/>\n";
    svg += "<text x=\"" + svg_number(x0 + panel / 2) + "\" y=\"" + svg_number(top - 8) +
           "\" text-anchor=\"middle\">" + (side == 0 ? std::string("untwinned") : after_title) +
           "</text>\n";
    svg += "<text x=\"" + svg_number(x0 + panel / 2) + "\" y=\"" + svg_number(top + panel + 40) +
           "\" text-anchor=\"middle\">log10 k Fc^2 (calculated)</text>\n";
    svg += "<text x=\"" + svg_number(x0 - 40) + "\" y=\"" + svg_number(top + panel / 2) +
           "\" text-anchor=\"middle\" transform=\"rotate(-90 " + svg_number(x0 - 40) + " " +
           svg_number(top + panel / 2) + ")\">log10 Fo^2 (observed)</text>\n";
    for (double d = lo; d <= hi + 1e-9; d += 1.0) {
      const double t = (d - lo) / (hi - lo);
      svg += "<text x=\"" + svg_number(x0 + t * panel) + "\" y=\"" + svg_number(top + panel + 16) +
             "\" text-anchor=\"middle\">" + fixed_text(d, 0) + "</text>\n";
      svg += "<text x=\"" + svg_number(x0 - 6) + "\" y=\"" + svg_number(top + (1 - t) * panel + 4) +
             "\" text-anchor=\"end\">" + fixed_text(d, 0) + "</text>\n";
    }
    // The misfits last, so that they lie on top.
    for (const bool misfit : {false, true}) {
      svg += misfit ? "<g fill=\"red\">\n" : "<g fill=\"#3060c0\" fill-opacity=\"0.4\">\n";
      for (const Fit_point& p : points) {
        if (p.misfit != misfit) continue;
        const double x = x0 + scaled(side == 0 ? p.before : p.after) * panel;
        // SVG's y grows downwards, hence 1 - scaled.
        const double y = top + (1.0 - scaled(p.fo2)) * panel;
        svg += "<circle cx=\"" + svg_number(x) + "\" cy=\"" + svg_number(y) + "\" r=\"" +
               (misfit ? "2.5" : "1.5") + "\"/>\n";
      }
      svg += "</g>\n";
    }
  }
  svg += "</svg>\n";
  return svg;
}
