#!/bin/sh
# Installs what is missing, builds the device library on its own and runs its
# tests; builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test; then builds the concurrency tests with ThreadSanitizer
# and runs them; then cross-builds the view toolkit for Windows and runs its
# tests under wine.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs="$(nproc)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The device library and its tests on their own: nothing of a window system needed.
cmake -S source/device/standalone -B build/device -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
cmake --build build/device -j "$jobs"
ctest --test-dir build/device --output-on-failure -j "$jobs"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DZORVANI_SANITIZE=ON
cmake --build build/asan -j "$jobs"
ctest --test-dir build/asan --output-on-failure -j "$jobs" -LE tsan
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DZORVANI_TSAN=ON
cmake --build build/tsan -j "$jobs"
TSAN_OPTIONS="halt_on_error=1" ctest --test-dir build/tsan --output-on-failure -L tsan --no-tests=ignore
./scripts/test-ui-windows.sh
