#!/bin/sh
# Builds and runs every test, stage by stage: the format check and the tests as released, the
# core and its tests built alone (nothing above the core), the same tests against the Windows
# build under wine (scripts/windows.sh installs the cross compiler and wine), then under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzz targets for a bounded time
# (FUZZ_SECONDS each, 30 by default). Fuzzing needs clang: without it the stage is skipped,
# except in CI (CI=true), where it must run. Warnings are errors in every build.
# Usage: scripts/test.sh [stage ...]   (stages: release core windows sanitize fuzz; all by default)
set -eu
cd "$(dirname "$0")/.."
stages="${*:-release core windows sanitize fuzz}"
for stage in $stages; do
  case "$stage" in
    release | core | windows | sanitize | fuzz) ;;
    *)
      echo "test.sh: unknown stage '$stage' (release, core, windows, sanitize, fuzz)" >&2
      exit 1
      ;;
  esac
done
scripts/install-deps.sh --tests
jobs="$(nproc)"

# The tests are switched on explicitly: the quick start configures the same build folder
# without them, and a run that finds no test must fail rather than pass.
release() {
  scripts/format-check.sh
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DDRAVELKORN_WERROR=ON -DDRAVELKORN_TESTS=ON
  cmake --build build -j"$jobs"
  ctest --test-dir build --output-on-failure --no-tests=error -j"$jobs"
}

# The core and its tests in a build of their own, without the layers above: a core source or
# test that reached the console, the batch verbs or the report would not build here.
core() {
  cmake -S . -B build-core -DCMAKE_BUILD_TYPE=Release -DDRAVELKORN_WERROR=ON -DDRAVELKORN_TESTS=ON \
    -DDRAVELKORN_CORE_ONLY=ON
  cmake --build build-core -j"$jobs"
  ctest --test-dir build-core --output-on-failure --no-tests=error -j"$jobs"
}

windows() {
  scripts/windows.sh --test
}

# -O1 with line tables only: the sanitizers' own advice for readable reports, and half the
# compile time of -O2 -g.
sanitize() {
  cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRAVELKORN_WERROR=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DDRAVELKORN_TESTS=ON -DDRAVELKORN_SANITIZE=ON
  cmake --build build-sanitize -j"$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-sanitize --output-on-failure --no-tests=error -j"$jobs"
}

fuzz() {
  if command -v clang++ >/dev/null 2>&1 || [ "${CI:-}" = true ]; then
    scripts/fuzz.sh "${FUZZ_SECONDS:-30}"
  else
    echo "test.sh: clang++ not found, fuzzing skipped (it runs in CI)"
  fi
}

for stage in $stages; do
  echo "== $stage"
  "$stage"
done
