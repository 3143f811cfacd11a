#!/bin/sh
# Installs what is missing, builds the plug-in in release mode, installs the
# bundle into ~/.vst3 and shows what a host sees of the installed bundle.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DZORVANI_TESTS=OFF
cmake --build build/release -j "$(nproc)"
cmake --build build/release --target install-bundle
./build/release/zorvani-host info "$HOME/.vst3/Zorvani.vst3"
