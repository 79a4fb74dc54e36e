#!/bin/sh
# Builds and runs every test: once as released, once under AddressSanitizer and
# UndefinedBehaviorSanitizer. Warnings are errors in both builds.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs="$(nproc)"

# The tests are switched on explicitly: the quick start configures the same build folder
# without them, and a run that finds no test must fail rather than pass.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DDRAVELKORN_WERROR=ON -DDRAVELKORN_TESTS=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure --no-tests=error -j"$jobs"

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRAVELKORN_WERROR=ON \
  -DDRAVELKORN_TESTS=ON -DDRAVELKORN_SANITIZE=ON
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure --no-tests=error -j"$jobs"
