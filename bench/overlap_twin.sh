#!/bin/bash
# Times, side by side on the same generated file, the floor (bench/floor.cpp: reading and
# writing the file) and `dravelkorn edit` adding a non-merohedral twin component by the overlap
# criterion (read, sort, the criterion for every line, sort again, save), on an HKLF 4 file of
# 10^6 lines (component column 0) made from the benchmark generator's data.
#
#   bench/overlap_twin.sh [--lines N] [--repetitions N] [--build DIR]
#
# The law and cell are those of a real non-merohedral twin (a twofold axis, P-1), with
# --overlap 0.02:0.03, which makes groups of about a third of the lines and leaves out another
# third. Builds the three programs in a Release tree (build-bench unless --build names another).
# Figures are medians over the repetitions; the aim is the edit within three times the floor.
set -euo pipefail
cd "$(dirname "$0")/.."

lines=1000000
repetitions=5
build=build-bench
while [ $# -gt 0 ]; do
  case "$1" in
    --lines) lines="$2"; shift ;;
    --repetitions) repetitions="$2"; shift ;;
    --build) build="$2"; shift ;;
    *) echo "usage: bench/overlap_twin.sh [--lines N] [--repetitions N] [--build DIR]" >&2
       exit 2 ;;
  esac
  shift
done

tests_off=""
[ -f "$build/CMakeCache.txt" ] || tests_off="-DDRAVELKORN_TESTS=OFF"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DDRAVELKORN_BENCH=ON $tests_off > /dev/null
cmake --build "$build" -j2 --target dravelkorn floor bench_generate > /dev/null
binary="$PWD/$build/dravelkorn"
floor="$PWD/$build/bench/floor"
generate="$PWD/$build/bench/bench_generate"

work="$(mktemp -d "${TMPDIR:-/tmp}/dravelkorn-overlap.XXXXXX")"
trap 'rm -rf "$work"' EXIT
"$generate" "$lines" "$work/generated.hkl"
# The generator's lines with the component column 0: one lattice, as integrated.
awk '{ printf "%s   0\n", substr($0, 1, 28) }' "$work/generated.hkl" > "$work/data.hkl"
rm "$work/generated.hkl"
sync

now() { date +%s%N; }
median() {
  sort -g | awk '{ v[NR] = $1 }
    END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
seconds() {
  local start end
  start=$(now)
  "$@" > /dev/null 2>&1
  end=$(now)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f\n", (e - s) / 1e9 }'
}

: > "$work/floor.txt"
: > "$work/edit.txt"
for _ in $(seq "$repetitions"); do
  seconds "$floor" "$work/data.hkl" "$work/floor-out.hkl" >> "$work/floor.txt"
  rm -f "$work/floor-out.hkl"
  seconds "$binary" edit "$work/data.hkl" \
    --add-twin 0:"-1 0 0 -0.007 -1 -0.222 0.063 -0.001 1" --overlap 0.02:0.03 \
    --cell 7.2855 12.3954 16.4708 98.32998 90.80698 99.245 -o "$work/edit-out.hkl" \
    >> "$work/edit.txt"
done
"$binary" edit "$work/data.hkl" --add-twin 0:"-1 0 0 -0.007 -1 -0.222 0.063 -0.001 1" \
  --overlap 0.02:0.03 --cell 7.2855 12.3954 16.4708 98.32998 90.80698 99.245 \
  -o "$work/edit-out.hkl" 2>&1 | sed -n 2p
floor_s=$(median < "$work/floor.txt")
edit_s=$(median < "$work/edit.txt")
printf '%10s %10s %10s %8s\n' lines floor_s edit_s ratio
awk -v n="$lines" -v f="$floor_s" -v e="$edit_s" \
  'BEGIN { printf "%10d %10.3f %10.3f %8.2f\n", n, f, e, e / f }'
