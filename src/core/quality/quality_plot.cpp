// The SVG drawing: axes with ticks at round d-spacings on a 1/d^2 scale, one polyline with
// markers per series, a legend in as many rows as it needs.
#include "quality/quality_plot.h"
#include "text/number_text.h"
#include "text/svg_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <vector>

namespace {

// Colours that colour-blind readers tell apart and that stay dark enough on white paper
// (Okabe and Ito), with dash patterns and markers for grey-scale prints.
const char* const colours[] = {"#0072B2", "#D55E00", "#009E73", "#CC79A7",
                               "#E69F00", "#56B4E9", "#000000", "#999999"};
const char* const dashes[] = {"", "8 4", "2 3", "10 3 2 3"};
constexpr std::size_t colour_count = 8;
constexpr std::size_t dash_count = 4;

// Series c's colour and dash pattern. The dash moves on by one each time the colours come
// round again, so that series c and c + 8 (say "all merged" and "batch 8") never share both.
const char* colour_of(std::size_t c) { return colours[c % colour_count]; }
const char* dash_of(std::size_t c) { return dashes[(c + c / colour_count) % dash_count]; }

constexpr double panel_width = 400.0;
constexpr double panel_height = 300.0;
constexpr double left_margin = 70.0;
constexpr double panel_gap = 90.0;
constexpr double row_gap = 100.0;  // between a row of panels and the headings of the next
constexpr int panel_columns = 3;
constexpr double top_margin = 36.0;  // below the title, above the legend
constexpr double bottom_margin = 60.0;
constexpr double legend_row = 20.0;  // one row of the legend
constexpr double note_row = 16.0;    // one line of the note on series not drawn
constexpr double legend_gap = 30.0;  // between the legend (or note) and the panel headings

std::string number(double value) { return fixed_text(value, 2); }

// A tick label for a d-spacing: as few decimals as it needs.
std::string d_label(double d) {
  if (d < 1.0 && d != std::floor(d * 10.0) / 10.0) return fixed_text(d, 2);
  return d >= 10.0 || d == std::floor(d) ? fixed_text(d, 0) : general_text(d, 2);
}

// The marker of series c: a circle, a square or a triangle. With eight colours, four dash
// patterns and three markers, any two of the first twelve series differ in colour or marker.
void draw_marker(std::string& svg, std::size_t c, double x, double y, const std::string& colour) {
  switch (c % 3) {
    case 0:
      svg += "<circle cx=\"" + number(x) + "\" cy=\"" + number(y) + "\" r=\"3.5\" fill=\"" +
             colour + "\"/>\n";
      break;
    case 1:
      svg += "<rect x=\"" + number(x - 3.5) + "\" y=\"" + number(y - 3.5) +
             "\" width=\"7\" height=\"7\" fill=\"" + colour + "\"/>\n";
      break;
    default:
      svg += "<polygon points=\"" + number(x) + "," + number(y - 4.5) + " " + number(x + 4.5) +
             "," + number(y + 3.5) + " " + number(x - 4.5) + "," + number(y + 3.5) + "\" fill=\"" +
             colour + "\"/>\n";
  }
}

// One component's values of a figure, shell by shell, NaN where undefined.
using Series = std::vector<double>;

struct Panel {
  double x0;   // left edge of the plot area
  double top;  // top edge of the plot area
  double y_low, y_high;
  std::vector<double> y_ticks;
  const char* y_label;
  const char* heading;
  const char* empty_note;  // written in the panel when no shell has a value
};

struct Scale {
  double s_max;
  double x(const Panel& p, double s) const { return p.x0 + s / s_max * panel_width; }
  double y(const Panel& p, double v) const {
    return p.top + (p.y_high - v) / (p.y_high - p.y_low) * panel_height;
  }
};

// Round steps for an axis from 0 to at least high.
std::vector<double> round_ticks(double low, double high, double& axis_low, double& axis_high) {
  const double span = std::max(high - low, 1e-9);
  const double raw = span / 5.0;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double step = magnitude;
  for (const double factor : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    step = factor * magnitude;
    if (step >= raw) break;
  }
  axis_low = std::floor(low / step) * step;
  axis_high = std::ceil(high / step) * step;
  if (axis_high <= axis_low) axis_high = axis_low + step;
  std::vector<double> ticks;
  for (double v = axis_low; v <= axis_high + step * 1e-6; v += step) {
    ticks.push_back(std::fabs(v) < step * 1e-9 ? 0.0 : v);
  }
  return ticks;
}

void draw_panel(std::string& svg, const Panel& p, const Scale& scale,
                const std::vector<Series>& series, const std::vector<double>& centres) {
  const double top = scale.y(p, p.y_high), bottom = scale.y(p, p.y_low);
  const double right = p.x0 + panel_width;
  svg += "<text x=\"" + number(p.x0 + panel_width / 2) + "\" y=\"" + number(top - 10) +
         "\" text-anchor=\"middle\" font-size=\"15\" font-weight=\"bold\">" + p.heading +
         "</text>\n";
  // Grid and y ticks.
  for (const double v : p.y_ticks) {
    const double y = scale.y(p, v);
    svg += "<line x1=\"" + number(p.x0) + "\" y1=\"" + number(y) + "\" x2=\"" + number(right) +
           "\" y2=\"" + number(y) + "\" stroke=\"#dddddd\" stroke-width=\"1\"/>\n";
    const double step = p.y_ticks.size() > 1 ? p.y_ticks[1] - p.y_ticks[0] : 1.0;
    const int decimals = step >= 1.0 ? 0 : step >= 0.1 ? 1 : step >= 0.01 ? 2 : 3;
    const std::string label = fixed_text(v, decimals);
    svg += "<text x=\"" + number(p.x0 - 6) + "\" y=\"" + number(y + 4) + "\" text-anchor=\"end\">" +
           label + "</text>\n";
  }
  // x ticks at round d-spacings, thinned so that labels do not touch.
  static const double d_candidates[] = {
      20,   10,  7,    5,   4,    3,   2.5,  2,   1.8,  1.6, 1.5,  1.4, 1.3,  1.2, 1.1,  1.0,
      0.95, 0.9, 0.85, 0.8, 0.75, 0.7, 0.65, 0.6, 0.55, 0.5, 0.45, 0.4, 0.35, 0.3, 0.25, 0.2};
  double last_x = 1e9;
  for (auto it = std::rbegin(d_candidates); it != std::rend(d_candidates); ++it) {
    const double s = 1.0 / (*it * *it);
    if (s > scale.s_max) continue;
    const double x = scale.x(p, s);
    if (last_x - x < 38.0) continue;
    last_x = x;
    svg += "<line x1=\"" + number(x) + "\" y1=\"" + number(top) + "\" x2=\"" + number(x) +
           "\" y2=\"" + number(bottom) + "\" stroke=\"#dddddd\" stroke-width=\"1\"/>\n";
    svg += "<line x1=\"" + number(x) + "\" y1=\"" + number(bottom) + "\" x2=\"" + number(x) +
           "\" y2=\"" + number(bottom + 5) + "\" stroke=\"#000000\" stroke-width=\"1\"/>\n";
    svg += "<text x=\"" + number(x) + "\" y=\"" + number(bottom + 19) +
           "\" text-anchor=\"middle\">" + d_label(*it) + "</text>\n";
  }
  // Frame and axis labels.
  svg += "<rect x=\"" + number(p.x0) + "\" y=\"" + number(top) + "\" width=\"" +
         number(panel_width) + "\" height=\"" + number(panel_height) +
         "\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1.2\"/>\n";
  svg += "<text x=\"" + number(p.x0 + panel_width / 2) + "\" y=\"" + number(bottom + 42) +
         "\" text-anchor=\"middle\">resolution d (\u00c5), axis linear in 1/d\u00b2</text>\n";
  const double label_x = p.x0 - 48, label_y = (top + bottom) / 2;
  svg += "<text x=\"" + number(label_x) + "\" y=\"" + number(label_y) +
         "\" text-anchor=\"middle\" transform=\"rotate(-90 " + number(label_x) + " " +
         number(label_y) + ")\">" + p.y_label + "</text>\n";
  // A panel without a single value says so, rather than look like a plot that failed.
  bool any_value = false;
  for (const Series& values : series) {
    for (const double v : values) any_value = any_value || !std::isnan(v);
  }
  if (!any_value) {
    svg += "<text x=\"" + number(p.x0 + panel_width / 2) + "\" y=\"" + number((top + bottom) / 2) +
           "\" text-anchor=\"middle\" fill=\"#555555\">" + p.empty_note + "</text>\n";
  }
  // One polyline per run of defined values, markers on every defined value.
  for (std::size_t c = 0; c < series.size(); ++c) {
    const std::string colour = colour_of(c);
    const std::string dash = dash_of(c);
    std::string points;
    const auto flush = [&] {
      if (points.find(' ') != std::string::npos) {
        svg += "<polyline points=\"" + points + "\" fill=\"none\" stroke=\"" + colour +
               "\" stroke-width=\"2\"" +
               (dash.empty() ? std::string() : " stroke-dasharray=\"" + dash + "\"") + "/>\n";
      }
      points.clear();
    };
    for (std::size_t i = 0; i < centres.size(); ++i) {
      const double v = series[c][i];
      if (std::isnan(v)) {
        flush();
        continue;
      }
      const double clamped = std::clamp(v, p.y_low, p.y_high);
      if (!points.empty()) points += ' ';
      points += number(scale.x(p, centres[i])) + "," + number(scale.y(p, clamped));
    }
    flush();
    for (std::size_t i = 0; i < centres.size(); ++i) {
      const double v = series[c][i];
      if (std::isnan(v)) continue;
      const double x = scale.x(p, centres[i]), y = scale.y(p, std::clamp(v, p.y_low, p.y_high));
      draw_marker(svg, c, x, y, colour);
    }
  }
}

// A list into lines of at most `width` characters, broken only at a blank after a comma or a
// colon, so that a name with a blank in it ("batch 19") stays on one line.
std::vector<std::string> wrapped(const std::string& text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    while (end != std::string::npos && end > 0 && text[end - 1] != ',' && text[end - 1] != ':') {
      end = text.find(' ', end + 1);
    }
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    at = end + 1;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string listed(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : ", ") + names[i];
  return text;
}

// The figures drawn, one panel each.
enum { rmerge, rmeas, completeness, i_over_sigma, cc_half, figure_count };

// The series drawn: those with an observation, up to the limit; the others are named.
struct Drawn_series {
  std::vector<const Plot_series*> drawn;
  std::vector<std::string> without_data, beyond_limit;
};

Drawn_series drawn_series(const std::vector<Plot_series>& all_series) {
  Drawn_series d;
  for (const Plot_series& s : all_series) {
    if (s.line->overall.observations == 0) {
      d.without_data.push_back(s.name);
    } else if (d.drawn.size() < plot_series_limit) {
      d.drawn.push_back(&s);
    } else {
      d.beyond_limit.push_back(s.name);
    }
  }
  return d;
}

// Per figure, per series, per shell; R values and completeness in per cent. low and high: the
// finite values' range per figure.
struct Plot_values {
  std::vector<Series> values[figure_count];
  double low[figure_count], high[figure_count];
};

Plot_values plot_values(const Quality_report& report,
                        const std::vector<const Plot_series*>& drawn) {
  const std::size_t shells = report.shells.size();
  Plot_values plotted;
  std::vector<Series>* values = plotted.values;
  double* low = plotted.low;
  double* high = plotted.high;
  for (int f = 0; f < figure_count; ++f) {
    low[f] = std::numeric_limits<double>::infinity();
    high[f] = -std::numeric_limits<double>::infinity();
  }
  for (const Plot_series* s : drawn) {
    const Completeness shell_completeness = completeness_of(report, *s->line);
    Series row[figure_count];
    for (Series& r : row) r.assign(shells, std::numeric_limits<double>::quiet_NaN());
    for (std::size_t i = 0; i < shells; ++i) {
      const Quality_figures f = figures_of(s->line->shells[i]);
      row[rmerge][i] = 100.0 * f.rmerge.value;
      row[rmeas][i] = 100.0 * f.rmeas.value;
      row[completeness][i] = 100.0 * shell_completeness.shells[i].value;
      row[i_over_sigma][i] = f.mean_merged_i_over_sigma.value;
      row[cc_half][i] = f.cc_half.value;
    }
    for (int f = 0; f < figure_count; ++f) {
      for (const double v : row[f]) {
        if (!std::isfinite(v)) continue;
        low[f] = std::min(low[f], v);
        high[f] = std::max(high[f], v);
      }
      values[f].push_back(std::move(row[f]));
    }
  }
  return plotted;
}

// The range of an axis: from 0 for R values, I/sigma and completeness (capped at 100 %);
// CC1/2 from its lowest value (not below -1) to its highest, widened to 0.05 at the least
// so that curves near 1 are not flattened onto the frame.
void axis_range(const Plot_values& v, int f, double& from, double& to) {
  const double* low = v.low;
  const double* high = v.high;
  if (!std::isfinite(low[f])) {
    from = 0.0;
    to = f == cc_half ? 1.0 : f == completeness ? 100.0 : 1.0;
    return;
  }
  if (f == cc_half) {
    to = std::min(high[f], 1.0);
    from = std::max(std::min(low[f], to - 0.05), -1.0);
    return;
  }
  from = std::min(low[f], 0.0);
  to = std::max(high[f], f == i_over_sigma ? 1.0 : 0.1);
  if (f == completeness) to = std::min(std::max(to, 10.0), 100.0);
}

// The legend's rows: entries placed left to right, a new row where the next would pass the
// right edge; legend_y ends at the last row.
struct Legend_entry {
  double x, y;
};

std::vector<Legend_entry> legend_layout(const std::vector<const Plot_series*>& drawn, double width,
                                        double& legend_y) {
  std::vector<Legend_entry> entries;
  double x = left_margin;
  for (const Plot_series* s : drawn) {
    const double entry_width = 36 + 8.0 * static_cast<double>(s->name.size()) + 24;
    if (x > left_margin && x + entry_width > width - 20) {
      x = left_margin;
      legend_y += legend_row;
    }
    entries.push_back({x, legend_y});
    x += entry_width;
  }
  return entries;
}

// The note under the legend: the series not drawn, each list wrapped at 120 characters.
std::vector<std::string> note_lines_of(const Drawn_series& d) {
  const std::vector<std::string>& beyond_limit = d.beyond_limit;
  const std::vector<std::string>& without_data = d.without_data;
  std::vector<std::string> note;
  if (!beyond_limit.empty()) {
    note.push_back("Not drawn (more than " + std::to_string(plot_series_limit) +
                   " series): " + listed(beyond_limit));
  }
  if (!without_data.empty()) note.push_back("No observation: " + listed(without_data));
  std::vector<std::string> note_lines;
  for (const std::string& n : note) {
    for (const std::string& line : wrapped(n, 120)) note_lines.push_back(line);
  }
  return note_lines;
}

// The five panels, two to a row from panels_top, each with its axis range.
std::vector<Panel> make_panels(const Plot_values& v, double panels_top) {
  struct Panel_text {
    const char* y_label;
    const char* heading;
    const char* empty_note;
  };
  static const Panel_text texts[figure_count] = {
      {"Rmerge (%)", "Rmerge", "no reflection measured more than once"},
      {"Rmeas (%)", "Rmeas, multiplicity-weighted", "no reflection measured more than once"},
      {"completeness (%)", "Completeness", "no cell: completeness unknown"},
      {"mean I/\u03c3(I) of merged reflections", "Mean I/\u03c3(I), merged reflections",
       "no shell has a value"},
      {"CC\u00bd", "CC\u00bd", "no shell has 10 reflections measured more than once"}};
  std::vector<Panel> panels;
  for (int f = 0; f < figure_count; ++f) {
    const int column = f % panel_columns, row = f / panel_columns;
    Panel p{left_margin + column * (panel_width + panel_gap),
            panels_top + row * (panel_height + row_gap),
            0,
            0,
            {},
            texts[f].y_label,
            texts[f].heading,
            texts[f].empty_note};
    double from = 0.0, to = 1.0;
    axis_range(v, f, from, to);
    p.y_ticks = round_ticks(from, to, p.y_low, p.y_high);
    panels.push_back(std::move(p));
  }
  return panels;
}

// Legend: a short line with its marker and the series' name, per series drawn.
void append_legend(std::string& svg, const std::vector<const Plot_series*>& drawn,
                   const std::vector<Legend_entry>& entries) {
  for (std::size_t c = 0; c < drawn.size(); ++c) {
    const std::string colour = colour_of(c);
    const std::string dash = dash_of(c);
    const double ex = entries[c].x, ey = entries[c].y;
    svg += "<line x1=\"" + number(ex) + "\" y1=\"" + number(ey) + "\" x2=\"" + number(ex + 30) +
           "\" y2=\"" + number(ey) + "\" stroke=\"" + colour + "\" stroke-width=\"2\"" +
           (dash.empty() ? std::string() : " stroke-dasharray=\"" + dash + "\"") + "/>\n";
    draw_marker(svg, c, ex + 15, ey, colour);
    svg += "<text x=\"" + number(ex + 36) + "\" y=\"" + number(ey + 4) + "\">" +
           svg_text(drawn[c]->name) + "</text>\n";
  }
}

}  // namespace

std::vector<Plot_series> plot_series_of(const Quality_report& report) {
  std::vector<Plot_series> series;
  for (const Quality_line& line : report.components) {
    series.push_back(
        {line.name.empty() ? "component " + std::to_string(line.label) : line.name, &line});
  }
  series.push_back({"overlap groups", &report.overlap_groups});
  return series;
}

std::string quality_plot_svg(const Quality_report& report, const std::string& title) {
  return quality_plot_svg(report, plot_series_of(report), title);
}

std::string quality_plot_svg(const Quality_report& report,
                             const std::vector<Plot_series>& all_series, const std::string& title) {
  std::vector<double> centres;
  double s_max = 0.0;
  for (const Resolution_shell& shell : report.shells) {
    centres.push_back(0.5 * (shell.s_low + shell.s_high));
    s_max = std::max(s_max, shell.s_high);
  }
  if (s_max <= 0.0) s_max = 1.0;
  const Drawn_series series = drawn_series(all_series);
  const std::vector<const Plot_series*>& drawn = series.drawn;
  const Plot_values values = plot_values(report, drawn);
  const double width =
      panel_columns * panel_width + (panel_columns - 1) * panel_gap + left_margin + 30;
  double legend_y = top_margin + 10;
  const std::vector<Legend_entry> entries = legend_layout(drawn, width, legend_y);
  const std::vector<std::string> note_lines = note_lines_of(series);
  const double note_top = legend_y + (drawn.empty() ? 0.0 : legend_row);
  const double panels_top =
      note_top + note_row * static_cast<double>(note_lines.size()) + legend_gap;
  const std::vector<Panel> panels = make_panels(values, panels_top);
  const Scale scale{s_max * 1.04};

  const int rows = (figure_count + panel_columns - 1) / panel_columns;
  const double height = panels_top + rows * panel_height + (rows - 1) * row_gap + bottom_margin;
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
      number(width) + "\" height=\"" + number(height) + "\" viewBox=\"0 0 " + number(width) + " " +
      number(height) + "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\" " +
      "font-size=\"13\" fill=\"#000000\">\n";
  svg += "<rect x=\"0\" y=\"0\" width=\"" + number(width) + "\" height=\"" + number(height) +
         "\" fill=\"#ffffff\"/>\n";
  svg += "<text x=\"" + number(width / 2) + "\" y=\"24\" text-anchor=\"middle\" " +
         "font-size=\"16\">" + svg_text(title) + "</text>\n";
  append_legend(svg, drawn, entries);
  for (std::size_t i = 0; i < note_lines.size(); ++i) {
    svg += "<text x=\"" + number(left_margin) + "\" y=\"" +
           number(note_top + 8 + note_row * static_cast<double>(i)) + "\" font-size=\"12\">" +
           svg_text(note_lines[i]) + "</text>\n";
  }
  for (int f = 0; f < figure_count; ++f) {
    draw_panel(svg, panels[static_cast<std::size_t>(f)], scale, values.values[f], centres);
  }
  svg += "</svg>\n";
  return svg;
}

std::string plot_title(const std::string& file_name) {
  const std::string name = std::filesystem::path(file_name).filename().string();
  return name.empty() ? file_name : name;
}
