// Random numbers and e^x that give the same digits on every machine, for the generated data
// sets (the shipped example and the benchmark files): splitmix64 and basic arithmetic only.
#pragma once

#include <cstdint>

// splitmix64: a small generator whose sequence is fixed by its seed.
struct Splitmix64 {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
};

// e^x from a series of the given length on x/64, squared six times: only + - * /, so the
// digits do not depend on the C library of the machine.
inline double exp_of(double x, int terms) {
  const double y = x / 64.0;
  double term = 1.0;
  double sum = 1.0;
  for (int n = 1; n <= terms; ++n) {
    term = term * y / n;
    sum += term;
  }
  for (int i = 0; i < 6; ++i) sum *= sum;
  return sum;
}
