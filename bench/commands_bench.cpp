// The menu commands of a session, in-process on generated files: C (reduction and sort) to
// m-3m and to 4/mmm, T, M, S, and the summary drawn above every menu. Screens go nowhere.
#include <memory>
#include <sstream>

#include "bench_support.h"
#include "console/console.h"
#include "console/merge_command.h"
#include "console/point_group_command.h"
#include "console/save_command.h"
#include "console/statistics_command.h"
#include "console/summary.h"

namespace {

constexpr int32_t point_group_4_mmm = 16;
constexpr int32_t point_group_m_3m = 37;

// A console whose answers are given and whose screen is dropped.
struct Quiet_console {
  std::istringstream in;
  std::ostringstream out;
  Console console;
  explicit Quiet_console(const std::string& answers) : in(answers), console(in, out, [] {}) {}
};

// The list as the session has it before a command: sorted at start-up and, from stage 1 on,
// reduced to 4/mmm and sorted again; from stage 2 on also merged.
std::unique_ptr<Bench_list> session_list(int64_t line_count, int stage) {
  auto list = std::make_unique<Bench_list>(line_count, true);
  if (stage >= 1) {
    Quiet_console quiet("16\n");
    change_point_group(quiet.console, list->data());
  }
  if (stage >= 2) {
    Quiet_console quiet("\n");
    merge_data(quiet.console, list->data());
  }
  return list;
}

void point_group_change(benchmark::State& state, int32_t point_group) {
  for (auto _ : state) {
    state.PauseTiming();
    auto list = session_list(state.range(0), 0);
    Quiet_console quiet(std::to_string(point_group) + "\n");
    state.ResumeTiming();
    change_point_group(quiet.console, list->data());
    state.PauseTiming();
    list.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void bm_command_c_m3m(benchmark::State& state) { point_group_change(state, point_group_m_3m); }
DRAVELKORN_BENCHMARK(bm_command_c_m3m);

void bm_command_c_4mmm(benchmark::State& state) { point_group_change(state, point_group_4_mmm); }
DRAVELKORN_BENCHMARK(bm_command_c_4mmm);

void bm_command_t(benchmark::State& state) {
  auto list = session_list(state.range(0), 1);
  for (auto _ : state) {
    Quiet_console quiet("\n");
    show_detailed_statistics(quiet.console, list->data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
DRAVELKORN_BENCHMARK(bm_command_t);

void bm_command_m(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto list = session_list(state.range(0), 1);
    Quiet_console quiet("\n");
    state.ResumeTiming();
    merge_data(quiet.console, list->data());
    state.PauseTiming();
    list.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
DRAVELKORN_BENCHMARK(bm_command_m);

// The saved file goes beside the generated input and is replaced on every iteration.
void bm_command_s(benchmark::State& state) {
  auto list = session_list(state.range(0), 2);
  const std::string name = generated_file(state.range(0)) + ".saved.hkl";
  for (auto _ : state) {
    Quiet_console quiet(name + "\n\n");
    save_file(quiet.console, list->data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
DRAVELKORN_BENCHMARK(bm_command_s);

// The thirteen lines drawn above the menu on every pass, on the list after C 4/mmm.
void bm_summary(benchmark::State& state) {
  auto list = session_list(state.range(0), 1);
  for (auto _ : state) {
    Quiet_console quiet("");
    show_statistics(quiet.console, "generated.hkl", list->data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
DRAVELKORN_BENCHMARK(bm_summary);

}  // namespace
