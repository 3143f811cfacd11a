#!/bin/sh
# Cross-builds the view toolkit and its tests for 64-bit Windows (MinGW-w64) and
# runs them under wine in an Xvfb display of their own: Direct2D under wine needs
# an X display even off screen, and the window tests click and type with xdotool.
# In the same display it then runs the Windows build's tests that show the
# plug-in's editor (label display of build/windows, from scripts/build-windows.sh).
#   scripts/test-ui-windows.sh       (the toolkit in build/ui-windows, preset ui-windows)
set -eu
cd "$(dirname "$0")/.."
build=build/ui-windows
launcher=""
command -v ccache >/dev/null && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
# shellcheck disable=SC2086
cmake --preset ui-windows $launcher
cmake --build --preset ui-windows -j "$(nproc)"
./scripts/wine-prefix.sh "$build/wineprefix"

export WINEPREFIX="$(cd "$build/wineprefix" && pwd)" WINEDEBUG=-all
displayfile="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$displayfile" 2>/dev/null &
xvfb=$!
cleanup() {
  /usr/lib/wine/wineserver64 -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -f "$displayfile"
}
trap cleanup EXIT INT TERM
for _ in $(seq 50); do [ -s "$displayfile" ] && break; sleep 0.1; done
[ -s "$displayfile" ] || { echo "test-ui-windows.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$displayfile")"
# One persistent wine session for all test programs: without it every program
# waits about 3 s for wine's helper processes to go. The helper processes start
# here, with their output sent to /dev/null: started by a test program they would
# keep its output pipe open, and ctest would wait for them.
/usr/lib/wine/wineserver64 -p >/dev/null 2>&1
/usr/lib/wine/wine64 wineboot >/dev/null 2>&1 </dev/null
ctest --preset ui-windows
# The plug-in's editor through the built Windows bundle. Its wine session (another prefix, started
# and ended by the build's test fixture) starts here, in this display: wine's desktop process takes
# the display it was started in for every program of the session.
if [ -f build/windows/CTestTestfile.cmake ]; then
  ctest --preset windows-display
else
  echo "test-ui-windows.sh: no build/windows (scripts/build-windows.sh): the editor's tests did not run" >&2
fi
