// Menu command X. The file is read into a new list first; only when that succeeds is the
// old list dropped, so a file that has gone or gone bad costs the user nothing.
#include "console/reload_command.h"

#include <utility>

#include "console/step_lines.h"
#include "hklf5/hklf5_reader.h"

void report_read_end(Console& console, const std::string& name, const Read_end& end) {
  const std::string report = read_end_report(end);
  if (!report.empty()) console.note("dravelkorn: " + name + ": " + report);
}

bool reload_file(Console& console, const std::string& input_file_name, Data_set& data) {
  if (console.ask_confirmation() != 'Y') return false;
  const std::string name = file_name_of(input_file_name);
  Read_result result = read_hklf5_file(name);
  report_read_end(console, name, result.end);
  if (!result.ok()) {
    console.line(" Reload failed: " + name + ": " + result.error);
    console.wait_for_key();
    console.clear_screen();
    return false;
  }
  const Step_lines steps(console, data);
  data.take_over(std::move(result));
  data.sort();
  console.clear_screen();
  return true;
}
