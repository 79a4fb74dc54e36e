#!/bin/sh
# Checks that src/ and tests/ are formatted as .clang-format says (clang-format --dry-run
# --Werror): lists every place that differs and fails when there is one. To format a file:
# clang-format -i FILE.
set -eu
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null 2>&1; then
  echo "format-check.sh: clang-format not found (Debian: apt-get install clang-format)" >&2
  exit 1
fi
find src tests \( -name '*.cpp' -o -name '*.h' \) -print | sort |
  xargs clang-format --dry-run --Werror
echo "format-check.sh: src/ and tests/ are formatted"
