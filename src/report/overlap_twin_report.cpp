/*
 * Words the outcome of adding a twin component by overlap as a list of lines without line feeds.
 * The request supplies the component, the measure and its two limits; the outcome supplies the
 * counts and quantiles, which are only formatted here. Lines with nothing to tell, such as those
 * on existing groups or quantiles, are left out.
 */
#include "report/overlap_twin_report.h"

#include "text/number_text.h"

namespace {

const char* measure_words(Overlap_measure measure) {
  switch (measure) {
    case Overlap_measure::distance:
      return "distance";
    case Overlap_measure::index_deviation:
      return "index deviation";
    case Overlap_measure::stol_difference:
      return "sin(theta)/lambda difference";
  }
  return "";
}

}  // namespace

std::vector<std::string> overlap_twin_summary(const Overlap_twin_outcome& o,
                                              const Overlap_twin_request& request) {
  std::vector<std::string> lines;
  const Overlap_criterion& c = request.criterion;
  const std::string words = measure_words(c.measure);
  lines.push_back("--add-twin " + std::to_string(request.component) + " adds component " +
                  std::to_string(o.label) + ": overlap at " + words +
                  " <= " + general_text(c.full, 4) + ", single above " +
                  general_text(c.partial, 4) + " (" + measure_unit(c.measure) + ")");
  lines.push_back(std::to_string(o.examined) + " lines of component " +
                  std::to_string(request.component) + ": " + std::to_string(o.groups_made) +
                  " overlap groups made, " + std::to_string(o.singles_kept) + " singles kept, " +
                  std::to_string(o.left_out) + " left out");
  // The sum covers lines that joined, overlap partly or lie apart; the last kind shows only in the
  // total. With 3, 2 and 4 the text says 9, then 3 and 2.
  const int64_t in_groups = o.groups_joined + o.partly_in_groups + o.apart_in_groups;
  if (in_groups > 0) {
    lines.push_back(std::to_string(in_groups) + " of them in overlap groups keep their groups: " +
                    std::to_string(o.groups_joined) + " gained component " +
                    std::to_string(o.label) + ", " + std::to_string(o.partly_in_groups) +
                    " overlap partly");
  }
  // The quantiles on two lines, the lower half first.
  std::string line;
  for (const Measure_quantile& q : o.quantiles) {
    // Comparing with == works because 0, 0.5 and 1 are exact in binary; other fractions become
    // percentages, 0.25 giving "25%".
    const std::string name = q.fraction == 0.0   ? "min"
                             : q.fraction == 0.5 ? "median"
                             : q.fraction == 1.0 ? "max"
                                                 : general_text(q.fraction * 100.0, 4) + "%";
    // The median closes the first line and opens the second, which gets the heading again because
    // line is empty. This relies on ascending fractions.
    if (q.fraction == 0.5) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? words + " quantiles: " : ", ") + name + ' ' + fixed_text(q.value, 5);
  }
  if (!line.empty()) lines.push_back(line);
  // The band's upper end is 1.5 times the single limit: for 0.02 it reads "above 0.02, up to
  // 0.03". The factor here only sets the text, so it has to agree with how just_outside was
  // counted.
  lines.push_back(std::to_string(o.just_outside) + " lines just outside (above " +
                  general_text(c.partial, 4) + ", up to " + general_text(1.5 * c.partial, 4) + ")");
  return lines;
}
