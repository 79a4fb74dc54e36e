// Menu command T: the detailed statistics report on a cleared screen.
#include "console/statistics_command.h"

#include "report/statistics_report.h"
#include "stats/statistics.h"

void show_detailed_statistics(Console& console, const Data_set& data) {
  const std::string text =
      detailed_statistics_text(compute_detailed_statistics(data), data.point_group());
  console.clear_screen();
  console.empty_line();
  console.out() << text;
  console.wait_for_key();
  console.clear_screen();
}
