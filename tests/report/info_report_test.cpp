// What `info` prints for people, on a small data set with a summary and a file form made by
// hand: the counts, why the form was taken and what the labels are, batches as runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_test_support.h"
#include "report/info_report.h"

namespace {

// Two single reflections of component 1 and two groups of components 2 and 1; the file ends
// with its closing line.
const char* const lines =
    "   1   0   0  100.00   10.00   1\n"
    "   0   1   0   50.00    5.00   1\n"
    "   0   0   1   40.00    4.00  -2\n"
    "   0   0   1   60.00    6.00   1\n"
    "   0   0   2   40.00    4.00  -2\n"
    "   0   0   2   60.00    6.00   1\n"
    "   0   0   0    0.00    0.00   0\n";

// These figures are set by hand and not worked out from the lines above: no line has k = -2 or l =
// 3, yet the report must print both ranges as given.
Dataset_summary summary() {
  Dataset_summary s;
  s.non_overlapping = 2;
  s.groups = 2;
  s.twin_components = 2;
  s.average_intensity = 62.5f;
  s.signal_to_noise = 10.0f;
  s.h = {0, 1};
  s.k = {-2, 1};
  s.l = {0, 3};
  return s;
}

// The flag asked picks the wording of the report's form line: asked for by option, or taken from
// what the file holds. The labels come by value and are moved into the form.
File_form form(Hklf_form kind, bool asked, std::vector<uint32_t> labels, int32_t unlabelled,
               int32_t groups) {
  File_form f;
  f.form = kind;
  f.asked = asked;
  f.labels = std::move(labels);
  f.unlabelled = unlabelled;
  f.overlap_groups = groups;
  return f;
}

TEST(InfoText, Hklf5WithAGroup) {
  const Test_data_set d(lines);
  EXPECT_EQ(info_text("twin5.hkl", d.data, form(Hklf_form::hklf5, false, {1, 2}, 0, 2), summary(),
                      "2 lines (I 99999.99)"),
            "File: twin5.hkl\n"
            "Reflections: 6\n"
            "Non-overlapping reflections: 2\n"
            "Overlapping reflections: 4 (in 2 groups)\n"
            "Form: HKLF 5 (the file holds 2 overlap groups: negative labels)\n"
            "Labels: twin components (--hklf 4 cannot apply: batch numbers are never negative)\n"
            "Twin components: 2\n"
            "Component labels: 1 2\n"
            "I average: 62.50\n"
            "I/sigma average: 10.00\n"
            "h range: 0 to 1\n"
            "k range: -2 to 1\n"
            "l range: 0 to 3\n"
            "Overloads: 2 lines (I 99999.99)\n"
            "Reading: ended at line 7 (h = k = l = 0), 0 lines after it (0 with data)\n");
}

TEST(InfoText, FormsAndBatches) {
  // The data does hold two groups, but the forms below say 0, and the text must follow the form:
  // "no overlap group".
  const Test_data_set d(lines);
  // Label 0 means no batch and is left out of the count. Labels 0 1 2 3 5 7 8 thus make 6 batches,
  // written as the runs 1-3, 5 and 7-8.
  const struct {
    const char* name;
    File_form form;
    std::vector<std::string> lines;  // whole lines the text holds
  } cases[] = {
      {"batches as runs",
       form(Hklf_form::hklf4, false, {0, 1, 2, 3, 5, 7, 8}, 12, 0),
       {"Form: HKLF 4 (the file holds no overlap group: no negative label)",
        "Labels: batch numbers, 0 meaning none (--hklf 5 reads them as twin components)",
        "Batches: 6 (labels 1-3 5 7-8)", "Reflections without a batch number: 12",
        "One twin component (HKLF 5) from it: dravelkorn edit FILE --drop-batches -o OUT"}},
      {"HKLF 4 asked, no batch",
       form(Hklf_form::hklf4, true, {0}, 4, 0),
       {"Form: HKLF 4 (asked for with --hklf 4; the file holds no overlap group)",
        "Labels: batch numbers, 0 meaning none (without --hklf 4 they are twin components)",
        "Batches: 0", "Reflections without a batch number: 4"}},
      {"HKLF 5 asked",
       form(Hklf_form::hklf5, true, {1, 2}, 0, 0),
       {"Form: HKLF 5 (asked for with --hklf 5; the file holds no overlap group)",
        "Labels: twin components (without --hklf 5 they are batch numbers)", "Twin components: 2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = info_text("data.hkl", d.data, c.form, summary());
    for (const std::string& line : c.lines) {
      // The newlines on both sides make this a match of a whole line, so "Batches: 0" cannot match
      // the start of a longer one. The very first line of the text could not be found this way.
      EXPECT_NE(text.find('\n' + line + '\n'), std::string::npos) << line << '\n' << text;
    }
    // The call above passes no overload text, and then the line is left out altogether.
    EXPECT_EQ(text.find("Overloads"), std::string::npos);
    EXPECT_EQ(hklf_form_name(c.form), c.form.batches() ? "HKLF 4" : "HKLF 5");
  }
}

}  // namespace
