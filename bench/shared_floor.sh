# Sourced by the benchmark scripts (from the top of the checkout): the floor every benchmark is
# measured against and the generator of its input files, both from the shared bench folder
# beside the checkout (../shared/bench, or the folder DRAVELKORN_SHARED_BENCH names).
# floor_rw.cpp reads an HKLF 5 file in its fixed columns into one vector, stops at the 0 0 0
# line and writes the records back in the same layout with a durable save (fsync before the
# close): nothing less can do a session's reading and writing. gen_hklf5.py writes the same
# bytes for the same arguments (seed 20240611): 20 % of the spots overlap groups of two lines,
# indices uniform in -30..30, intensities log-uniform in 0.5..90000.
shared_bench="${DRAVELKORN_SHARED_BENCH:-$PWD/../shared/bench}"

# Builds the floor from the shared source into the named file (again when the source is newer).
build_shared_floor() {
  local out="$1"
  if [ ! -f "$shared_bench/floor_rw.cpp" ] || [ ! -f "$shared_bench/gen_hklf5.py" ]; then
    echo "$0: no floor_rw.cpp and gen_hklf5.py in $shared_bench" \
      "(the shared bench folder; DRAVELKORN_SHARED_BENCH names another)" >&2
    exit 2
  fi
  mkdir -p "$(dirname "$out")"
  if [ ! -x "$out" ] || [ "$shared_bench/floor_rw.cpp" -nt "$out" ]; then
    "${CXX:-g++}" -O2 -std=c++17 -o "$out" "$shared_bench/floor_rw.cpp"
  fi
}

# The floor runs as `"$floor" IN OUT vec fast sync`: one vector, hand-made formatting, a
# durable save.

# N data lines and the 0 0 0 line into FILE, with the system's Python (the one with the
# standard library the script expects).
generate_shared() {
  /usr/bin/python3 "$shared_bench/gen_hklf5.py" "$1" "$2"
}
