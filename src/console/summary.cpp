// The thirteen summary lines above the main menu.
#include "console/summary.h"

#include "symmetry/point_group_table.h"
#include "text/number_forms.h"

namespace {

// Turns figures computed beforehand into the text lines of the summary; nothing is counted here
// except the overlapping reflections, found by subtraction. show_statistics takes all the figures
// from one data set and hands them to show_summary, which uses range_line for the three index
// ranges.
std::string range_line(const Index_range& range, const char* letter) {
  std::string text = "    ";
  // Right-aligned in four characters, so -12 to 7 gives " -12 <= h <=    7"; a bound such as -1000
  // needs five and shows as ****.
  append_int_field(text, range.low, 4);
  text += " <= ";
  text += letter;
  text += " <= ";
  append_int_field(text, range.high, 4);
  return text;
}

}  // namespace

void show_summary(Console& console, const std::string& input_file_name,
                  const Dataset_summary& summary, int32_t point_group, int32_t reflection_count) {
  std::string name_field = input_file_name;
  // Only pads: a name of 64 bytes or more is shown whole.
  if (name_field.size() < 64) name_field.resize(64, ' ');
  console.line(" Dataset: " + name_field);
  console.line(" Number of reflections: " + format_int(reflection_count));
  console.line(" Number of non-overlapping reflections: " + format_int(summary.non_overlapping));
  // Both counts must describe the same state of the list: 500 reflections with 420 non-overlapping
  // give 80.
  console.line(" Number of overlapping reflections: " +
               format_int(reflection_count - summary.non_overlapping) + " (in " +
               format_int(summary.groups) + " groups)");
  console.line(" Number of twin components: " + format_int(summary.twin_components));
  console.line(" Crystallographic point group: " + show_point_group(point_group));
  // An average below 1 loses its leading zero: 0.5 prints as .50.
  console.line(" I average: " + format_real(summary.average_intensity, 2));
  console.line(" I/sigma average: " + format_real(summary.signal_to_noise, 2));
  console.empty_line();
  console.line(" hkl range:");
  console.line(range_line(summary.h, "h"));
  console.line(range_line(summary.k, "k"));
  console.line(range_line(summary.l, "l"));
}

void show_statistics(Console& console, const std::string& input_file_name, const Data_set& data) {
  show_summary(console, input_file_name, data.summary(), data.point_group(),
               data.reflection_count());
}
