#!/bin/sh
# Installs what is missing, builds the device library on its own and runs its
# tests; builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test (the ALSA engine's in a small virtual machine); then builds the concurrency
# tests with ThreadSanitizer
# and runs them; then runs every fuzz target on its corpus for a fixed number
# of inputs; builds the Debian package and installs it on a clean root; then
# cross-builds the 64-bit Windows plug-in, its host, installer and tests and
# runs those under wine.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs="$(nproc)"
# A UTF-8 locale whatever the caller's: wine maps file names beyond ASCII through it.
export LC_ALL=C.UTF-8
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
launcher=""
if command -v ccache >/dev/null 2>&1; then
  launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
  # Paths relative to the checkout and the working folder left out of the hash: a clone in
  # another folder (CI's) finds what this one compiled.
  export CCACHE_BASEDIR="$(pwd)" CCACHE_NOHASHDIR=1
fi
# Each build tree is configured from its preset in CMakePresets.json.
configure() {
  # shellcheck disable=SC2086
  cmake --preset "$1" $launcher
}
# The device library and its tests on their own: nothing of a window system needed.
configure device
cmake --build --preset device -j "$jobs"
ctest --preset device -j "$jobs"
configure asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"
# The ALSA back end against the kernel's own sequencer, in a virtual machine of its own (label vm).
ctest --test-dir build/asan -L vm --output-on-failure
configure tsan
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan
# Each fuzz target for a fixed number of inputs (clang, build/fuzz); scripts/fuzz.sh SECONDS runs them longer.
./scripts/fuzz.sh --runs 2000
# The Debian package from a release build, installed with apt on a clean Debian 12 root
# (debootstrap; the root is kept in the build folder for later runs).
configure release
cmake --build --preset release -j "$jobs" --target package
deb="$(ls -t build/release/zorvani_*_amd64.deb | head -1)"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO ./tests/package/install-test.sh "$deb" build/release/package-test
# The Windows bundle's snapshots come from the release build's snapshot tool.
./scripts/build-windows.sh
# The tests that show windows (label display) need an X display: test-ui-windows.sh runs them in its own.
ctest --preset windows -j "$jobs"
./scripts/test-ui-windows.sh
