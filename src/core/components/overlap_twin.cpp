// The overlap criterion of a non-merohedral twin and the list work of adding its component.
//
// The distance between the twin position x = M h and the lattice point n = round(x) is the
// length of the reciprocal-lattice vector x - n, |v|^2 = v^T G* v with G* the reciprocal
// metric tensor (International Tables for Crystallography Vol. B, 2008, section 1.1.3);
// sin(theta)/lambda = |h*| / 2 by Bragg's law (Vol. C, 2006, section 2.2). Rounding each index
// finds the nearest lattice point whenever the distance is below 1/(2 a_max), a_max the
// longest cell edge (an index differs from x_i by at most a_i times the distance); at larger
// distances it is the point the criterion names, not always the nearest one.
#include "components/overlap_twin.h"
#include "components/overlap_links.h"
#include "text/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

double quadratic_form(const Reciprocal_metric& g, double x, double y, double z) {
  const double q = g.g11 * x * x + g.g22 * y * y + g.g33 * z * z +
                   2.0 * (g.g12 * x * y + g.g13 * x * z + g.g23 * y * z);
  // Positive-definite; rounding may leave a tiny negative value at the origin.
  return q > 0.0 ? q : 0.0;
}

// The new line of the twin component for `line` (a node of the reference component): indices
// round(x), the line's intensity and sigma, a member of the twin's label.
Reflection_list* twin_line(const Reflection_list& line, const Miller_indices& nearest,
                           int32_t label) {
  Reflection_list* twin = new_node();
  twin->h = twin->min_h = nearest[0];
  twin->k = twin->min_k = nearest[1];
  twin->l = twin->min_l = nearest[2];
  twin->intensity = line.intensity;
  twin->sigma = line.sigma;
  twin->component = -label;
  return twin;
}

void unlink_main(Reflection_list*& head, Reflection_list* main) {
  if (main->prev != nullptr) {
    main->prev->next = main->next;
  } else {
    head = main->next;
  }
  if (main->next != nullptr) main->next->prev = main->prev;
}

bool is_reference_line(const Reflection_list* node, int32_t component) {
  return component_label(node->component) == static_cast<uint32_t>(component);
}

// Quantiles by the inverse of the empirical distribution function (Hyndman and Fan 1996,
// definition 1): for fraction p of n values, the ceil(p n)-th smallest; the smallest for 0.
// The values are reordered.
std::vector<Measure_quantile> quantiles_of(std::vector<double>& values) {
  std::vector<Measure_quantile> quantiles;
  if (values.empty()) return quantiles;
  const std::size_t n = values.size();
  auto first = values.begin();
  for (const double p : measure_quantile_fractions) {
    const double rank = std::ceil(p * static_cast<double>(n));
    const std::size_t position = rank < 1.0 ? 0 : static_cast<std::size_t>(rank) - 1;
    const auto at = values.begin() + static_cast<std::ptrdiff_t>(position);
    // The fractions ascend, so each search starts where the last one ended.
    if (at >= first) {
      std::nth_element(first, at, values.end());
      first = at;
    }
    quantiles.push_back({p, *at});
  }
  return quantiles;
}

}  // namespace

const char* measure_name(Overlap_measure measure) {
  switch (measure) {
    case Overlap_measure::distance:
      return "distance";
    case Overlap_measure::index_deviation:
      return "index";
    case Overlap_measure::stol_difference:
      return "stol";
  }
  return "";
}

std::optional<Overlap_measure> measure_of_name(const std::string& name) {
  for (const Overlap_measure measure : {Overlap_measure::distance, Overlap_measure::index_deviation,
                                        Overlap_measure::stol_difference}) {
    if (name == measure_name(measure)) return measure;
  }
  return std::nullopt;
}

const char* measure_unit(Overlap_measure measure) {
  return measure == Overlap_measure::index_deviation ? "index units" : "1/angstrom";
}

bool measure_needs_cell(Overlap_measure measure) {
  return measure != Overlap_measure::index_deviation;
}

std::string criterion_problem(const Overlap_criterion& criterion) {
  if (!(std::isfinite(criterion.full) && criterion.full > 0.0)) {
    return "the full-overlap threshold " + general_text(criterion.full) +
           " is not a positive finite number";
  }
  if (!(std::isfinite(criterion.partial) && criterion.partial > 0.0)) {
    return "the partial-overlap threshold " + general_text(criterion.partial) +
           " is not a positive finite number";
  }
  if (criterion.partial < criterion.full) {
    return "the partial-overlap threshold " + general_text(criterion.partial) +
           " is below the full-overlap threshold " + general_text(criterion.full);
  }
  return {};
}

std::optional<Index_matrix> integer_form(const Real_matrix& law) {
  Index_matrix matrix{};
  for (std::size_t i = 0; i < law.size(); ++i) {
    const double e = law[i];
    if (!std::isfinite(e) || e != std::trunc(e) || e < -2147483648.0 || e > 2147483647.0) {
      return std::nullopt;
    }
    matrix[i] = static_cast<int32_t>(e);
  }
  return matrix;
}

double matrix_determinant(const Real_matrix& m) {
  return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) -
         m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
         m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}

std::string law_problem(const Real_matrix& law) {
  for (const double e : law) {
    if (!std::isfinite(e)) return "the law has an element that is not a finite number";
  }
  // A twin law maps the lattice onto itself (determinant +1 or -1) or onto a sublattice; a
  // determinant this close to 0 maps three dimensions onto fewer.
  const double determinant = matrix_determinant(law);
  if (std::fabs(determinant) < 1e-6) {
    return "the law is singular (determinant " + general_text(determinant) + ")";
  }
  return {};
}

Overlap_geometry::Overlap_geometry(const Real_matrix& law, const Reciprocal_metric& metric,
                                   Overlap_measure measure)
    : law_(law), metric_(metric), measure_(measure) {}

Twin_position Overlap_geometry::position(Miller_indices indices) const {
  Twin_position p;
  const double hkl[3] = {static_cast<double>(indices.h), static_cast<double>(indices.k),
                         static_cast<double>(indices.l)};
  double v[3];
  double n[3];
  bool representable = true;
  for (std::size_t r = 0; r < 3; ++r) {
    const double x = law_(r, 0) * hkl[0] + law_(r, 1) * hkl[1] + law_(r, 2) * hkl[2];
    p.x[r] = x;
    n[r] = std::round(x);  // half away from zero
    v[r] = x - n[r];
    if (!(std::fabs(n[r]) <= 2147483647.0)) representable = false;
  }
  if (!representable) {
    // No index of 32 bits lies there: never an overlap.
    p.measure = std::numeric_limits<double>::infinity();
    return p;
  }
  for (std::size_t r = 0; r < 3; ++r) p.nearest[r] = static_cast<int32_t>(n[r]);
  switch (measure_) {
    case Overlap_measure::distance:
      p.measure = std::sqrt(quadratic_form(metric_, v[0], v[1], v[2]));
      break;
    case Overlap_measure::index_deviation:
      p.measure = std::max({std::fabs(v[0]), std::fabs(v[1]), std::fabs(v[2])});
      break;
    case Overlap_measure::stol_difference:
      p.measure = std::fabs(std::sqrt(quadratic_form(metric_, n[0], n[1], n[2])) -
                            std::sqrt(quadratic_form(metric_, hkl[0], hkl[1], hkl[2]))) /
                  2.0;
      break;
  }
  return p;
}

namespace {

// First pass: the measure of every line of the component, in walk order, and whether any line
// would be left after the removals, before anything changes.
struct Measured_lines {
  std::vector<double> measures;
  int64_t main_nodes = 0;
  int64_t removals = 0;
};

Measured_lines measure_lines(const Reflection_list* head, int32_t number,
                             const Overlap_geometry& geometry, double full, double partial) {
  Measured_lines lines;
  std::vector<double>& measures = lines.measures;
  int64_t& main_nodes = lines.main_nodes;
  int64_t& removals = lines.removals;
  measures.reserve(live_node_count());
  for (const Reflection_list* main = head; main != nullptr; main = main->next) {
    ++main_nodes;
    if (main->component == number) {
      const double m = geometry.position({main->h, main->k, main->l}).measure;
      measures.push_back(m);
      if (main->next_overlap == nullptr && m > full && m <= partial) ++removals;
    }
    for (const Reflection_list* x = main->next_overlap; x != nullptr; x = x->next_overlap) {
      prefetch_further_on(x);
      if (is_reference_line(x, number)) {
        measures.push_back(geometry.position({x->h, x->k, x->l}).measure);
      }
    }
  }
  return lines;
}

// Second pass, in the same order over the lines that were there: each decision is taken on the
// measure of the first pass. Lines added or removed are not visited.
void place_twins(Reflection_list*& head, const Overlap_twin_request& request,
                 const Overlap_geometry& geometry, const std::vector<double>& measures,
                 Overlap_twin_outcome& outcome, int32_t& reflection_count) {
  const int32_t number = request.component;
  const double full = request.criterion.full;
  const double partial = request.criterion.partial;
  std::size_t next_measure = 0;
  // The measure of the next line examined, counted when it lies just outside the partial limit.
  const auto take_measure = [&] {
    const double m = measures[next_measure++];
    if (m > partial && m <= 1.5 * partial) ++outcome.just_outside;
    return m;
  };
  // The line's twin at the nearest lattice point, under the new component's label.
  const auto twin_of = [&](const Reflection_list& line) {
    return twin_line(line, geometry.position({line.h, line.k, line.l}).nearest, outcome.label);
  };
  const auto tally_group_line = [&](double m) {
    if (m <= partial) {
      ++outcome.partly_in_groups;
    } else {
      ++outcome.apart_in_groups;
    }
  };
  Reflection_list* main = head;
  while (main != nullptr) {
    Reflection_list* const following = main->next;
    Reflection_list* const first_member = main->next_overlap;
    if (main->component == number) {
      const double m = take_measure();
      if (m <= full) {
        open_group(main, twin_of(*main));
        ++reflection_count;
        ++(first_member == nullptr ? outcome.groups_made : outcome.groups_joined);
      } else if (first_member != nullptr) {
        tally_group_line(m);
      } else if (m > partial) {
        ++outcome.singles_kept;
      } else {
        if (request.list_left_out) {
          const Twin_position p = geometry.position({main->h, main->k, main->l});
          outcome.left_out_list.push_back(
              {{main->h, main->k, main->l}, p.x, p.nearest, m, main->intensity, main->sigma});
        }
        unlink_main(head, main);
        free_node(main);
        --reflection_count;
        ++outcome.left_out;
      }
    }
    for (Reflection_list* x = first_member; x != nullptr;) {
      Reflection_list* const after = x->next_overlap;
      if (is_reference_line(x, number)) {
        const double m = take_measure();
        if (m <= full) {
          follow_member(x, twin_of(*x));
          ++reflection_count;
          ++outcome.groups_joined;
        } else {
          tally_group_line(m);
        }
      }
      x = after;
    }
    main = following;
  }
}

}  // namespace

Overlap_twin_outcome add_overlap_twin(Reflection_list*& head, const Overlap_twin_request& request,
                                      int32_t& reflection_count) {
  Overlap_twin_outcome outcome;
  outcome.label = request.label > 0 ? request.label : smallest_free_label(labels_in_use(head));
  const int32_t number = request.component;
  if (number < 0) return outcome;
  // A member line writes its component as -label in four columns: 1000 and above could be
  // saved only as asterisks.
  outcome.refusal = new_label_refusal(outcome.label);
  if (outcome.refusal != Component_refusal::none) return outcome;
  const Overlap_geometry geometry(request.law, request.metric, request.criterion.measure);
  const double full = request.criterion.full;
  const double partial = request.criterion.partial;

  Measured_lines lines = measure_lines(head, number, geometry, full, partial);
  std::vector<double>& measures = lines.measures;
  if (lines.removals > 0 && lines.removals == lines.main_nodes) {
    outcome.would_empty_list = true;
    return outcome;
  }
  place_twins(head, request, geometry, measures, outcome, reflection_count);
  outcome.examined = static_cast<int64_t>(measures.size());
  outcome.quantiles = quantiles_of(measures);
  return outcome;
}
