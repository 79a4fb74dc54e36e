#!/bin/bash
# Times, side by side on the same generated file, the shared floor (bench/shared_floor.sh:
# reading and writing the file) and `dravelkorn edit` adding a non-merohedral twin component by the overlap
# criterion (read, sort, the criterion for every line, sort again, save), on an HKLF 4 file of
# 10^6 lines (component column 0) made from the shared generator's data.
#
#   bench/overlap_twin.sh [--lines N] [--repetitions N] [--build DIR]
#
# The law and cell are those of a real non-merohedral twin (a twofold axis, P-1), with
# --overlap 0.02:0.03, which makes groups of about a third of the lines and leaves out another
# third. Builds the program in a Release tree (build-bench unless --build names another) and the
# floor into it.
# Figures are medians over the repetitions, of the elapsed time and of the processor time (user
# and system, which a busy machine disturbs less); the aim is the edit within three times the
# floor.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/shared_floor.sh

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
cmake --build "$build" -j2 --target dravelkorn > /dev/null
binary="$PWD/$build/dravelkorn"
floor="$PWD/$build/bench/floor_rw"
build_shared_floor "$floor"

work="$(mktemp -d "${TMPDIR:-/tmp}/dravelkorn-overlap.XXXXXX")"
trap 'rm -rf "$work"' EXIT
generate_shared "$lines" "$work/generated.hkl"
# The generator's lines with the component column 0: one lattice, as integrated.
awk '{ printf "%s   0\n", substr($0, 1, 28) }' "$work/generated.hkl" > "$work/data.hkl"
rm "$work/generated.hkl"
sync

if [ ! -x /usr/bin/time ]; then
  echo "bench/overlap_twin.sh: /usr/bin/time is missing (Debian package time)" >&2
  exit 2
fi
median() {
  sort -g | awk '{ v[NR] = $1 }
    END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# Appends "wall_seconds cpu_seconds" of the command (user and system time) to the named file.
timed() {
  local out="$1"; shift
  /usr/bin/time -f "%e %U %S" -o "$work/time.txt" "$@" > /dev/null 2>&1
  awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$work/time.txt" >> "$out"
}
edit=("$binary" edit "$work/data.hkl" --add-twin 0:"-1 0 0 -0.007 -1 -0.222 0.063 -0.001 1"
      --overlap 0.02:0.03 --cell 7.2855 12.3954 16.4708 98.32998 90.80698 99.245
      -o "$work/edit-out.hkl")

: > "$work/floor.txt"
: > "$work/edit.txt"
for _ in $(seq "$repetitions"); do
  timed "$work/floor.txt" "$floor" "$work/data.hkl" "$work/floor-out.hkl" vec fast sync
  rm -f "$work/floor-out.hkl"
  timed "$work/edit.txt" "${edit[@]}"
done
"${edit[@]}" 2>&1 | sed -n 2p
floor_s=$(cut -d' ' -f1 "$work/floor.txt" | median)
edit_s=$(cut -d' ' -f1 "$work/edit.txt" | median)
floor_cpu=$(cut -d' ' -f2 "$work/floor.txt" | median)
edit_cpu=$(cut -d' ' -f2 "$work/edit.txt" | median)
printf '%10s %10s %10s %8s %12s %12s %8s\n' lines floor_s edit_s ratio floor_cpu_s edit_cpu_s ratio
awk -v n="$lines" -v f="$floor_s" -v e="$edit_s" -v fc="$floor_cpu" -v ec="$edit_cpu" \
  'BEGIN { printf "%10d %10.3f %10.3f %8.2f %12.2f %12.2f %8.2f\n", n, f, e, e / f, fc, ec,
           (fc > 0 ? ec / fc : 0) }'
