// Start-up work on large files: reading, sorting, and the reduction under m-3m with the sort
// that follows it (what choosing a point group costs).
#include <memory>

#include "bench_support.h"
#include "hklf5/hklf5_reader.h"

namespace {

void bm_read(benchmark::State& state) {
  const std::string& file = generated_file(state.range(0));
  for (auto _ : state) {
    Read_result result = read_hklf5_file(file);
    benchmark::DoNotOptimize(result.head);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * (state.range(0) + 1) * 33);
}
DRAVELKORN_BENCHMARK(bm_read);

// The list as read, in file order, sorted by component and indices.
void bm_sort(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto list = std::make_unique<Bench_list>(state.range(0), false);
    state.ResumeTiming();
    list->data().sort();
    state.PauseTiming();
    list.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
DRAVELKORN_BENCHMARK(bm_sort);

// Canonical triples of every main node without an overlap chain under m-3m (48 operations),
// then the sort that brings the equivalents together.
void bm_canonicalise_m3m(benchmark::State& state) {
  constexpr int32_t m3m = 37;
  for (auto _ : state) {
    state.PauseTiming();
    auto list = std::make_unique<Bench_list>(state.range(0), true);
    state.ResumeTiming();
    list->data().choose_point_group(m3m);
    state.PauseTiming();
    list.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
DRAVELKORN_BENCHMARK(bm_canonicalise_m3m);

}  // namespace
