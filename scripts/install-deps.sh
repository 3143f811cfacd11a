#!/bin/sh
# Installs the Debian packages the project builds, tests and runs with, for
# Linux and for the 64-bit Windows cross build (MinGW-w64, wine, NSIS); qemu boots the kernel
# whose ALSA sequencer the application's tests use (tests/vm).
# Only what is missing is installed; run as root (or with sudo available).
set -eu
packages="build-essential cmake pkg-config git
  juce-modules-source-data
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  libcairo2-dev libx11-dev libxcb1-dev libfontconfig-dev fonts-liberation
  xvfb xdotool x11-utils imagemagick binutils file
  clang-14 libclang-rt-14-dev
  g++-mingw-w64-x86-64-posix googletest wine64 wine nsis zip unzip
  libjack-jackd2-dev jackd2 libasound2-dev alsa-utils qemu-system-x86 debootstrap python3"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
# jackd2 asks whether to allow real-time priority; answer it beforehand.
echo "jackd2 jackd/tweak_rt_limits boolean false" | $SUDO debconf-set-selections
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing
