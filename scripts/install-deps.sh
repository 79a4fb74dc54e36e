#!/bin/sh
# Installs the Debian packages that building, testing and benchmarking need, when missing;
# --windows adds the cross compiler and wine.
set -eu
packages="cmake g++ make googletest libgtest-dev libbenchmark-dev clang libclang-rt-dev groff-base"
packages="$packages libcli11-dev nlohmann-json3-dev"  # the batch commands' options and JSON
packages="$packages gemmi-dev"  # space groups, centring, absences, lattice twofolds (header-only parts)
packages="$packages libfmt-dev"  # numbers in free form (header-only)
packages="$packages time"  # /usr/bin/time, for the peak memory in bench/run.sh
# The quality plot test: an XML parser for the SVG and a headless browser that draws it.
packages="$packages libxml2-utils chromium"
# The Windows build and its tests under wine: only the test command and scripts/windows.sh ask
# for them.
if [ "${1:-}" = --windows ]; then
  packages="$packages g++-mingw-w64-x86-64-posix wine64"
fi
missing=""
for p in $packages; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends $missing
