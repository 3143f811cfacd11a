#!/bin/sh
# Cross-builds the 64-bit Windows plug-in and the command-line host with
# Debian's MinGW-w64 into build/windows/:
#   build/windows/Zorvani.vst3          the bundle (Contents/x86_64-win/Zorvani.vst3,
#                                       Contents/Resources/Snapshots, moduleinfo.json)
#   build/windows/zorvani-host.exe      the command-line host
#   build/windows/Zorvani-<version>-win64-setup.exe and Zorvani-<version>-win64.zip
#                                       made by CPack (the windows build preset's package target)
# The editor's snapshots in the bundle are drawn by the snapshot tool of a native build and the
# factory presets written by its preset tool, the same programs and the same files as on Linux:
# by default those of the release preset's build (build/release); ZORVANI_NATIVE_BUILD=<folder>
# names another configured native build to take them from.
# Extra arguments go to CMake's configure step (e.g. -DZORVANI_TESTS=OFF).
# `ctest --test-dir build/windows` then runs the Windows tests under wine.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs="${ZORVANI_JOBS:-2}"
launcher=""
command -v ccache >/dev/null 2>&1 && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"

native="${ZORVANI_NATIVE_BUILD:-build/release}"
if [ ! -f "$native/CMakeCache.txt" ]; then
  # shellcheck disable=SC2086
  cmake --preset release -B "$native" $launcher
else
  # Configured again as it is, so that a tool added since it was made has its target.
  cmake -S . -B "$native" >/dev/null
fi
# Brought up to date even in a build made by someone else: the snapshots follow the source.
cmake --build "$native" -j "$jobs" --target zorvani-snapshot zorvani-presets
snapshot_tool="$(cd "$native" && pwd)/tools/zorvani-snapshot"
preset_tool="$(cd "$native" && pwd)/tools/zorvani-presets"

# shellcheck disable=SC2086
cmake --preset windows -DZORVANI_SNAPSHOT_TOOL="$snapshot_tool" -DZORVANI_PRESET_TOOL="$preset_tool" $launcher "$@"
cmake --build --preset windows -j "$jobs"
