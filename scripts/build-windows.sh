#!/bin/sh
# Cross-builds the 64-bit Windows plug-in and the command-line host with
# Debian's MinGW-w64 into build/windows/:
#   build/windows/Zorvani.vst3          the bundle (Contents/x86_64-win/Zorvani.vst3)
#   build/windows/zorvani-host.exe      the command-line host
# Extra arguments go to CMake's configure step (e.g. -DZORVANI_TESTS=OFF).
# `ctest --test-dir build/windows` then runs the Windows tests under wine.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
launcher=""
command -v ccache >/dev/null 2>&1 && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
# shellcheck disable=SC2086
cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake -DCMAKE_BUILD_TYPE=Release \
  $launcher "$@"
cmake --build build/windows -j "${ZORVANI_JOBS:-2}"
