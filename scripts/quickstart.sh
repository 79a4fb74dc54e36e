#!/bin/sh
# Installs what building and running need (no test tools), builds the program and starts it on the shipped example.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DDRAVELKORN_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target dravelkorn
exec build/dravelkorn examples/twin_2fold.hkl
