#!/bin/sh
# Installs what is missing, builds the plug-in and the application in release mode, installs the
# bundle into ~/.vst3 and the factory presets into ~/.vst3/presets, shows what a host sees of the
# installed bundle, and ends with where everything is and what to do next.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)"
cmake --build --preset release --target install-bundle
./build/release/zorvani-host info "$HOME/.vst3/Zorvani.vst3"
app="$(pwd)/build/release/zorvani"
cat <<NEXT

Zorvani is built and installed:
  the plug-in         $HOME/.vst3/Zorvani.vst3 (rescan plug-ins in your DAW)
  the factory presets $HOME/.vst3/presets/Zorvani/Zorvani
  the application     $app

What next:
  $app              the editor in a window; pick the device's port in MIDI Out
  $app ports        the MIDI ports the device can be reached through
  $app --help       every command, option and key
The README's first part is the user's guide.
NEXT
