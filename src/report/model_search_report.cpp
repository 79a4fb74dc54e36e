/*
 * Turns the result of a twin-law search into text: a table of the fitted laws, details of the
 * first one, a verdict, and lines to paste into a refinement. model_search_text drives the rest
 * and stops early when the search failed, when no law was fitted or when nothing was significant,
 * so the paste lines appear only for a significant result. Laws are printed in the order they
 * arrive, and the first is taken as the best. The small helpers fix the number formats, so that
 * the same quantity reads alike in the table, the details and the command.
 */
#include "report/model_search_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "symmetry/point_group_table.h"
#include "text/number_text.h"

namespace {

std::string fixed(double value, int decimals) { return fixed_text_unsigned_zero(value, decimals); }

// A value with its standard uncertainty in parentheses on the last digit: 0.283(2).
std::string with_su(double value, double su) {
  int decimals = 3;
  if (su > 0.0 && std::isfinite(su)) {
    // The decimals are chosen so that the uncertainty's first significant digit is the last one
    // shown. For 0.002, -log10 is 2.7, rounded up to 3, and the result reads 0.283(2). For 0.0014
    // the scaled value 1.4 is below 1.95, so a fourth decimal is added: 0.2830(14). The limit is
    // 1.95 rather than 2 because 19.5 would already round to 20.
    decimals = std::max(1, static_cast<int>(std::ceil(-std::log10(su))));
    if (su * std::pow(10.0, decimals) < 1.95) ++decimals;  // two digits for a leading 1
    // The cap keeps a tiny uncertainty from producing a long row of decimals.
    decimals = std::min(decimals, 6);
  }
  const long digits = std::lround(su * std::pow(10.0, decimals));
  // The floor of 1 matters when the cap applied: an uncertainty of 0.00000001 at six decimals
  // rounds to 0 and is shown as (1), not (0).
  return fixed(value, decimals) + "(" + std::to_string(std::max(digits, 1L)) + ")";
}

std::string triple(const std::array<double, 3>& v, int decimals) {
  std::string s;
  for (std::size_t i = 0; i < 3; ++i) {
    if (i > 0) s += ' ';
    s += fixed(v[i], decimals);
  }
  return s;
}

std::string axis_name(const Model_law& law) {
  const auto& a = law.lattice_axis;
  const std::string indices =
      std::to_string(a[0]) + ' ' + std::to_string(a[1]) + ' ' + std::to_string(a[2]);
  // An angle within half a degree of 180 is called a twofold, so 179.8 reads "twofold" and 120
  // reads "120-degree rotation".
  const std::string turn = std::fabs(law.rotation.angle - 180.0) < 0.5
                               ? "twofold"
                               : fixed(law.rotation.angle, 0) + "-degree rotation";
  switch (law.origin) {
    case Law_origin::direct_axis:
      return turn + " about the direct axis [" + indices + "]";
    case Law_origin::reciprocal_axis:
      return turn + " about the reciprocal direction (" + indices + ")*";
    case Law_origin::lattice_twofold:
      return "lattice twofold";
    case Law_origin::given:
      return "the law given";
  }
  // Reached only for a value outside the enumerators; each case above returns.
  return "";
}

// The element in a few characters: [u v w], (h k l)*, with the angle unless 180; "lattice 2"
// for a lattice twofold, "given" for --law.
std::string short_element(const Model_law& law) {
  const auto& a = law.lattice_axis;
  std::string indices = std::to_string(a[0]);
  indices += ' ';
  indices += std::to_string(a[1]);
  indices += ' ';
  indices += std::to_string(a[2]);
  std::string out;
  switch (law.origin) {
    case Law_origin::direct_axis:
      out = '[';
      out += indices;
      out += ']';
      break;
    case Law_origin::reciprocal_axis:
      out = '(';
      out += indices;
      out += ")*";
      break;
    case Law_origin::lattice_twofold:
      // This case and the next return at once, so no angle is ever added to their names.
      return "lattice 2";
    case Law_origin::given:
      return "given";
  }
  // The same half-degree limit as in axis_name, so the table and the best-law line agree on what
  // is a twofold. A turn of 120 degrees about 0 0 1 gives "[0 0 1] 120".
  if (std::fabs(law.rotation.angle - 180.0) >= 0.5) {
    out += ' ';
    out += fixed(law.rotation.angle, 0);
  }
  return out;
}

void append_matrix(std::string& text, const Real_matrix& law) {
  for (std::size_t r = 0; r < 3; ++r) {
    text += "   ";
    for (std::size_t c = 0; c < 3; ++c) text += right_aligned(fixed(law(r, c), 4), 9);
    text += '\n';
  }
}

// Writes the nine elements on one line with single spaces, the form edit_command puts between
// quotes. Going through law_element keeps integers short: 1 rather than 1.0000.
std::string law_text(const Real_matrix& law) {
  std::string s;
  for (std::size_t i = 0; i < 9; ++i) {
    if (i > 0) s += ' ';
    s += law_element(law[i]);
  }
  return s;
}

}  // namespace

std::string model_verdict(const Model_search_result& result) {
  // A search that failed gets its own words, so that it is not mistaken for one that found no law.
  if (!result.ok()) return "no search";
  return result.significant ? "a twin law improves the fit" : "no law improves the fit";
}

std::string law_element(double value) {
  std::string s = fixed(value, 4);
  // Zeros are stripped only behind a decimal point; without this test "10" would become "1". The
  // loop stops at the point at the latest, and the point goes next: 0.5000 becomes "0.5", 1.0000
  // becomes "1." and then "1".
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // A tiny negative element must not show a sign: "-0.0000" would be stripped to "-0".
  if (s == "-0") s = "0";
  return s;
}

std::vector<std::string> shelx_lines(const Model_law& law, bool hklf4_data) {
  const std::string basf = "BASF " + fixed(law.basf, 4);
  // Both conditions are needed: the law must be integral and the data HKLF 4. model_search_text
  // repeats this test to decide whether to mention an HKLF 5 file, so change the two together.
  if (law.integral && hklf4_data) {
    std::string twin = "TWIN";
    // The elements are doubles, so they are rounded and not truncated: 0.9999999 must give 1,
    // where a plain cast would give 0. The 2 added after them is the number of twin components.
    for (double e : law.law) twin += ' ' + std::to_string(static_cast<long>(std::lround(e)));
    return {twin + " 2", basf};
  }
  return {"HKLF 5", basf};
}

std::string edit_command(const Model_law& law, const Model_search_context& context,
                         const Unit_cell& cell) {
  const std::string data = context.data_file.empty() ? "DATA.hkl" : context.data_file;
  // The law contains spaces, so it is quoted together with its "1:" to reach the program as a
  // single argument. Radius and cell are rounded to fixed decimals, so the command carries the
  // printed values, not the full doubles.
  return "dravelkorn edit " + data + " --rename 0:1 --add-twin \"1:" + law_text(law.law) +
         "\" --overlap " + fixed(law.overlap_radius, 3) + " --cell " + fixed(cell.a, 4) + ' ' +
         fixed(cell.b, 4) + ' ' + fixed(cell.c, 4) + ' ' + fixed(cell.alpha, 3) + ' ' +
         fixed(cell.beta, 3) + ' ' + fixed(cell.gamma, 3) + " -o twin5.hkl";
}

std::string model_search_text(const Model_search_result& result,
                              const Model_search_context& context, const Unit_cell& cell) {
  std::string text = "Twin-law search against the model of " + context.source + '\n';
  // Nothing but the error text is read from a failed result.
  if (!result.ok()) return text + "No search: " + result.error + '\n';
  text += std::to_string(result.reflections) + " reflections (" +
          std::to_string(result.unique_reflections) + " unique); untwinned fit: R1(F^2) " +
          fixed(result.untwinned.r1, 4) + ", wR2(F^2) " + fixed(result.untwinned.wr2, 4) + '\n';
  text += std::to_string(result.candidates) +
          " candidate laws scored on the worst-fitting reflections; " +
          std::to_string(result.laws.size()) + " fitted by least squares";
  // The factor is mentioned only above 1, where it makes the test stricter.
  if (result.chance_inflation > 1.0)
    text += " (wrong laws improve the fit " + fixed(result.chance_inflation, 1) +
            " times more than chance: the test is scaled by it)";
  text += "\n\n";
  text +=
      " #  element        kind               score  worst  r      BASF         R1 before  "
      "after   wR2 before  after   significant\n";
  for (std::size_t i = 0; i < result.laws.size(); ++i) {
    const Model_law& law = result.laws[i];
    char line[256];
    // The column widths here must match the spaced heading above. The strings behind c_str() are
    // temporaries that live until the call ends, which is long enough. snprintf writes no more
    // than the buffer holds, and %zu requires worst_explained to be a size_t.
    std::snprintf(line, sizeof line,
                  "%2zu  %-13s  %-17s  %.4f  %5zu  %.3f  %-11s  %.4f     %.4f  %.4f      "
                  "%.4f  %s\n",
                  i + 1, short_element(law).c_str(), law_kind_name(law.kind), law.score,
                  law.worst_explained, law.overlap_radius, with_su(law.basf, law.basf_su).c_str(),
                  law.before.r1, law.after.r1, law.before.wr2, law.after.wr2,
                  law.significant ? "yes" : "no");
    text += line;
  }
  // This return must stay ahead of front(), which is undefined on an empty vector.
  if (result.laws.empty()) return text + "\nNo candidate law.\n";
  const Model_law& best = result.laws.front();
  text += "\nBest law: " + axis_name(best) + " (" + law_kind_name(best.kind) + ")\n";
  append_matrix(text, best.law);
  text += "  axis: direct [" + triple(best.rotation.axis_direct, 4) + "], reciprocal (" +
          triple(best.rotation.axis_reciprocal, 4) + ")*, angle " + fixed(best.rotation.angle, 2) +
          " degrees, obliquity " + fixed(best.obliquity, 2) + " degrees\n";
  text += "  geometric score " + fixed(best.score, 4) + " 1/A; explains " +
          std::to_string(best.worst_explained) + " of the worst reflections\n";
  text += "  overlap radius " + fixed(best.overlap_radius, 3) +
          " 1/A: " + std::to_string(best.overlapped) + " reflections with a partner, " +
          std::to_string(best.partners_missing) + " left out (partner not in the model)\n";
  text += "  BASF " + with_su(best.basf, best.basf_su) + "; R1(F^2) " + fixed(best.before.r1, 4) +
          " -> " + fixed(best.after.r1, 4) + ", wR2(F^2) " + fixed(best.before.wr2, 4) + " -> " +
          fixed(best.after.wr2, 4) + ", chi^2/dof " + fixed(best.before.chi2_per_dof(), 2) +
          " -> " + fixed(best.after.chi2_per_dof(), 2) + '\n';
  text += "  R-ratio " + fixed(best.ratio, 4) + ", needed " + fixed(best.ratio_needed, 4) +
          " (Hamilton, 1 %): " + (best.significant ? "significant" : "not significant") + '\n';
  // The refined rotation is optional. When present, its axis and matrix are printed even if the
  // fit with it failed; fractions and R values only when that fit is ok.
  if (best.refined) {
    const Model_law::Refined& r = *best.refined;
    text += "  refined rotation: axis direct [" + triple(r.rotation.axis_direct, 4) +
            "], reciprocal (" + triple(r.rotation.axis_reciprocal, 4) + ")*, angle " +
            fixed(r.rotation.angle, 2) + " degrees\n";
    append_matrix(text, r.law);
    if (r.after.ok)
      text += "  refined: BASF " + with_su(r.after.fractions[0], r.after.fraction_su[0]) +
              ", R1(F^2) " + fixed(r.after.r1, 4) + ", wR2(F^2) " + fixed(r.after.wr2, 4) + ": " +
              (r.better ? "fits better than the lattice-direction law"
                        : "fits no better than the lattice-direction law") +
              '\n';
  }
  text += '\n';
  // Leaves before the paste lines and the second law, so neither is offered without a significant
  // law.
  if (!result.significant) {
    text += "Verdict: no law improves the fit\n";
    return text;
  }
  text += "Verdict: " + model_verdict(result) + "\nTo paste into the instructions:\n";
  for (const std::string& line : shelx_lines(best, context.hklf4_data)) text += "  " + line + '\n';
  // The exact opposite of the TWIN case in shelx_lines: the pasted lines say HKLF 5, so the reader
  // is told which file to use, either the one already written or the command that makes it.
  if (!(best.integral && context.hklf4_data)) {
    if (!context.written.empty())
      text += "with the HKLF 5 file " + context.written + '\n';
    else
      text += "with an HKLF 5 file made by\n  " + edit_command(best, context, cell) + '\n';
  }
  // The second law is tested on top of the best one, so the comparison runs from the fit called
  // two to the fit called three, which has two fractions. The matrix is shown even when the latter
  // failed.
  if (result.second) {
    const Second_law& s = *result.second;
    text += "\nSecond law with the best held: " + axis_name(s.law) + " (" +
            law_kind_name(s.law.kind) + ")\n";
    append_matrix(text, s.law.law);
    if (s.three.ok)
      text += "  fractions " + with_su(s.three.fractions[0], s.three.fraction_su[0]) + " and " +
              with_su(s.three.fractions[1], s.three.fraction_su[1]) + "; wR2(F^2) " +
              fixed(s.two.wr2, 4) + " -> " + fixed(s.three.wr2, 4) + ", R-ratio " +
              fixed(s.ratio, 4) + ", needed " + fixed(s.ratio_needed, 4) + ": " +
              (s.significant ? "significant" : "not significant") + '\n';
  }
  return text;
}
