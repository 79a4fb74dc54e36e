// Shared pieces of the benchmark program: generated input files made once per run, lists read
// from them, and the standard sizes. A new benchmark is a function plus DRAVELKORN_BENCHMARK.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "list/reflection_list.h"

// Path of a generated HKLF 5 file of line_count data lines, written on first use into a
// folder of this run that is removed at exit.
const std::string& generated_file(int64_t line_count);

// A list read from the generated file of line_count lines, in file order or sorted as the
// program has it after start-up; freed when destroyed.
class Bench_list {
 public:
  Bench_list(int64_t line_count, bool sorted);
  ~Bench_list();
  Bench_list(const Bench_list&) = delete;
  Bench_list& operator=(const Bench_list&) = delete;

  Reflection_list*& head() { return head_; }
  int32_t& reflection_count() { return reflection_count_; }

 private:
  Reflection_list* head_ = nullptr;
  int32_t reflection_count_ = 0;
};

// Runs a benchmark function on files of 10^5 and 10^6 lines; state.range(0) is the size.
#define DRAVELKORN_BENCHMARK(function) \
  BENCHMARK(function)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)
