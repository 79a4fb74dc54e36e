// The twin-law search against a model on 10^4 and 10^5 reflections of a synthetic triclinic
// twin: the time of one search, and the memory it takes beyond the model data (peak resident
// set, Linux only) per reflection.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "synthetic_model.h"
#include "twin/model_search.h"

namespace {

// A triclinic cell whose sphere of 0.8 angstrom holds about the number of unique reflections.
Model_data bench_model(int64_t reflections) {
  const double scale = std::cbrt(static_cast<double>(reflections) / 10000.0);
  const Unit_cell cell{10.1 * scale, 13.3 * scale, 17.9 * scale, 84.2, 78.9, 70.3};
  const Real_matrix law = law_of_rotation(reciprocal_direction({0, 1, -4}, cell), 180.0, cell);
  return make_model({cell, 2, law, 0.3, 5});
}

#ifdef __linux__
// kB of /proc/self/status's field.
long status_kb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return 0;
}
#endif

void BM_ModelSearch(benchmark::State& state) {
  const Model_data data = bench_model(state.range(0));
  Model_search_options options;
#ifdef __linux__
  { std::ofstream("/proc/self/clear_refs") << "5"; }  // the peak starts again here
  const long before = status_kb("VmRSS");
#endif
  std::size_t fitted = 0;
  for (auto _ : state) {
    const Model_search_result result = search_model_laws(data, options);
    fitted = result.laws.size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["reflections"] = static_cast<double>(data.reflections.size());
  state.counters["laws_fitted"] = static_cast<double>(fitted);
#ifdef __linux__
  const long peak = status_kb("VmHWM");
  state.counters["bytes_per_reflection"] =
      static_cast<double>(peak - before) * 1024.0 / static_cast<double>(data.reflections.size());
#endif
}

}  // namespace

BENCHMARK(BM_ModelSearch)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
