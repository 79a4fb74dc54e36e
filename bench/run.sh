#!/bin/bash
# Times the program against the shared floor (bench/shared_floor.sh: ../shared/bench/floor_rw.cpp,
# reading and writing the same file) on the shared generator's files, side by side in one run:
#
#   session  a whole scripted session of the real binary (start-up read and sort, C 4/mmm, T,
#            M, S under a given name, E y) on 10^5 and 10^6 lines (10^7 with --large), in
#            pairs (floor, session, floor, session, ...), and `quality` with every figure;
#            the twinning tests of `twin` on an HKLF 4 file of 10^6 lines; the per-command
#            figures of the in-process benchmark program.
#   --twin   `twin -p 1` and `twin -p m-3m` on three HKLF 5 files of 10^6 lines (a merohedral
#            twin, a non-merohedral twin with 5 % misindexed lines, the generator's random
#            groups), beside `info` on the same file.
#   --merge  `merge` (error model fitted, outliers rejected) on the generator's 10^6 lines under
#            -p 4/mmm and on a merohedral twin with sigmas too small and 1 % outliers under -p 4,
#            in pairs with the floor, beside the session's peak memory.
#   --model  the twin-law search against a model on 10^4 and 10^5 reflections of a synthetic
#            triclinic twin (bench/model_search_bench.cpp).
#   --all    all of the above, with 10^7 lines: every figure the aims below name, in one run.
#
#   bench/run.sh [--large] [--twin] [--merge] [--model] [--all] [--repetitions N]
#                [--build DIR] [--no-commands]
#
# --repetitions sets the pairs of the session at 10^5 and 10^6 lines (11); 10^7 lines take 5
# and the other figures min(N, 5). Builds a Release tree with the benchmarks (build-bench
# unless --build names another) with -j2, and the floor into it. Generated files live in a
# temporary folder that is removed at the end. Figures are medians; peak memory is the maximum
# resident set size from /usr/bin/time -v. Beside the ratio of the medians stands the median
# of the ratios of each pair: a load that comes and goes slows both runs of a pair alike, so
# the paired ratio moves less than either median. The first line says on which machine, and
# on how many of its cores (pin the whole run with taskset -c to measure on a few), the figures
# were taken.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/shared_floor.sh

large=0
repetitions=11
build=build-bench
commands=1
session=1
twin=0
merge=0
model=0
usage() {
  echo "usage: bench/run.sh [--large] [--twin] [--merge] [--model] [--all] [--repetitions N]" \
    "[--build DIR] [--no-commands]" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case "$1" in
    --large) large=1 ;;
    --repetitions) [ $# -ge 2 ] || usage; repetitions="$2"; shift ;;
    --build) [ $# -ge 2 ] || usage; build="$2"; shift ;;
    --no-commands) commands=0 ;;
    --twin) session=0; twin=1 ;;
    --merge) session=0; merge=1 ;;
    --model) session=0; model=1 ;;
    --all) large=1; session=1; twin=1; merge=1; model=1 ;;
    *) usage ;;
  esac
  shift
done
case "$repetitions" in '' | *[!0-9]* | 0) usage ;; esac
others=$((repetitions < 5 ? repetitions : 5))
if [ ! -x /usr/bin/time ]; then
  echo "bench/run.sh: /usr/bin/time is missing (Debian package time; scripts/install-deps.sh --tests)" >&2
  exit 2
fi

# A new tree is made without the tests; an existing one keeps its other settings.
tests_off=""
if [ ! -f "$build/CMakeCache.txt" ]; then tests_off="-DDRAVELKORN_TESTS=OFF"; fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DDRAVELKORN_BENCH=ON $tests_off > /dev/null
targets="dravelkorn"
if [ "$session" = 1 ]; then targets="$targets make_twinned_data"; fi
if [ "$session" = 1 ] && [ "$commands" = 1 ]; then targets="$targets dravelkorn_bench"; fi
if [ "$model" = 1 ]; then targets="$targets dravelkorn_bench"; fi
if [ "$twin" = 1 ] || [ "$merge" = 1 ]; then targets="$targets make_twinned_hklf5"; fi
cmake --build "$build" -j2 --target $targets > /dev/null
binary="$PWD/$build/dravelkorn"
floor="$PWD/$build/bench/floor_rw"
build_shared_floor "$floor"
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
echo "Machine: $(nproc --all) cores (this run on $(nproc)), ${memory_gib:-?} GiB memory," \
  "kernel $(uname -r), ${cpu_model:-unknown processor}; $(date -u '+%Y-%m-%d %H:%M UTC')"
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
# The floor on a file, timed into the named list.
timed_floor() {
  timed "$1" "$floor" "$2" "$work/floor-out.hkl" vec fast sync
  rm -f "$work/floor-out.hkl"
}
# The scripted session on a file in a folder of its own, timed into the named list.
timed_session() {
  mkdir -p "$work/session"
  (cd "$work/session" && PATH="$work/stub:$PATH" timed "$1" "$binary" "$2" < "$work/answers")
  rm -rf "$work/session"
}
# The median of the ratios of two timed lists, line by line (the pairs).
paired_ratio() {
  paste -d' ' "$1" "$2" | awk '{ printf "%.6f\n", $3 / $1 }' | median
}
# The shared generator's file of N lines, made once per run and written out before any clock
# runs, so that no program pays for it.
generated() {
  local file="$work/data-$1.hkl"
  if [ ! -f "$file" ]; then
    generate_shared "$1" "$file"
    sync
  fi
  echo "$file"
}
# The aims, each with what this run measured.
aims=""
aim() {
  aims+=$(awk -v what="$1" -v value="$2" -v limit="$3" \
    'BEGIN { printf "  %-44s %8.2f  (aim <= %s: %s)\n", what, value, limit,
             value <= limit ? "met" : "missed" }')$'\n'
}

if [ "$session" = 1 ]; then
  sizes="100000 1000000"
  if [ "$large" = 1 ]; then sizes="$sizes 10000000"; fi
  declare -A session_median floor_median quality_median paired_median session_bytes
  echo "Session (C 16, T, M, S, E y) and floor in pairs, on the shared generator's files:"
  printf '%10s %6s %10s %10s %8s %8s %12s %12s\n' lines pairs floor_s session_s ratio paired \
    floor_B/line session_B/line
  for lines in $sizes; do
    data=$(generated "$lines")
    runs=$repetitions
    if [ "$lines" -ge 10000000 ]; then runs=5; fi
    : > "$work/floor.txt"
    : > "$work/session.txt"
    for _ in $(seq "$runs"); do
      timed_floor "$work/floor.txt" "$data"
      timed_session "$work/session.txt" "$data"
    done
    # quality with every figure, beside the floor: the generated cell has indices up to 30 on a
    # 10-12 angstrom monoclinic cell, d down to 0.2.
    : > "$work/quality.txt"
    quality_runs=$others
    if [ "$lines" -ge 10000000 ]; then quality_runs=$((others < 3 ? others : 3)); fi
    for _ in $(seq "$quality_runs"); do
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
    paired=$(paired_ratio "$work/floor.txt" "$work/session.txt")
    paired_median[$lines]=$paired
    session_bytes[$lines]=$(awk -v sk="$session_kb" -v n="$lines" 'BEGIN { print sk * 1024 / n }')
    awk -v n="$lines" -v r="$runs" -v f="$floor_s" -v s="$session_s" -v p="$paired" \
      -v fk="$floor_kb" -v sk="$session_kb" \
      'BEGIN { printf "%10d %6d %10.3f %10.3f %8.2f %8.2f %12.1f %12.1f\n", n, r, f, s, s / f, p,
               fk * 1024 / n, sk * 1024 / n }'
  done
  echo
  printf '%10s %10s %10s %8s\n' lines floor_s quality_s ratio
  for lines in $sizes; do
    awk -v n="$lines" -v f="${floor_median[$lines]}" -v q="${quality_median[$lines]}" \
      'BEGIN { printf "%10d %10.3f %10.3f %8.2f\n", n, f, q, q / f }'
  done
  aim "session paired ratio, 10^6 lines" "${paired_median[1000000]}" 1.4
  aim "session peak bytes per line, 10^6 lines" "${session_bytes[1000000]}" 80
  if [ "$large" = 1 ]; then
    ratio_large=$(awk -v a="${session_median[10000000]}" -v b="${session_median[1000000]}" \
      'BEGIN { print a / b }')
    printf 'session 10^7 / session 10^6: %.2f\n' "$ratio_large"
    aim "session 10^7 / session 10^6" "$ratio_large" 10.5
    aim "session peak bytes per line, 10^7 lines" "${session_bytes[10000000]}" 80
  fi
  rm -f "$work/data-10000000.hkl"

  # The twinning tests (merging, L-test, moments, the laws from the cell with their H-test and
  # Britton estimates) on a generated HKLF 4 file of 10^6 lines, a tetragonal twin, against the
  # floor on the same file.
  data="$work/twin-hklf4.hkl"
  "$PWD/$build/make_twinned_data" large "$data" 1000000 2> /dev/null
  sync
  : > "$work/floor.txt"
  : > "$work/twin.txt"
  for _ in $(seq "$others"); do
    timed_floor "$work/floor.txt" "$data"
    timed "$work/twin.txt" "$binary" twin "$data" -p 4 --cell 40 40 60 90 90 90
  done
  echo
  printf '%-36s %10s %10s %8s %12s\n' "twin, HKLF 4, 10^6 lines" floor_s twin_s ratio twin_B/line
  awk -v f="$(cut -d' ' -f1 "$work/floor.txt" | median)" \
    -v s="$(cut -d' ' -f1 "$work/twin.txt" | median)" \
    -v k="$(cut -d' ' -f2 "$work/twin.txt" | median)" \
    'BEGIN { printf "%-36s %10.3f %10.3f %8.2f %12.1f\n", "  -p 4 --cell 40 40 60 90 90 90", f,
             s, s / f, k * 1024 / 1000000 }'
  rm -f "$data"

  if [ "$commands" = 1 ]; then
    echo
    echo "In-process, per command (median of 3):"
    "$PWD/$build/bench/dravelkorn_bench" --benchmark_filter='^bm_' --benchmark_repetitions=3 \
      --benchmark_report_aggregates_only=true --benchmark_min_time=0.2 2> /dev/null |
      awk '/_median/ { printf "  %-36s %10s %s\n", $1, $2, $3 }'
  fi
  echo
fi

if [ "$twin" = 1 ]; then
  # Each file once, then floor, twin -p 1, twin -p m-3m and info in turn.
  lines=1000000
  echo "twin on HKLF 5 files of 10^6 lines, beside the floor and info:"
  printf '%-12s %9s %9s %11s %7s %13s %7s %8s %9s\n' file lines floor_s 'twin -p 1' ratio \
    'twin -p m-3m' ratio info_s 'm-3m/info'
  for kind in merohedral misindexed random; do
    if [ "$kind" = random ]; then
      data=$(generated "$lines")
    else
      data="$work/$kind.hkl"
      "$make_twin" "$kind" "$data" "$lines" > /dev/null
      sync
    fi
    count=$(grep -c . "$data")
    : > "$work/floor.txt"
    : > "$work/p1.txt"
    : > "$work/m3m.txt"
    : > "$work/info.txt"
    for _ in $(seq "$others"); do
      timed_floor "$work/floor.txt" "$data"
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
    if [ "$kind" = random ]; then
      aim "twin -p m-3m / info, random groups, 10^6" \
        "$(awk -v b="$m3m_s" -v i="$info_s" 'BEGIN { print b / i }')" 5
    else
      rm -f "$data"
    fi
  done
  echo
fi

if [ "$merge" = 1 ]; then
  lines=1000000
  echo "merge on 10^6 lines in pairs with the floor, beside the session's peak memory:"
  printf '%-20s %9s %9s %9s %7s %7s %13s %13s\n' file lines floor_s merge_s ratio paired \
    merge_B/line session_B/line
  for kind in generated merohedral-errors; do
    if [ "$kind" = generated ]; then
      data=$(generated "$lines")
      group=4/mmm
    else
      data="$work/$kind.hkl"
      "$make_twin" "$kind" "$data" "$lines" > /dev/null
      sync
      group=4
    fi
    : > "$work/floor.txt"
    : > "$work/merge.txt"
    : > "$work/session.txt"
    for _ in $(seq "$others"); do
      timed_floor "$work/floor.txt" "$data"
      timed "$work/merge.txt" "$binary" merge "$data" -p "$group" -o "$work/merged.hkl"
      rm -f "$work/merged.hkl"
    done
    timed_session "$work/session.txt" "$data"
    floor_s=$(cut -d' ' -f1 "$work/floor.txt" | median)
    merge_s=$(cut -d' ' -f1 "$work/merge.txt" | median)
    paired=$(paired_ratio "$work/floor.txt" "$work/merge.txt")
    merge_kb=$(cut -d' ' -f2 "$work/merge.txt" | median)
    session_kb=$(cut -d' ' -f2 "$work/session.txt" | median)
    awk -v k="$kind" -v n="$lines" -v f="$floor_s" -v m="$merge_s" -v p="$paired" \
      -v mk="$merge_kb" -v sk="$session_kb" \
      'BEGIN { printf "%-20s %9d %9.3f %9.3f %7.2f %7.2f %13.1f %13.1f\n", k, n, f, m, m / f, p,
               mk * 1024 / n, sk * 1024 / n }'
    if [ "$kind" = generated ]; then
      aim "merge paired ratio, generated, 10^6 lines" "$paired" 2
    else
      rm -f "$data" "$data.shifted"
    fi
  done
  echo
fi

if [ "$model" = 1 ]; then
  echo "Twin-law search against a model (one search each):"
  "$PWD/$build/bench/dravelkorn_bench" --benchmark_filter='^BM_ModelSearch' \
    --benchmark_format=csv 2> /dev/null > "$work/model.csv"
  printf '%-12s %10s %12s %10s\n' reflections seconds B/reflection laws
  # The columns by the names in the CSV header (the counters' names quoted).
  awk -F, -v seconds_out="$work/model-seconds.txt" '
    /^name,/ { for (i = 1; i <= NF; ++i) { name = $i; gsub(/"/, "", name); column[name] = i } }
    /^"BM_ModelSearch/ {
      seconds = $column["real_time"] / 1000
      printf "%-12d %10.2f %12.1f %10d\n", $column["reflections"], seconds,
        $column["bytes_per_reflection"], $column["laws_fitted"]
      print seconds > seconds_out
    }' "$work/model.csv"
  aim "model search, 10^4 reflections, seconds" "$(sed -n 1p "$work/model-seconds.txt")" 2
  aim "model search, 10^5 reflections, seconds" "$(sed -n 2p "$work/model-seconds.txt")" 10
  echo
fi

if [ -n "$aims" ]; then
  echo "Aims:"
  printf '%s' "$aims"
fi
