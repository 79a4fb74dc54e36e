// Shared pieces of the benchmark program: generated input files made once per run, lists read
// from them, and the standard sizes. A new benchmark is a function plus DRAVELKORN_BENCHMARK.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "data_set/data_set.h"

// Path of a generated HKLF 5 file of line_count data lines, written on first use into a
// folder of this run that is removed at exit.
const std::string& generated_file(int64_t line_count);

// A data set read from the generated file of line_count lines, in file order or sorted as the
// program has it after start-up.
class Bench_list {
 public:
  Bench_list(int64_t line_count, bool sorted);
  Data_set& data() { return data_; }

 private:
  Data_set data_;
};

// Runs a benchmark function on files of 10^5 and 10^6 lines; state.range(0) is the size.
#define DRAVELKORN_BENCHMARK(function) \
  BENCHMARK(function)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)
