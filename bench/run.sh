#!/bin/bash
# Times, side by side in one run, the floor (reading and writing the same file, bench/floor.cpp)
# and a whole scripted session of the real binary (start-up read and sort, C 4/mmm, T, M, S
# under a given name, E y) on generated files of 10^5 and 10^6 lines (10^7 with --large), the
# twinning tests of `twin` on a generated HKLF 4 file of 10^6 lines against the floor on that
# file, then the per-command figures of the in-process benchmark program.
#
#   bench/run.sh [--large] [--repetitions N] [--build DIR] [--no-commands] [--twin] [--merge]
#
# --twin times instead, side by side on the same file, the floor and `dravelkorn twin` under
# -p 1 and -p m-3m on three generated HKLF 5 files of 10^6 lines: a merohedral twin, a
# non-merohedral twin with 5 % misindexed lines (tools/make_twinned_hklf5.cpp) and groups of
# random indices (bench_generate); beside them `dravelkorn info` on the same file and the ratio
# of twin -p m-3m to it.
#
# --merge times instead, side by side, the floor and `dravelkorn merge` (error model fitted,
# outliers rejected) on two files of 10^6 lines: the generated data of the session under
# -p 4/mmm, and a merohedral twin with sigmas too small and 1 % outliers
# (make_twinned_hklf5 merohedral-errors) under -p 4; beside them the session's peak memory on
# the first file, which merge must not exceed per line.
#
# Builds a Release tree with the benchmarks (build-bench unless --build names another) with -j2.
# Generated files live in a temporary folder that is removed at the end. Figures are medians
# over the repetitions; peak memory is the maximum resident set size from /usr/bin/time -v.
# The floor and the session run in turn (floor, session, floor, session, ...), and beside the
# ratio of the medians stands the median of the ratios of each pair: a load that comes and goes
# on a shared machine slows both runs of a pair alike, so the paired ratio moves less than
# either median. The first line says on which machine the figures were taken.
set -euo pipefail
cd "$(dirname "$0")/.."

large=0
repetitions=5
build=build-bench
commands=1
twin=0
merge=0
while [ $# -gt 0 ]; do
  case "$1" in
    --large) large=1 ;;
    --repetitions) repetitions="$2"; shift ;;
    --build) build="$2"; shift ;;
    --no-commands) commands=0 ;;
    --twin) twin=1 ;;
    --merge) merge=1 ;;
    *) echo "usage: bench/run.sh [--large] [--repetitions N] [--build DIR] [--no-commands]" \
         "[--twin] [--merge]" >&2
       exit 2 ;;
  esac
  shift
done
if [ ! -x /usr/bin/time ]; then
  echo "bench/run.sh: /usr/bin/time is missing (Debian package time; scripts/install-deps.sh --tests)" >&2
  exit 2
fi

# A new tree is made without the tests; an existing one keeps its other settings.
tests_off=""
[ -f "$build/CMakeCache.txt" ] || tests_off="-DDRAVELKORN_TESTS=OFF"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DDRAVELKORN_BENCH=ON $tests_off > /dev/null
targets="dravelkorn floor bench_generate dravelkorn_bench make_twinned_data"
[ "$twin" = 1 ] && targets="dravelkorn floor bench_generate make_twinned_hklf5"
[ "$merge" = 1 ] && targets="dravelkorn floor bench_generate make_twinned_hklf5"
cmake --build "$build" -j2 --target $targets > /dev/null
binary="$PWD/$build/dravelkorn"
floor="$PWD/$build/bench/floor"
generate="$PWD/$build/bench/bench_generate"
make_twin="$PWD/$build/make_twinned_hklf5"

work="$(mktemp -d "${TMPDIR:-/tmp}/dravelkorn-run.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/stub"
printf '#!/bin/sh\n:\n' > "$work/stub/clear"
chmod +x "$work/stub/clear"
printf 'C\n16\nT\n\nM\n\nS\nsaved.hkl\n\nE\ny\n' > "$work/answers"

now() { date +%s%N; }
cpu_model=$(awk -F': *' '/^model name/ { print $2; exit }' /proc/cpuinfo 2> /dev/null || true)
memory_gib=$(awk '/^MemTotal:/ { printf "%.1f", $2 / 1048576 }' /proc/meminfo 2> /dev/null || true)
echo "Machine: $(nproc) cores, ${memory_gib:-?} GiB memory, kernel $(uname -r)," \
  "${cpu_model:-unknown processor}"
echo
median() {
  sort -g | awk '{ v[NR] = $1 }
    END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# Runs a command under /usr/bin/time -v; appends "seconds peak_kilobytes" to the named file.
timed() {
  local out="$1"; shift
  local start end
  start=$(now)
  /usr/bin/time -v -o "$work/time.txt" "$@" > /dev/null
  end=$(now)
  local peak
  peak=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$work/time.txt")
  echo "$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", (e - s) / 1e9 }') $peak" >> "$out"
}

if [ "$twin" = 1 ]; then
  # Each file once, then floor, twin -p 1 and twin -p m-3m in turn, repetitions times.
  lines=1000000
  printf '%-12s %9s %9s %11s %7s %13s %7s %8s %9s\n' file lines floor_s 'twin -p 1' ratio \
    'twin -p m-3m' ratio info_s 'm-3m/info'
  for kind in merohedral misindexed random; do
    data="$work/$kind.hkl"
    if [ "$kind" = random ]; then
      "$generate" "$lines" "$data"
    else
      "$make_twin" "$kind" "$data" "$lines" > /dev/null
    fi
    sync
    count=$(grep -c . "$data")
    : > "$work/floor.txt"
    : > "$work/p1.txt"
    : > "$work/m3m.txt"
    : > "$work/info.txt"
    for _ in $(seq "$repetitions"); do
      timed "$work/floor.txt" "$floor" "$data" "$work/floor-out.hkl"
      rm -f "$work/floor-out.hkl"
      timed "$work/p1.txt" "$binary" twin "$data" -p 1
      timed "$work/m3m.txt" "$binary" twin "$data" -p m-3m
      timed "$work/info.txt" "$binary" info "$data"
    done
    floor_s=$(cut -d' ' -f1 "$work/floor.txt" | median)
    p1_s=$(cut -d' ' -f1 "$work/p1.txt" | median)
    m3m_s=$(cut -d' ' -f1 "$work/m3m.txt" | median)
    info_s=$(cut -d' ' -f1 "$work/info.txt" | median)
    awk -v k="$kind" -v n="$((count - 1))" -v f="$floor_s" -v a="$p1_s" -v b="$m3m_s" \
      -v i="$info_s" \
      'BEGIN { printf "%-12s %9d %9.3f %11.3f %7.2f %13.3f %7.2f %8.3f %9.2f\n", k, n, f, a,
               a / f, b, b / f, i, b / i }'
    rm -f "$data"
  done
  echo "Aim: each twin run within 3 times the floor's time on the same file;" \
    "twin -p m-3m within 5 times info on it."
  exit 0
fi

if [ "$merge" = 1 ]; then
  lines=1000000
  printf '%-20s %9s %9s %9s %7s %7s %13s %13s\n' file lines floor_s merge_s ratio paired \
    merge_B/line session_B/line
  for kind in generated merohedral-errors; do
    data="$work/$kind.hkl"
    if [ "$kind" = generated ]; then
      "$generate" "$lines" "$data"
      group=4/mmm
    else
      "$make_twin" "$kind" "$data" "$lines" > /dev/null
      group=4
    fi
    sync
    : > "$work/floor.txt"
    : > "$work/merge.txt"
    : > "$work/session.txt"
    for _ in $(seq "$repetitions"); do
      timed "$work/floor.txt" "$floor" "$data" "$work/floor-out.hkl"
      rm -f "$work/floor-out.hkl"
      timed "$work/merge.txt" "$binary" merge "$data" -p "$group" -o "$work/merged.hkl"
      rm -f "$work/merged.hkl"
    done
    mkdir -p "$work/session"
    (cd "$work/session" && PATH="$work/stub:$PATH" timed "$work/session.txt" "$binary" "$data" \
      < "$work/answers")
    rm -rf "$work/session"
    floor_s=$(cut -d' ' -f1 "$work/floor.txt" | median)
    merge_s=$(cut -d' ' -f1 "$work/merge.txt" | median)
    paired=$(paste -d' ' "$work/floor.txt" "$work/merge.txt" |
      awk '{ printf "%.6f\n", $3 / $1 }' | median)
    merge_kb=$(cut -d' ' -f2 "$work/merge.txt" | median)
    session_kb=$(cut -d' ' -f2 "$work/session.txt" | median)
    awk -v k="$kind" -v n="$lines" -v f="$floor_s" -v m="$merge_s" -v p="$paired" \
      -v mk="$merge_kb" -v sk="$session_kb" \
      'BEGIN { printf "%-20s %9d %9.3f %9.3f %7.2f %7.2f %13.1f %13.1f\n", k, n, f, m, m / f, p,
               mk * 1024 / n, sk * 1024 / n }'
    rm -f "$data" "$data.shifted"
  done
  echo "Aim: merge within 2 times the floor's time, and no more bytes per line than the session."
  exit 0
fi

sizes="100000 1000000"
[ "$large" = 1 ] && sizes="$sizes 10000000"
declare -A session_median
declare -A floor_median
declare -A quality_median
declare -A paired_median
declare -A session_bytes
printf '%10s %10s %10s %8s %8s %12s %12s\n' lines floor_s session_s ratio paired floor_B/line \
  session_B/line
for lines in $sizes; do
  data="$work/data-$lines.hkl"
  "$generate" "$lines" "$data"
  # The new file is written out before the clocks run, so that neither program pays for it.
  sync
  runs=$repetitions
  [ "$lines" -ge 10000000 ] && [ "$runs" -gt 3 ] && runs=3
  : > "$work/floor.txt"
  : > "$work/session.txt"
  : > "$work/quality.txt"
  for _ in $(seq "$runs"); do
    # A pair: the floor, then the session at once after it.
    timed "$work/floor.txt" "$floor" "$data" "$work/floor-out.hkl"
    rm -f "$work/floor-out.hkl"
    mkdir -p "$work/session"
    (cd "$work/session" && PATH="$work/stub:$PATH" timed "$work/session.txt" "$binary" "$data" \
      < "$work/answers")
    rm -rf "$work/session"
    # The generated cell: indices up to 30 on a 10-12 angstrom monoclinic cell, d down to 0.2.
    timed "$work/quality.txt" "$binary" quality "$data" --space-group P21/c \
      --cell 10 11 12 90 100 90 --wavelength 0.3 --cif "$work/quality.cif" \
      --plot "$work/quality.svg"
    rm -f "$work/quality.cif" "$work/quality.svg"
  done
  floor_s=$(cut -d' ' -f1 "$work/floor.txt" | median)
  session_s=$(cut -d' ' -f1 "$work/session.txt" | median)
  floor_kb=$(cut -d' ' -f2 "$work/floor.txt" | median)
  session_kb=$(cut -d' ' -f2 "$work/session.txt" | median)
  session_median[$lines]=$session_s
  floor_median[$lines]=$floor_s
  quality_median[$lines]=$(cut -d' ' -f1 "$work/quality.txt" | median)
  paired=$(paste -d' ' "$work/floor.txt" "$work/session.txt" |
    awk '{ printf "%.6f\n", $3 / $1 }' | median)
  paired_median[$lines]=$paired
  session_bytes[$lines]=$(awk -v sk="$session_kb" -v n="$lines" 'BEGIN { print sk * 1024 / n }')
  awk -v n="$lines" -v f="$floor_s" -v s="$session_s" -v p="$paired" -v fk="$floor_kb" \
    -v sk="$session_kb" \
    'BEGIN { printf "%10d %10.3f %10.3f %8.2f %8.2f %12.1f %12.1f\n", n, f, s, s / f, p,
             fk * 1024 / n, sk * 1024 / n }'
  rm -f "$data"
done
echo
printf '%10s %10s %10s %8s\n' lines floor_s quality_s ratio
for lines in $sizes; do
  awk -v n="$lines" -v f="${floor_median[$lines]}" -v q="${quality_median[$lines]}" \
    'BEGIN { printf "%10d %10.3f %10.3f %8.2f\n", n, f, q, q / f }'
done
if [ "$large" = 1 ]; then
  awk -v a="${session_median[10000000]}" -v b="${session_median[1000000]}" \
    'BEGIN { printf "session 10^7 / session 10^6: %.2f\n", a / b }'
fi
# The aims of the session, each with what this run measured.
aim() {
  awk -v what="$1" -v value="$2" -v limit="$3" \
    'BEGIN { printf "  %-40s %8.2f  (aim <= %s: %s)\n", what, value, limit,
             value <= limit ? "met" : "missed" }'
}
echo "Aims:"
aim "paired ratio, 10^6 lines" "${paired_median[1000000]}" 1.5
aim "peak bytes per line, 10^6 lines" "${session_bytes[1000000]}" 85
if [ "$large" = 1 ]; then
  aim "session 10^7 / session 10^6" \
    "$(awk -v a="${session_median[10000000]}" -v b="${session_median[1000000]}" \
       'BEGIN { print a / b }')" 10.5
  aim "peak bytes per line, 10^7 lines" "${session_bytes[10000000]}" 85
fi

# The twinning tests (merging, L-test, moments, the laws from the cell with their H-test and
# Britton estimates) on a generated HKLF 4 file of 10^6 lines, a tetragonal twin, against the
# floor on the same file.
data="$work/twin-hklf4.hkl"
"$PWD/$build/make_twinned_data" large "$data" 1000000 2> /dev/null
sync
: > "$work/floor.txt"
: > "$work/twin.txt"
for _ in $(seq "$repetitions"); do
  timed "$work/floor.txt" "$floor" "$data" "$work/floor-out.hkl"
  rm -f "$work/floor-out.hkl"
  timed "$work/twin.txt" "$binary" twin "$data" -p 4 --cell 40 40 60 90 90 90
done
echo
printf '%-36s %10s %10s %8s %12s\n' "twin, HKLF 4, 10^6 lines" floor_s twin_s ratio twin_B/line
awk -v f="$(cut -d' ' -f1 "$work/floor.txt" | median)" \
  -v s="$(cut -d' ' -f1 "$work/twin.txt" | median)" \
  -v k="$(cut -d' ' -f2 "$work/twin.txt" | median)" \
  'BEGIN { printf "%-36s %10.3f %10.3f %8.2f %12.1f\n", "  -p 4 --cell 40 40 60 90 90 90", f, s,
           s / f, k * 1024 / 1000000 }'
rm -f "$data"

if [ "$commands" = 1 ]; then
  echo
  echo "In-process, per command (median of 3):"
  "$PWD/$build/bench/dravelkorn_bench" --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_min_time=0.2 2>/dev/null |
    awk '/_median/ { printf "  %-36s %10s %s\n", $1, $2, $3 }'
fi
