// Menu command M: merge at once (no confirmation), showing the counts before and after.
#include "console/merge_command.h"

#include "text/number_forms.h"

namespace {

void show_counts(Console& console, const char* title, const Merge_counts& counts) {
  console.line(title);
  console.line(" N total: " + format_int(counts.total));
  console.line(" N non-overlapping reflections: " + format_int(counts.non_overlapping));
  console.line(" N overlapping reflections: " + format_int(counts.overlapping) + " (in " +
               format_int(counts.groups) + " groups)");
  console.empty_line();
}

}  // namespace

void merge_data(Console& console, Data_set& data) {
  console.clear_screen();
  console.empty_line();
  // Non-overlapping equivalents first, then identical overlap groups over the thinned list.
  const Merge_report report = data.merge();
  show_counts(console, " Statistics BEFORE merging:", report.before);
  show_counts(console, " Statistics AFTER merging:", report.after);
  console.wait_for_key();
  console.clear_screen();
}
