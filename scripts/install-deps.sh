#!/bin/sh
# Installs the Debian packages the project needs, when missing. Without options, only what
# building and running the program need (the quick start); --tests adds what the tests, the
# fuzzing and the benchmarks need (the test command); --windows adds the cross compiler, wine
# and groff for the Windows build; --package adds dpkg-dev and file, which the Debian package
# needs (its shared-library dependencies are found with dpkg-shlibdeps, which reads the
# program's type with file).
# Usage: scripts/install-deps.sh [--tests] [--windows] [--package]
set -eu
packages="cmake g++ make"
packages="$packages libcli11-dev nlohmann-json3-dev"  # the batch commands' options and JSON
packages="$packages gemmi-dev"  # space groups, centring, absences, lattice twofolds (header-only parts)
packages="$packages tao-pegtl-dev"  # the parser under gemmi's CIF reader (FCF and model CIF files)
packages="$packages libfmt-dev"  # numbers in free form (header-only)
for option in "$@"; do
  case "$option" in
    --tests)
      packages="$packages googletest libgtest-dev libbenchmark-dev"
      # Fuzzing and the sanitizers' runtime for clang; the manual page check; the .deb test.
      packages="$packages clang libclang-rt-dev groff-base dpkg-dev file"
      packages="$packages clang-format"  # the format check of src/ and tests/
      packages="$packages time"  # /usr/bin/time, for the peak memory in bench/run.sh
      packages="$packages python3-gemmi"  # a CIF 1.1 parser for the test of quality --cif
      packages="$packages python3-cctbx"  # independent structure factors for the model tests
      # The quality plot test: an XML parser for the SVG and a headless browser that draws it.
      packages="$packages libxml2-utils chromium"
      ;;
    --windows)
      # The manual page as text in the ZIP is rendered with groff.
      packages="$packages g++-mingw-w64-x86-64-posix wine64 groff-base"
      ;;
    --package) packages="$packages dpkg-dev file" ;;
    *)
      echo "install-deps.sh: unknown option '$option' (--tests, --windows, --package)" >&2
      exit 1
      ;;
  esac
done
missing=""
for p in $packages; do
  case " $missing " in *" $p "*) continue ;; esac
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends $missing
