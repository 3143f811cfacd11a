#!/bin/sh
# Installs what is missing, builds the plug-in in release mode, installs the
# bundle into ~/.vst3 and shows what a host sees of the installed bundle.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)"
cmake --build --preset release --target install-bundle
./build/release/zorvani-host info "$HOME/.vst3/Zorvani.vst3"
