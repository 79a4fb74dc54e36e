#!/bin/sh
# The Windows build, cross-compiled with MinGW-w64: builds dravelkorn.exe and packs the ZIP
# (program, README, example data set, manual page as text). With --test it also builds the
# tests and runs them under wine.
set -eu
cd "$(dirname "$0")/.."
if [ "${1:-}" = --test ]; then scripts/install-deps.sh --tests --windows; else scripts/install-deps.sh --windows; fi
tests=OFF
[ "${1:-}" = --test ] && tests=ON
jobs="$(nproc)"
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DDRAVELKORN_WERROR=ON -DDRAVELKORN_TESTS=$tests >/dev/null
cmake --build build-windows -j"$jobs"
(cd build-windows && cpack -G ZIP >/dev/null)
ls build-windows/dravelkorn-*-windows-x86_64.zip
if [ $tests = ON ]; then
  status=0
  ctest --test-dir build-windows --output-on-failure --no-tests=error -j"$jobs" || status=$?
  # Stop wine's server and helper processes of the test prefix.
  WINEPREFIX="$PWD/build-windows/wineprefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
  exit $status
fi
