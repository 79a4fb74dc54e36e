// The SVG picture: well-formed XML by a standard parser, the parts a reader needs (title,
// legend, axis labels, one line per component), and a headless browser that draws it.
#include "quality/quality_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "core_test_support.h"
#include "list/sort.h"
#include "stats_fixtures.h"

namespace {

// Two components, every reflection measured twice (12 per shell), in four shells of a 10 angstrom
// cubic cell.
Quality_report fixture_report(Test_list& list) {
  reduce_list(list.head, 2);
  sort_reflections(list.head);
  Quality_request request;
  request.shell_count = 4;
  return compute_quality(list.head, reciprocal_metric({10, 10, 10, 90, 90, 90}).metric, request);
}

std::string fixture_text() {
  std::string text;
  for (int32_t h = 1; h <= 8; ++h) {
    for (int32_t k = 1; k <= 6; ++k) {
      for (int32_t component = 1; component <= 2; ++component) {
        const float i = static_cast<float>((h * 7 + k * 13) % 10 + 1) * 100.0f /
                        static_cast<float>(h * component);
        text += hkl(h, k, 0, i, 10, component) + hkl(-h, -k, 0, i * 1.1f, 10, component);
      }
    }
  }
  return text;
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

bool have_program(const char* name) {
  return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(QualityPlot, WellFormedWithTitleLegendAxesAndOneLinePerComponent) {
  Test_list list(fixture_text());
  const Quality_report report = fixture_report(list);
  const std::string svg = quality_plot_svg(report, "data <1> & \"2\"");
  EXPECT_NE(svg.find("data &lt;1&gt; &amp; &quot;2&quot;"), std::string::npos);
  EXPECT_EQ(count_of(svg, ">component 1<"), 1u);
  EXPECT_EQ(count_of(svg, ">component 2<"), 1u);
  EXPECT_EQ(count_of(svg, "resolution d (\u00c5)"), 5u);
  for (const char* heading : {">Rmerge<", ">Rmeas, multiplicity-weighted<", ">Completeness<",
                              ">Mean I/\u03c3(I), merged reflections<", ">CC\u00bd<"}) {
    EXPECT_EQ(count_of(svg, "bold\"" + std::string(heading)), 1u) << heading;
  }
  // Two components in four panels; without possible reflections no completeness, said so.
  EXPECT_EQ(count_of(svg, "<polyline"), 8u);
  EXPECT_EQ(count_of(svg, ">no cell: completeness unknown<"), 1u);
  EXPECT_NE(svg.find(">No observation: overlap groups<"), std::string::npos);

  if (!have_program("xmllint")) GTEST_SKIP() << "xmllint (libxml2-utils) not installed";
  Temp_dir dir;
  const std::filesystem::path file = dir.write("quality.svg", svg);
  EXPECT_EQ(std::system(("xmllint --noout '" + file.string() + "'").c_str()), 0);
  // The parser does see a broken document as broken.
  const std::filesystem::path broken = dir.write("broken.svg", svg.substr(0, svg.size() / 2));
  EXPECT_NE(std::system(("xmllint --noout '" + broken.string() + "' 2>/dev/null").c_str()), 0);
}

// The overlap groups are a series of their own: a file whose reflections all lie in groups
// (a merohedral twin) draws them, names the components without single reflections, and says
// in the CC1/2 panel why it is empty (identical groups are seldom repeated).
TEST(QualityPlot, OverlapGroupsAreASeriesOfTheirOwn) {
  std::string text;
  for (int32_t h = 1; h <= 12; ++h) {
    for (int32_t k = 0; k <= 3; ++k) {
      const float i = static_cast<float>(1000 / h + 10 * k);
      text += hkl(k, h, 1, i, 10, -2) + hkl(h, k, -1, i, 10, 1);
    }
  }
  Test_list list(text);
  const std::string svg = quality_plot_svg(fixture_report(list), "groups");
  EXPECT_EQ(count_of(svg, ">overlap groups<"), 1u);
  EXPECT_EQ(count_of(svg, ">component"), 0u);
  EXPECT_NE(svg.find(">No observation: component 1, component 2<"), std::string::npos);
  EXPECT_EQ(count_of(svg, "<polyline"), 1u);  // mean I/sigma only
  EXPECT_NE(svg.find(">no shell has 10 reflections measured more than once<"), std::string::npos);
}

// More series than the plot tells apart: the first twelve are drawn, each with its legend entry
// and a style (colour, dash, marker) that no other drawn series has; the rest are named.
TEST(QualityPlot, MoreThanTwelveSeriesNameTheOnesLeftOut) {
  std::string text;
  for (int32_t component = 1; component <= 15; ++component) {
    for (int32_t h = 1; h <= 8; ++h) {
      const float i = static_cast<float>(100 * component + h);
      text += hkl(h, 0, 0, i, 5, component) + hkl(-h, 0, 0, i + 3, 5, component);
    }
  }
  Test_list list(text);
  const std::string svg = quality_plot_svg(fixture_report(list), "batches");
  for (int32_t component = 1; component <= 15; ++component) {
    const std::string entry = ">component " + std::to_string(component) + "<";
    EXPECT_EQ(count_of(svg, entry), component <= 12 ? 1u : 0u) << component;
  }
  EXPECT_NE(svg.find(">Not drawn (more than 12 series): component 13, component 14, "
                     "component 15<"),
            std::string::npos);
  // The legend's lines: one per drawn series, all styles different.
  std::vector<std::string> styles, lines;
  for (std::size_t at = svg.find("<line x1=\""); at != std::string::npos;
       at = svg.find("<line x1=\"", at + 1)) {
    const std::string line = svg.substr(at, svg.find("/>", at) - at);
    if (line.find("stroke-width=\"2\"") == std::string::npos) continue;  // grid and ticks
    const std::size_t colour = line.find("stroke=\"");
    const std::size_t marker_at = svg.find('<', svg.find("/>", at));
    const std::string marker = svg.substr(marker_at, svg.find(' ', marker_at) - marker_at);
    styles.push_back(line.substr(colour) + marker);
    // Colour and dash alone tell the lines apart, without the markers (series 1 and 9 once
    // were both solid blue).
    lines.push_back(line.substr(colour));
  }
  ASSERT_EQ(styles.size(), 12u);
  for (std::vector<std::string>* list_of : {&styles, &lines}) {
    std::sort(list_of->begin(), list_of->end());
    EXPECT_EQ(std::unique(list_of->begin(), list_of->end()), list_of->end());
  }
}

// CC1/2 near 1 in every shell: the axis spans the values (not 0 to 1, where the curves lie
// flat on the frame).
TEST(QualityPlot, CcHalfAxisIsScaledToTheValues) {
  Test_list list(fixture_text());
  const std::string svg = quality_plot_svg(fixture_report(list), "fixture");
  const std::size_t heading = svg.find(">CC\u00bd</text>");
  ASSERT_NE(heading, std::string::npos);
  // The panel's tick labels follow its heading, lowest first.
  const std::size_t first = svg.find("text-anchor=\"end\">", heading);
  ASSERT_NE(first, std::string::npos);
  const double lowest = std::stod(svg.substr(first + 19));
  EXPECT_GT(lowest, 0.5);
  EXPECT_LT(lowest, 1.0);
}

TEST(QualityPlot, TitleIsTheFileBaseName) {
  const std::pair<const char*, const char*> cases[] = {
      {"/work/data/run 1/a.hkl", "a.hkl"}, {"a.hkl", "a.hkl"}, {"../x/b.hkl", "b.hkl"}};
  for (const auto& [path, name] : cases) EXPECT_EQ(plot_title(path), name) << path;
}

// Draws the picture in headless Chromium. An image with the plot holds much more than the
// same-sized blank page, which shows that the browser drew the lines and the text.
TEST(QualityPlot, HeadlessBrowserDrawsIt) {
  const char* browser = have_program("chromium") ? "chromium" : nullptr;
  if (browser == nullptr) GTEST_SKIP() << "chromium not installed";
  Test_list list(fixture_text());
  const std::string svg = quality_plot_svg(fixture_report(list), "fixture");
  Temp_dir dir;
  const auto render = [&](const std::string& name, const std::string& content) {
    const std::filesystem::path source = dir.write(name + ".svg", content);
    const std::filesystem::path profile = dir.path() / (name + "-profile");
    std::filesystem::create_directories(profile);
    const std::filesystem::path png = dir.path() / (name + ".png");
    const std::string command =
        std::string(browser) +
        " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
        " --disable-background-networking --disable-component-update --disable-sync"
        " --user-data-dir='" +
        profile.string() + "' --window-size=1480,860 --screenshot='" + png.string() + "' 'file://" +
        source.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return read_file(png);
  };
  const std::string plot = render("plot", svg);
  const std::string blank =
      render("blank",
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1480\" height=\"860\">"
             "<rect width=\"1480\" height=\"860\" fill=\"#ffffff\"/></svg>\n");
  ASSERT_GT(plot.size(), 24u);
  EXPECT_EQ(plot.substr(1, 3), "PNG");
  // Width and height from the IHDR chunk, big-endian.
  const auto word = [&](std::size_t at) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(plot[at])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(plot[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(plot[at + 2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(plot[at + 3]));
  };
  EXPECT_EQ(word(16), 1480u);
  EXPECT_EQ(word(20), 860u);
  EXPECT_GT(plot.size(), 4 * blank.size());
}

}  // namespace
