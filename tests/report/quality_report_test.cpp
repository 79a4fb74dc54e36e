// The merging figures of `quality` as text on hand-made results of the core: the header, the
// shells, the columns of a table with figures that cannot be formed, the lines under a table,
// and the headings of HKLF 4 data merged across batches and of each batch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/quality_report.h"

namespace {

// A cubic cell of 4 A out to d = 2 A: the lattice points h^2 + k^2 + l^2 = 1 to 4, 1/d^2 = n/16;
// 18 of them with n = 1 or 2 (6 + 12), 14 with n = 3 or 4 (8 + 6), under point group 1.
const Unit_cell cell{4.0, 4.0, 4.0, 90.0, 90.0, 90.0};

std::vector<Resolution_shell> two_shells() {
  return {{4.0, 4.0 / std::sqrt(2.0), 1.0 / 16, 2.0 / 16},
          {4.0 / std::sqrt(3.0), 2.0, 3.0 / 16, 4.0 / 16}};
}

// The first shell: 24 lines of 12 unique reflections, 10 measured twice with half-set means in
// perfect agreement; the second: 7 lines measured once, all sigmas 0.
Quality_sums low_shell() {
  Quality_sums s;
  s.observations = 24;
  s.unique = 12;
  s.measured_more_than_once = 10;
  s.intensity_sum = 2400.0f;
  s.sigma_sum = 120.0f;
  s.rmerge_intensity_sum = 2000.0f;
  s.rmerge_deviation_sum = 100.0f;
  s.intensity_sum_multiple = 2000.0;
  s.rmeas_deviation_sum = 140.0;
  s.rpim_deviation_sum = 60.0;
  for (int i = 1; i <= 10; ++i) s.halves.push_back({10.0 * i, 10.0 * i});
  s.merged_intensity_sum = 1200.0;
  s.merged_sigma_sum = 48.0;
  s.merged_i_over_sigma_sum = 360.0;
  s.merged_with_sigma = 12;
  return s;
}

Quality_sums high_shell() {
  Quality_sums s;
  s.observations = 7;
  s.unique = 7;
  s.intensity_sum = 70.0f;
  s.merged_intensity_sum = 70.0;
  return s;
}

// Observed: 12 of the 18 low-resolution points and 7 of the 14 high-resolution ones.
std::vector<Observed_reflection> observed() {
  std::vector<Observed_reflection> out;
  const Miller_indices low[] = {{1, 0, 0},  {0, 1, 0},  {0, 0, 1},  {-1, 0, 0},
                                {0, -1, 0}, {0, 0, -1}, {1, 1, 0},  {1, 0, 1},
                                {0, 1, 1},  {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}};
  for (const Miller_indices& m : low) {
    const double n = m.h * m.h + m.k * m.k + m.l * m.l;
    out.push_back({m, m, n / 16.0});
  }
  const Miller_indices high[] = {{1, 1, 1}, {-1, 1, 1}, {1, -1, 1}, {1, 1, -1},
                                 {2, 0, 0}, {0, 2, 0},  {0, 0, 2}};
  for (const Miller_indices& m : high) {
    const double n = m.h * m.h + m.k * m.k + m.l * m.l;
    out.push_back({m, m, n / 16.0});
  }
  return out;
}

Quality_line component_line(int32_t label) {
  Quality_line line;
  line.label = label;
  line.shells = {low_shell(), high_shell()};
  line.overall = low_shell();
  line.overall.add(high_shell());
  line.has_completeness = true;
  line.observed = observed();
  return line;
}

Quality_report hklf5_report() {
  Quality_report r;
  r.shells = two_shells();
  r.components = {component_line(1)};
  r.components[0].overall.not_merged = 2;
  r.components[0].absences = {3, 4, 1};
  r.all_components = component_line(0);
  r.all_components.has_completeness = false;
  r.overlap_groups.shells.resize(2);
  r.has_possible = true;
  r.possible = Possible_reflections(cell, 1, nullptr, 0.25);
  return r;
}

Quality_text_context hklf5_context() {
  File_form form;
  form.form = Hklf_form::hklf5;
  return {.file_name = "twin5.hkl",
          .form_name = "HKLF 5",
          .form = form,
          .point_group = 1,
          .point_group_symbol = "1",
          .cell = cell,
          .cell_source = "--cell",
          .wavelength = 0.71073,
          .wavelength_source = "--wavelength",
          .limits_given = false,
          .d_min = 0.0,
          .per_batch = false,
          .overload_note = ""};
}

TEST(QualityText, Hklf5ComponentWithUndefinedFigures) {
  // The shells' possible reflections are the lattice points counted by hand (18 and 14), so
  // completeness is 12/18, 7/14 and 19/32. In the second shell nothing is repeated and every
  // sigma is 0: no R factors, no ratios, no CC1/2. The table of all components has no
  // completeness; the overlap groups, no observation. From Compl% on, the headings stand one
  // or two places right of their figures, as in the README.
  EXPECT_EQ(
      quality_text(hklf5_report(), {}, hklf5_context()),
      "File: twin5.hkl\n"
      "Form: HKLF 5 (labels are twin components)\n"
      "Point group: 1\n"
      "Space group: not given; completeness counts a primitive lattice without absences\n"
      "Cell: 4.0000 4.0000 4.0000 90.000 90.000 90.000 (--cell)\n"
      "Wavelength: 0.71073 A (--wavelength)\n"
      "Resolution: 4.000 to 2.000 A in 2 shells of about equal numbers of unique reflections\n"
      "  sin(theta)/lambda 0.1250 to 0.2500 per A; theta 5.10 to 10.23 degrees\n"
      "Completeness: unique reflections observed over those possible between the shell's limits, "
      "under 1\n"
      "Half sets for CC1/2: drawn at random, seed 20261216; CC1/2 from 10 pairs on\n"
      "\n"
      "Resolution shells\n"
      "   d max   d min  sin(th)/lambda   theta (deg)  Possible\n"
      "   4.000   2.828  0.1250  0.1768   5.10   7.22        18\n"
      "   2.309   2.000  0.2165  0.2500   8.85  10.23        14\n"
      "\n"
      "Twin component 1 (single reflections)\n"
      "   d max   d min    Nobs  Nuniq  Mult  Compl%     Mean I  <I>/<sig> obs  I/sig merged  "
      "<I>/<sig> CIF  Rmerge   Rmeas    Rpim   CC1/2  Pairs\n"
      "   4.000   2.828      24     12  2.00   66.7     100.00         20.00         30.00         "
      " 25.00  0.0500  0.0700  0.0300  1.0000     10\n"
      "   2.309   2.000       7      7  1.00   50.0      10.00             -             -         "
      "     -       -       -       -       -      0\n"
      "   overall            31     19  1.53   59.4      79.68         20.58         30.00         "
      " 26.46  0.0500  0.0700  0.0300  1.0000     10\n"
      "  2 lines not merged: in list order a line of the other kind with the same indices comes "
      "first\n"
      "  4 lines of 3 systematically absent reflections set aside; 1 of these with I/sigma > 3\n"
      "\n"
      "All components (sums of the components; equivalents merged within each)\n"
      "   d max   d min    Nobs  Nuniq  Mult  Compl%     Mean I  <I>/<sig> obs  I/sig merged  "
      "<I>/<sig> CIF  Rmerge   Rmeas    Rpim   CC1/2  Pairs\n"
      "   4.000   2.828      24     12  2.00      -     100.00         20.00         30.00         "
      " 25.00  0.0500  0.0700  0.0300  1.0000     10\n"
      "   2.309   2.000       7      7  1.00      -      10.00             -             -         "
      "     -       -       -       -       -      0\n"
      "   overall            31     19  1.63      -      79.68         20.58         30.00         "
      " 26.46  0.0500  0.0700  0.0300  1.0000     10\n"
      "\n"
      "No observation, no table: overlap groups\n");
}

TEST(QualityText, HeaderLinesByWhatWasGiven) {
  const Space_group_result p21c = find_space_group("P21/c");
  ASSERT_TRUE(p21c.ok()) << p21c.error;
  struct Case {
    const char* name;
    Quality_text_context context;
    bool anomalous;
    std::vector<std::string> lines;  // lines of the header, each whole
  };
  std::vector<Case> cases;
  {
    Quality_text_context c = hklf5_context();
    c.space_group = &p21c.group;
    c.wavelength = 0.0;
    cases.push_back(
        {"space group, no wavelength",
         c,
         false,
         {"Space group: P 1 21/c 1 (its lattice centring, screw axes and glide planes give the "
          "absences)",
          "Wavelength: not given (--wavelength, or a CELL line with lambda first); no theta",
          "  sin(theta)/lambda 0.1250 to 0.2500 per A"}});
  }
  {
    Quality_text_context c = hklf5_context();
    c.limits_given = true;
    c.d_min = 2.0;
    c.overload_note = "3 lines with negative sigmas left out";
    cases.push_back({"limits, a cut-off and overloads",
                     c,
                     true,
                     {"Resolution: 4.000 to 2.000 A in 2 shells between the given limits",
                      "Cut-off: d >= 2.000 A; 5 single reflections and overlap groups beyond it "
                      "left out",
                      "Overloads: 3 lines with negative sigmas left out",
                      "Completeness: unique reflections observed over those possible between the "
                      "shell's limits, under 1 with Friedel mates apart (the point group has no "
                      "inversion): the anomalous completeness"}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Quality_report report = hklf5_report();
    report.anomalous = c.anomalous;
    report.beyond_cut_off = 5;
    const std::string text = quality_text(report, {}, c.context);
    for (const std::string& line : c.lines) {
      EXPECT_NE(text.find('\n' + line + '\n'), std::string::npos) << line << "\n" << text;
    }
  }
}

// HKLF 4 data with batch numbers: one table merged across the batches, then one per batch.
File_form batch_form(std::vector<uint32_t> labels, int32_t unlabelled) {
  File_form form;
  form.form = Hklf_form::hklf4;
  form.labels = std::move(labels);
  form.unlabelled = unlabelled;
  return form;
}

TEST(QualityText, BatchesMergedAndApart) {
  const struct {
    const char* name;
    File_form form;
    std::vector<int32_t> batches;  // the labels of the batch report's lines; those above 5 empty
    std::vector<std::string> headings;
    std::string empty;  // the line naming the tables without an observation, or ""
  } cases[] = {
      {"no batch numbers",
       batch_form({0}, 31),
       {},
       {"All reflections (no batch numbers; equivalents merged)"},
       ""},
      {"one batch",
       batch_form({1}, 0),
       {1},
       {"All batches merged (equivalents merged across the batch)",
        "Batch 1 (equivalents merged within the batch)"},
       ""},
      {"batches and lines without a number",
       batch_form({0, 1, 2, 7}, 4),
       {0, 1, 2, 7},
       {"All batches merged (equivalents merged across 3 batches and the lines without a batch "
        "number)",
        "Lines without a batch number (label 0; equivalents merged among them)",
        "Batch 1 (equivalents merged within the batch)",
        "Batch 2 (equivalents merged within the batch)"},
       "No observation, no table: batch 7\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Quality_report report = hklf5_report();
    Quality_report batches;
    batches.shells = report.shells;
    for (int32_t label : c.batches) {
      Quality_line line = label > 5 ? Quality_line{} : component_line(label);
      line.label = label;
      if (label > 5) line.shells.resize(2);
      batches.components.push_back(line);
    }
    Quality_text_context context = hklf5_context();
    context.form = c.form;
    context.form_name = "HKLF 4";
    context.per_batch = true;
    const std::string text = quality_text(report, batches, context);
    EXPECT_NE(text.find("Form: HKLF 4 (labels are batch numbers)\n"), std::string::npos);
    // The tables in order, each heading followed by the column heads.
    std::size_t at = 0;
    for (const std::string& heading : c.headings) {
      const std::size_t found = text.find("\n" + heading + "\n   d max   d min    Nobs", at);
      EXPECT_NE(found, std::string::npos) << heading << "\n" << text;
      if (found != std::string::npos) at = found + 1;
    }
    // No table of components, all components or overlap groups for HKLF 4.
    EXPECT_EQ(text.find("Twin component"), std::string::npos);
    EXPECT_EQ(text.find("Overlap groups"), std::string::npos);
    const std::size_t tail = text.rfind("No observation, no table:");
    EXPECT_EQ(tail == std::string::npos ? "" : text.substr(tail), c.empty);
  }
}

// The words of the causes, as the JSON's "undefined" entries give them: a defined figure has
// none, and the CC1/2 cause names the number of pairs it needs.
TEST(QualityText, CausesOfUndefinedFiguresInWords) {
  const struct {
    Quality_gap gap;
    const char* words;
  } cases[] = {
      {Quality_gap::none, ""},
      {Quality_gap::few_cc_half_pairs, "fewer than 10 unique reflections measured more than once"},
      {Quality_gap::overlap_groups, "overlap groups have no completeness"},
      {Quality_gap::no_acentric, "no acentric reflection: no Friedel pair"},
  };
  for (const auto& c : cases) EXPECT_EQ(quality_gap_text(c.gap), c.words);
}

}  // namespace
