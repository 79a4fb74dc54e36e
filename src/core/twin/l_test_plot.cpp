// One panel, |L| from 0 to 1 across and N(|L|) from 0 to 1 up; a class without pairs is left
// out. Observed curves solid with markers, expectations dashed (untwinned) and dotted (perfect
// twin), acentric in blue and centric in red, so that a grey print still tells them apart.
#include "twin/l_test_plot.h"
#include "text/number_text.h"
#include "text/svg_text.h"

#include <cstdio>

namespace {

// Builds an SVG picture as one string, piece by piece in painting order: background, title, frame,
// axis labels, then per class two expected curves and the observed one. x_of and y_of turn plot
// fractions into canvas coordinates, and every curve and axis label goes through them. The legend
// is gathered in a separate string while the classes are drawn and appended at the end.
constexpr double left = 70, top = 50, width = 460, height = 340;

double x_of(double l) { return left + l * width; }
// SVG y grows downwards, hence the flip: n = 1 gives 50, the top of the frame, and n = 0 gives
// 390, its bottom.
double y_of(double n) { return top + (1.0 - n) * height; }

// Samples the expectation at 101 points, 0.01 apart. colour and dash enter the attributes
// unchanged, so they must be plain attribute text.
std::string curve(bool centric, bool perfect, const char* colour, const char* dash) {
  std::string points;
  for (int i = 0; i <= 100; ++i) {
    const double x = i / 100.0;
    points += svg_number(x_of(x)) + "," +
              svg_number(y_of(expected_cumulative_l(x, centric, perfect))) + " ";
  }
  return "<polyline fill=\"none\" stroke=\"" + std::string(colour) +
         "\" stroke-width=\"1.5\" stroke-dasharray=\"" + dash + "\" points=\"" + points + "\"/>\n";
}

std::string observed(const Class_statistics& c, const char* colour) {
  std::string points, markers;
  for (int i = 0; i < cumulative_points; ++i) {
    // Entry i stands for |L| = i / 20, so this divisor must agree with how cumulative_l is binned.
    const double x = i / 20.0;
    const double y = c.cumulative_l[static_cast<std::size_t>(i)];
    points += svg_number(x_of(x)) + "," + svg_number(y_of(y)) + " ";
    markers += "<circle cx=\"" + svg_number(x_of(x)) + "\" cy=\"" + svg_number(y_of(y)) +
               "\" r=\"3\" fill=\"" + colour + "\"/>\n";
  }
  // Markers follow the line because later SVG elements paint over earlier ones.
  return "<polyline fill=\"none\" stroke=\"" + std::string(colour) +
         "\" stroke-width=\"2\" points=\"" + points + "\"/>\n" + markers;
}

}  // namespace

std::string l_test_plot_svg(const Intensity_tests& tests, const std::string& title) {
  std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"760\" height=\"440\" "
      "viewBox=\"0 0 760 440\" font-family=\"sans-serif\" font-size=\"13\">\n"
      "<rect width=\"760\" height=\"440\" fill=\"white\"/>\n";
  svg += "<text x=\"" + svg_number(left) + "\" y=\"28\" font-size=\"15\">" + svg_text(title) +
         "</text>\n";
  svg += "<rect x=\"" + svg_number(left) + "\" y=\"" + svg_number(top) + "\" width=\"" +
         svg_number(width) + "\" height=\"" + svg_number(height) +
         "\" fill=\"none\" stroke=\"black\"/>\n";
  for (int i = 0; i <= 5; ++i) {
    const double v = i / 5.0;
    svg += "<text x=\"" + svg_number(x_of(v)) + "\" y=\"" + svg_number(top + height + 18) +
           "\" text-anchor=\"middle\">" + svg_number(v) + "</text>\n";
    svg += "<text x=\"" + svg_number(left - 8) + "\" y=\"" + svg_number(y_of(v) + 4) +
           "\" text-anchor=\"end\">" + svg_number(v) + "</text>\n";
  }
  svg += "<text x=\"" + svg_number(x_of(0.5)) + "\" y=\"" + svg_number(top + height + 36) +
         "\" text-anchor=\"middle\">|L|</text>\n";
  // Rotating about the text's own anchor, (20, 220), turns the label without moving it.
  svg += "<text x=\"20\" y=\"" + svg_number(y_of(0.5)) + "\" transform=\"rotate(-90 20 " +
         svg_number(y_of(0.5)) + ")\" text-anchor=\"middle\">N(|L|)</text>\n";
  std::string legend;
  double legend_y = top + 10;
  // Each call moves legend_y down 20, so rows stand at 60, 80 and so on in call order. An empty
  // dash omits the attribute, which leaves the line solid.
  const auto legend_line = [&](const char* colour, const char* dash, const std::string& text) {
    legend += "<line x1=\"550\" x2=\"580\" y1=\"" + svg_number(legend_y) + "\" y2=\"" +
              svg_number(legend_y) + "\" stroke=\"" + colour + "\" stroke-width=\"2\"" +
              (dash[0] != '\0' ? " stroke-dasharray=\"" + std::string(dash) + "\"" : "") +
              "/>\n<text x=\"588\" y=\"" + svg_number(legend_y + 4) + "\">" + svg_text(text) +
              "</text>\n";
    legend_y += 20;
  };
  const struct {
    // A reference into tests, so the statistics are not copied.
    const Class_statistics& c;
    bool centric;
    const char* colour;
    const char* name;
  } classes[] = {{tests.acentric, false, "#1f4fbf", "acentric"},
                 {tests.centric, true, "#c0392b", "centric"}};
  for (const auto& k : classes) {
    // Skipping before legend_line leaves no gap: centric rows then start at 60.
    if (k.c.pairs == 0) continue;
    svg += curve(k.centric, false, k.colour, "8,4");
    svg += curve(k.centric, true, k.colour, "2,3");
    svg += observed(k.c, k.colour);
    // The dash patterns repeat those passed to curve above; change both together.
    legend_line(k.colour, "", std::string(k.name) + " observed");
    legend_line(k.colour, "8,4", std::string(k.name) + " untwinned");
    legend_line(k.colour, "2,3", std::string(k.name) + " perfect twin");
  }
  return svg + legend + "</svg>\n";
}
