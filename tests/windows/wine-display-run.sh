#!/bin/sh
# Runs a Windows program under wine on a private Xvfb display, in a wine prefix and session of
# its own that end with it. A wine session's desktop draws where the process that started it
# drew (nowhere, for the display-less session of the other tests), so a program that opens
# windows needs a session whose first program had the display.
#   wine-display-run.sh PREFIX PROGRAM.exe [ARGUMENT]...
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
prefix="$1"
shift
wine="${ZORVANI_WINE:-/usr/lib/wine/wine64}"
wineserver="${ZORVANI_WINESERVER:-/usr/lib/wine/wineserver64}"
"$here/../../scripts/wine-prefix.sh" "$prefix"
export WINEPREFIX="$(cd "$prefix" && pwd)" WINEDEBUG=-all

displayfile="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$displayfile" 2>/dev/null &
xvfb=$!
cleanup() {
  "$wineserver" -k >/dev/null 2>&1 </dev/null || true
  "$wineserver" -w >/dev/null 2>&1 </dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -f "$displayfile"
}
trap cleanup EXIT INT TERM
for _ in $(seq 100); do [ -s "$displayfile" ] && break; sleep 0.1; done
[ -s "$displayfile" ] || { echo "wine-display-run.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$displayfile")"
status=0
"$wine" "$@" || status=$?
exit "$status"
