#!/bin/sh
# Builds the fuzz targets with clang and runs each for a bounded time (default 60 s).
# Every stored regression input runs first; a crash, leak or sanitizer report fails.
# Usage: scripts/fuzz.sh [seconds]
set -eu
cd "$(dirname "$0")/.."
seconds="${1:-60}"
scripts/install-deps.sh --tests
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDRAVELKORN_FUZZ=ON -DDRAVELKORN_TESTS=OFF -DDRAVELKORN_WERROR=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)"
for target in build-fuzz/fuzz/fuzz_*; do
  name="$(basename "$target" | sed 's/^fuzz_//')"
  regressions="fuzz/regressions/$name"
  mkdir -p "$regressions"  # the fuzzer writes failing inputs there and wants the folder
  if [ -n "$(ls -A "$regressions" 2>/dev/null)" ]; then
    "$target" "$regressions"/*
  fi
  work="$(mktemp -d)"
  cp fuzz/corpus/"$name"/* "$work"/ 2>/dev/null || true
  echo "fuzzing $name for $seconds s"
  status=0
  "$target" -max_total_time="$seconds" -max_len=4096 -artifact_prefix="$regressions/" \
    -print_final_stats=1 "$work" >"$work.log" 2>&1 || status=$?
  grep -E "stat::number_of_executed_units|ERROR|SUMMARY" "$work.log" || true
  rm -rf "$work" "$work.log"
  if [ "$status" -ne 0 ]; then
    echo "fuzz target $name failed (status $status); the input is kept in $regressions" >&2
    exit 1
  fi
done
