// The data set's operations: which of them sort again and announce what, the refusals of
// component numbers that the column cannot hold, and the save coefficient from the file read.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core_test_support.h"
#include "data_set/data_set.h"
#include "hklf5/hklf5_format.h"
#include "list_check.h"

namespace {

std::string hkl(int32_t h, int32_t k, int32_t l, float intensity, int32_t component) {
  std::string text;
  append_hklf5_line(text, {h, k, l}, intensity, 1.0f, component);
  return text;
}

// Unsorted: component 2 before 1, a group of -2 and 1.
const std::string fixture = hkl(0, 0, 4, 40.0f, 2) + hkl(3, 2, 1, 20.0f, -2) +
                            hkl(1, 2, 3, 10.0f, 1) + hkl(0, 0, 5, 30.0f, 1);

using Step = Data_set::Step;

TEST(DataSet, EachOperationSortsWhereTheMenuSortsAndSaysSo) {
  const struct {
    const char* name;
    void (*operation)(Data_set&);
    std::vector<Step> steps;
  } cases[] = {
      {"sort", [](Data_set& d) { d.sort(); }, {Step::sorting}},
      {"point group",
       [](Data_set& d) { d.choose_point_group(2); },
       {Step::searching_equivalents, Step::sorting}},
      {"delete",
       [](Data_set& d) { ASSERT_TRUE(d.delete_component(7, Delete_scope::all)); },
       {Step::sorting}},
      {"transform",
       [](Data_set& d) {
         d.transform_component(0, {1, 0, 0, 0, 1, 0, 0, 0, 1});
       },
       {Step::sorting}},
      {"add",
       [](Data_set& d) { ASSERT_TRUE(d.add_twin_component(7, {}).done()); },
       {Step::sorting}},
      // R and M keep the order.
      {"rename", [](Data_set& d) { ASSERT_TRUE(d.rename_component(7, 8).done()); }, {}},
      {"merge", [](Data_set& d) { d.merge(); }, {}},
  };
  for (const auto& c : cases) {
    Test_data_set list(fixture);
    std::vector<Step> steps;
    list.data.set_step_notice([&steps](Step step) { steps.push_back(step); });
    const std::string before = list.lines();
    c.operation(list.data);
    EXPECT_EQ(steps, c.steps) << c.name;
    EXPECT_EQ(list.check(), "") << c.name;
    if (c.steps.empty()) {
      EXPECT_EQ(list.lines(), before) << c.name;
    } else {
      EXPECT_EQ(check_sorted(list.data.head()), "") << c.name;
    }
  }
}

TEST(DataSet, PointGroupOutsideTheTableIsOne) {
  for (const int32_t chosen : {0, 38, -5}) {
    Test_data_set list(fixture);
    list.data.choose_point_group(16);
    list.data.choose_point_group(chosen);
    EXPECT_EQ(list.data.point_group(), 1) << chosen;
  }
  Test_data_set list(fixture);
  list.data.choose_point_group(37);
  EXPECT_EQ(list.data.point_group(), 37);
  // A new list read takes point group 1 again.
  list.data.take_over(read_hklf5_text(fixture));
  EXPECT_EQ(list.data.point_group(), 1);
}

TEST(DataSet, ComponentNumbersTheColumnCannotHoldAreRefused) {
  Test_data_set list(fixture);
  const std::string before = list.lines();
  EXPECT_EQ(list.data.rename_component(2, 1000).refusal, Component_refusal::beyond_column);
  EXPECT_EQ(list.data.rename_component(2, 0).refusal, Component_refusal::invalid_number);
  EXPECT_EQ(list.data.rename_component(-2, 5).refusal, Component_refusal::invalid_number);
  EXPECT_EQ(list.data.add_twin_component(-1, {}).refusal, Component_refusal::invalid_number);
  EXPECT_EQ(list.lines(), before);
  EXPECT_TRUE(list.data.rename_component(2, 999).done());

  // Labels 1 to 999 taken: the next one would be 1000.
  std::string text;
  for (int32_t label = 1; label <= 999; ++label) text += hkl(label, 0, 0, 1.0f, label);
  Test_data_set full(text);
  EXPECT_EQ(full.data.new_component_label(), 1000);
  const Component_edit_result refused = full.data.add_twin_component(1, {});
  EXPECT_EQ(refused.refusal, Component_refusal::beyond_column);
  EXPECT_EQ(full.data.reflection_count(), 999);
  EXPECT_EQ(full.check(), "");
}

TEST(DataSet, AddReportsTheLabelAndTheLines) {
  Test_data_set list(fixture);
  const Component_edit_result added =
      list.data.add_twin_component(1, {-1, 0, 0, 0, -1, 0, 0, 0, -1});
  EXPECT_EQ(added.label, 3);
  EXPECT_EQ(added.added, 2);
  EXPECT_EQ(list.data.reflection_count(), 6);
  EXPECT_EQ(list.check(), "");
}

TEST(DataSet, DeletingTheLastReflectionIsRefusedWithoutASort) {
  Test_data_set list(hkl(1, 2, 3, 10.0f, 1));
  std::vector<Step> steps;
  list.data.set_step_notice([&steps](Step step) { steps.push_back(step); });
  EXPECT_FALSE(list.data.delete_component(1, Delete_scope::all));
  EXPECT_TRUE(steps.empty());
  EXPECT_EQ(list.check(), "");
}

// The coefficient comes from the largest intensity of the file as read, also after the line
// that held it was deleted.
TEST(DataSet, SaveScalesAfterTheFileRead) {
  // An exponent lets a field hold more than 99999.99.
  Test_data_set list("   1   2   3  2.0E+5    1.00   2\n" + hkl(0, 0, 1, 10.0f, 1));
  EXPECT_EQ(list.data.max_intensity(), 200000.0f);
  ASSERT_TRUE(list.data.delete_component(2, Delete_scope::all));
  Temp_dir dir;
  const Save_outcome outcome = list.data.save((dir.path() / "out.hkl").string());
  ASSERT_EQ(outcome.error, "");
  const float coefficient = scaling_coefficient(200000.0f);
  EXPECT_EQ(outcome.coefficient, coefficient);
  std::string expected;
  append_hklf5_line(expected, {0, 0, 1}, scaled_value(10.0f, coefficient),
                    scaled_value(1.0f, coefficient), 1);
  EXPECT_EQ(read_file(dir.path() / "out.hkl"), expected);
}

// HKLF 4 or HKLF 5 from the overlap groups alone, the form asked for where it can be taken, and
// the batches dropped only where no overlap group holds component labels.
TEST(DataSet, FormFromOverlapGroupsAndBatchesDropped) {
  const std::string batches =
      hkl(0, 0, 4, 40.0f, 2) + hkl(1, 2, 3, 10.0f, 0) + hkl(0, 0, 5, 30.0f, 7);
  const struct {
    const char* name;
    const std::string& text;
    std::optional<Hklf_form> asked;
    Hklf_form form;
    bool asked_taken;
    int32_t groups;
    bool refused;
  } cases[] = {
      {"batches", batches, std::nullopt, Hklf_form::hklf4, false, 0, false},
      {"batches as HKLF 5", batches, Hklf_form::hklf5, Hklf_form::hklf5, true, 0, false},
      {"groups", fixture, std::nullopt, Hklf_form::hklf5, false, 1, false},
      {"groups as HKLF 4", fixture, Hklf_form::hklf4, Hklf_form::hklf5, false, 1, true},
  };
  for (const auto& c : cases) {
    Test_data_set list(c.text);
    const File_form form = list.data.form(c.asked);
    EXPECT_EQ(form.form, c.form) << c.name;
    EXPECT_EQ(form.asked, c.asked_taken) << c.name;
    EXPECT_EQ(form.overlap_groups, c.groups) << c.name;
    EXPECT_EQ(form.refusal.empty(), !c.refused) << c.name;
  }
  const File_form form = Test_data_set(batches).data.form();
  EXPECT_EQ(form.labels, (std::vector<uint32_t>{0, 2, 7}));
  EXPECT_EQ(form.batch_labels(), (std::vector<uint32_t>{2, 7}));
  EXPECT_EQ(form.unlabelled, 1);

  Test_data_set dropped(batches);
  std::vector<Step> steps;
  dropped.data.set_step_notice([&steps](Step step) { steps.push_back(step); });
  int32_t changed = 0;
  ASSERT_TRUE(dropped.data.drop_batches(&changed));
  EXPECT_EQ(changed, 3);
  EXPECT_EQ(steps, std::vector<Step>{Step::sorting});
  EXPECT_EQ(dropped.lines(),
            hkl(0, 0, 4, 40.0f, 1) + hkl(0, 0, 5, 30.0f, 1) + hkl(1, 2, 3, 10.0f, 1));
  EXPECT_EQ(dropped.check(), "");

  Test_data_set groups(fixture);
  const std::string before = groups.lines();
  EXPECT_FALSE(groups.data.drop_batches());
  EXPECT_EQ(groups.lines(), before);
}

// Overloads by their lines in the file: a group by its closing line, its members with it; the
// count of lines left (members included) and the largest intensity, which scales the save,
// follow; where every line is an overload's nothing is taken out.
TEST(DataSet, OverloadsSetAsideByTheirLines) {
  // As read (the 8 columns hold the marker only without decimals) and as held.
  const std::string marker = "   0   1   0 999999.    1.00   1\n";
  const std::string group = hkl(2, 0, 0, 5.0f, -2) + "   1   1   1 999999.    1.00   1\n";
  const std::string group_held = hkl(2, 0, 0, 5.0f, -2) + hkl(1, 1, 1, 999999.0f, 1);
  const std::string marked_member = "   2   0   0 999999.    1.00  -2\n" + hkl(1, 1, 1, 5.0f, 1);
  const std::string above = "   0   1   01000000.    1.00   1\n";
  const struct {
    const char* name;
    std::string text;
    std::vector<int64_t> lines;
    std::string left;  // the list after, as held
    float max_intensity;
  } cases[] = {
      {"a single and a group",
       hkl(1, 0, 0, 10.0f, 1) + marker + group + hkl(0, 0, 1, 20.0f, 1),
       {2, 3, 4},
       hkl(1, 0, 0, 10.0f, 1) + hkl(0, 0, 1, 20.0f, 1),
       20.0f},
      {"a group's member at the marker is no overload",
       marked_member,
       {},
       hkl(2, 0, 0, 999999.0f, -2) + hkl(1, 1, 1, 5.0f, 1),
       999999.0f},
      {"every line an overload's",
       group + above,
       {1, 2, 3},
       group_held + hkl(0, 1, 0, 1e6f, 1),
       1e6f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Test_data_set list(c.text);
    const Overload_report report = list.data.set_aside_overloads(default_overload_marker);
    EXPECT_EQ(report.lines, c.lines);
    EXPECT_EQ(list.lines(), c.left);
    EXPECT_EQ(list.check(), "");
    EXPECT_EQ(list.data.max_intensity(), c.max_intensity);
  }
  // Taken apart rather than freed: their own list, its count of lines as well.
  Test_data_set list(hkl(1, 0, 0, 10.0f, 1) + group);
  Data_set taken;
  list.data.set_aside_overloads(default_overload_marker, true, &taken);
  EXPECT_EQ(list.data.reflection_count(), 1);
  EXPECT_EQ(taken.reflection_count(), 2);
  EXPECT_EQ(list_lines(taken.head()), group_held);
}

}  // namespace
