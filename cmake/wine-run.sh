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
# The server outlives the program; started here, it holds none of the program's output
# streams open (which would keep ctest waiting for it), and it stays a minute for the next
# test. A second server for the same prefix just leaves again.
"$wineserver" -p60 </dev/null >/dev/null 2>&1 || true
exec "$wine64" "$@"
