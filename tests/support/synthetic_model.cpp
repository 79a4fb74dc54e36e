#include "synthetic_model.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

#include "symmetry/canonical.h"

Model_data make_model(const Synthetic& s) {
  Model_data data;
  data.cell = s.cell;
  data.point_group = s.point_group;
  data.source = "synthetic";
  const Metric_result metric = reciprocal_metric(s.cell);
  std::mt19937_64 random(s.seed);
  std::exponential_distribution<double> wilson(1.0);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::map<Miller_indices, double> fc2;  // by reduced indices
  const double s_max = 1.0 / (0.8 * 0.8);
  // Every index within the sphere: |h| <= a / d_min, and likewise for k and l.
  const int32_t n =
      static_cast<int32_t>(std::ceil(std::max({s.cell.a, s.cell.b, s.cell.c}) / 0.8)) + 1;
  std::vector<Miller_indices> unique;
  for (int32_t h = -n; h <= n; ++h)
    for (int32_t k = -n; k <= n; ++k)
      for (int32_t l = -n; l <= n; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        if (metric.metric.one_over_d_squared({h, k, l}) > s_max) continue;
        const Miller_indices r = smallest_equivalent({h, k, l}, s.point_group, Friedel::equivalent);
        if (fc2.count(r) != 0) continue;
        fc2[r] = 1000.0 * wilson(random);
        unique.push_back(r);
      }
  std::vector<Twin_element> elements{{s.law, s.alpha}};
  elements.insert(elements.end(), s.more.begin(), s.more.end());
  for (const Miller_indices& h : unique) {
    const double f = fc2.at(h);
    double reference = 1.0, twins = 0.0;
    bool measured = true;
    for (const Twin_element& e : elements) {
      if (e.alpha == 0.0) continue;
      reference -= e.alpha;
      const Real_matrix& m = e.law;
      const double x[3] = {m[0] * h.h + m[1] * h.k + m[2] * h.l,
                           m[3] * h.h + m[4] * h.k + m[5] * h.l,
                           m[6] * h.h + m[7] * h.k + m[8] * h.l};
      const Miller_indices p{static_cast<int32_t>(std::lround(x[0])),
                             static_cast<int32_t>(std::lround(x[1])),
                             static_cast<int32_t>(std::lround(x[2]))};
      const Reciprocal_metric& g = metric.metric;
      const double d[3] = {x[0] - p.h, x[1] - p.k, x[2] - p.l};
      const double distance2 =
          g.g11 * d[0] * d[0] + g.g22 * d[1] * d[1] + g.g33 * d[2] * d[2] +
          2 * (g.g12 * d[0] * d[1] + g.g13 * d[0] * d[2] + g.g23 * d[1] * d[2]);
      if (distance2 > 0.015 * 0.015) continue;
      const auto found = fc2.find(smallest_equivalent(p, s.point_group, Friedel::equivalent));
      if (found == fc2.end()) {
        measured = false;  // the partner lies beyond the data: the spot is not measured
        break;
      }
      twins += e.alpha * found->second;
    }
    if (!measured) continue;
    const double fo2 = 3.0 * (reference * f + twins);
    const double sigma = 0.03 * fo2 + 3.0;
    data.reflections.push_back({h, fo2 + sigma * noise(random), sigma, f});
  }
  return data;
}
