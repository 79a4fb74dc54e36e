// The report of command T and of the stats verb: one block per twin component and the three
// total sections, rendered from the computed figures in the screen's number forms.
#include "report/statistics_report.h"

#include "symmetry/point_group_table.h"
#include "text/number_forms.h"

namespace {

std::string rmerge_field(float value) { return format_real_field(value, 7, 4); }

std::string mean_text(float value) { return format_real(value, 2); }

}  // namespace

std::string detailed_statistics_text(const Detailed_statistics& statistics, int32_t point_group,
                                     Label_kind kind) {
  std::string text;
  const auto line = [&text](const std::string& content) {
    text += content;
    text += '\n';
  };
  // Indices outside 1 to 37 act as point group 1: no lines for a second group then.
  const bool other_group = point_group >= 2 && point_group <= point_group_count;
  const std::string symbol = point_group_symbol(point_group);
  // The means and the Rmerge lines of a block of single reflections (a component, a batch or
  // their totals); `which` names those reflections in the lines where the block holds others.
  const auto means_and_rmerge = [&](const auto& block, const std::string& which) {
    const std::string of = which.empty() ? std::string() : " (" + which + ")";
    const std::string in = which.empty() ? std::string() : which + " in ";
    line(" I average" + of + ": " + mean_text(block.mean_intensity));
    line(" I/sigma average" + of + ": " + mean_text(block.mean_i_over_sigma));
    if (other_group) {
      line(" Rmerge (" + in + "point group " + symbol +
           "): " + rmerge_field(block.current_group.rmerge));
    }
    line(" Rmerge (" + in + "point group 1): " + rmerge_field(block.point_group_1.rmerge));
  };

  for (std::size_t c = 0; c < statistics.components.size(); ++c) {
    const Component_statistics& component = statistics.components[c];
    if (component.label == 0) continue;  // the running number is not reused
    if (kind == Label_kind::batches) {
      // A batch holds single reflections only.
      line(" BATCH " + format_int(component.label));
      line(" N reflections: " + format_int(component.non_overlapping_count));
      means_and_rmerge(component, {});
      line({});
      continue;
    }
    line(" TWIN COMPONENT " + format_int(static_cast<int32_t>(c + 1)));
    line(" Label in the dataset: " + format_int(component.label));
    line(" N non-overlapping reflections: " + format_int(component.non_overlapping_count));
    line(" N overlapping reflections: " + format_int(component.overlapping_count));
    means_and_rmerge(component, "non-overlapping reflections");
    line({});
  }

  const Non_overlapping_totals& non_overlapping = statistics.non_overlapping;
  line(" STATISTICS ON ALL NON-OVERLAPPING REFLECTIONS ");
  line(" N non-overlapping reflections: " + format_int(non_overlapping.count));
  means_and_rmerge(non_overlapping, {});
  line({});

  const Overlapping_totals& overlapping = statistics.overlapping;
  line(" STATISTICS ON ALL OVERLAPPING REFLECTIONS ");
  line(" N overlapping reflections: " + format_int(overlapping.count) + " (in " +
       format_int(overlapping.groups) + " groups)");
  line(" I average: " + mean_text(overlapping.mean_intensity));
  line(" I/sigma average: " + mean_text(overlapping.mean_i_over_sigma));
  line(" Rmerge (point group 1): " + rmerge_field(overlapping.point_group_1.rmerge));
  line({});

  const Overall_totals& overall = statistics.overall;
  line(" OVERALL STATISTICS");
  line(" N reflections: " + format_int(overall.lines) + " (" + format_int(overall.spots) +
       " real diffraction spots)");
  line(" I average (all reflections): " + mean_text(overall.mean_intensity));
  line(" I/sigma average (all reflections): " + mean_text(overall.mean_i_over_sigma));
  if (other_group) {
    line(" Rmerge (non-overlapping reflections in point group " + symbol +
         " and overlapping reflections in point group 1): " + rmerge_field(overall.rmerge_mixed));
  }
  line(" Rmerge (all reflections in point group 1): " + rmerge_field(overall.rmerge_point_group_1));
  line({});
  return text;
}

std::string merged_across_batches_text(const Merged_across_batches& merged, int32_t point_group) {
  std::string text = " ALL BATCHES MERGED (equivalents merged across the batches)\n";
  text += " N reflections: " + format_int(merged.count) + '\n';
  if (point_group >= 2 && point_group <= point_group_count) {
    text += " Rmerge (point group " + point_group_symbol(point_group) +
            "): " + rmerge_field(merged.rmerge) + '\n';
  }
  text += " Rmerge (point group 1): " + rmerge_field(merged.rmerge_point_group_1) + "\n\n";
  return text;
}
