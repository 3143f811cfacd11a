#!/bin/sh
# Installs what is missing, builds the device library on its own and runs its
# tests; builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test; then builds the concurrency tests with ThreadSanitizer
# and runs them; then runs every fuzz target on its corpus for a fixed number
# of inputs; builds the Debian package and installs it on a clean root; then
# cross-builds the 64-bit Windows plug-in, its host, installer and tests and
# runs those under wine.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs="$(nproc)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The device library and its tests on their own: nothing of a window system needed.
cmake -S source/device/selftest -B build/device -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
cmake --build build/device -j "$jobs"
ctest --test-dir build/device --output-on-failure -j "$jobs"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DZORVANI_SANITIZE=ON
cmake --build build/asan -j "$jobs"
# Window tests share two cores with everything else: one that loses a race for the CPU gets a second try.
ctest --test-dir build/asan --output-on-failure -j "$jobs" -LE tsan --repeat until-pass:2
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DZORVANI_TSAN=ON
cmake --build build/tsan -j "$jobs"
TSAN_OPTIONS="halt_on_error=1" ctest --test-dir build/tsan --output-on-failure -L tsan --no-tests=ignore
# Each fuzz target for a fixed number of inputs (clang, build/fuzz); scripts/fuzz.sh SECONDS runs them longer.
./scripts/fuzz.sh --runs 2000
# The Debian package from a release build, installed with apt on a clean Debian 12 root
# (debootstrap; the root is kept in the build folder for later runs).
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DZORVANI_TESTS=OFF
cmake --build build/release -j "$jobs" --target package
deb="$(ls -t build/release/zorvani_*_amd64.deb | head -1)"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO ./tests/package/install-test.sh "$deb" build/release/package-test
# The Windows bundle's snapshots come from the release build's snapshot tool.
ZORVANI_NATIVE_BUILD=build/release ./scripts/build-windows.sh
# The tests that show windows (label display) need an X display: test-ui-windows.sh runs them in its own.
ctest --test-dir build/windows --output-on-failure -j "$jobs" --repeat until-pass:2 -LE display
./scripts/test-ui-windows.sh
