#!/bin/sh
# Builds the packages a user installs: the Debian package (build-package/dravelkorn_*.deb: the
# program in /usr/bin, its manual page in /usr/share/man/man1) and the Windows ZIP
# (build-windows/dravelkorn-*-windows-x86_64.zip, by scripts/windows.sh).
# Usage: scripts/package.sh [deb] [zip]   (both by default)
set -eu
cd "$(dirname "$0")/.."
kinds="${*:-deb zip}"
for kind in $kinds; do
  case "$kind" in
    deb | zip) ;;
    *)
      echo "package.sh: unknown package '$kind' (deb, zip)" >&2
      exit 1
      ;;
  esac
done
for kind in $kinds; do
  case "$kind" in
    deb)
      scripts/install-deps.sh --package
      cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DDRAVELKORN_WERROR=ON \
        -DDRAVELKORN_TESTS=OFF >/dev/null
      cmake --build build-package -j"$(nproc)" --target dravelkorn
      (cd build-package && cpack -G DEB >/dev/null)
      ls build-package/dravelkorn_*.deb
      ;;
    zip) scripts/windows.sh ;;
  esac
done
