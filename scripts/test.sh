#!/bin/sh
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test; then builds the concurrency
# tests with ThreadSanitizer and runs them.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs="$(nproc)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DZORVANI_SANITIZE=ON
cmake --build build/asan -j "$jobs"
ctest --test-dir build/asan --output-on-failure -j "$jobs" -LE tsan
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DZORVANI_TSAN=ON
cmake --build build/tsan -j "$jobs"
TSAN_OPTIONS="halt_on_error=1" ctest --test-dir build/tsan --output-on-failure -L tsan --no-tests=ignore
# The Debian package from a release build, installed with apt on a clean Debian 12 root
# (debootstrap; the root is kept in the build folder for later runs).
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DZORVANI_TESTS=OFF
cmake --build build/release -j "$jobs" --target package
deb="$(ls -t build/release/zorvani_*_amd64.deb | head -1)"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO ./tests/package/install-test.sh "$deb" build/release/package-test
