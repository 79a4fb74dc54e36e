#!/bin/sh
# Runs a Windows program under wine, headless: wine-run.sh WINE64 PREFIX PROGRAM ARGS...
# The prefix is made once (wineboot), under a lock, so that tests run in parallel do not race
# to make it; wine's own messages are switched off, so that only the program's output is seen.
set -eu
wine64="$1"
WINEPREFIX="$2"
shift 2
WINEDEBUG=-all
export WINEPREFIX WINEDEBUG
unset DISPLAY WAYLAND_DISPLAY
wineserver="$(dirname "$wine64")/wineserver"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  flock "$WINEPREFIX.lock" sh -c '
    [ -f "$WINEPREFIX/system.reg" ] && exit 0
    "$1" wineboot -i >/dev/null 2>&1 || true
    "$2" -w' sh "$wine64" "$wineserver"
fi
# The server and wine's own helper processes (services, devices) outlive the program and keep
# the output streams they were started with: the server gets none, and the program writes to
# files that are passed on once it has ended, so that no caller waits on a stream that a
# helper still holds open.
"$wineserver" -p10 </dev/null >/dev/null 2>&1 || true
output="$(mktemp)"
errors="$(mktemp)"
status=0
"$wine64" "$@" >"$output" 2>"$errors" || status=$?
cat "$output"
cat "$errors" >&2
rm -f "$output" "$errors"
exit $status
