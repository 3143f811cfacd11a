#!/bin/sh
# install-test.sh PACKAGE.deb WORK_DIR: installs the Debian package with apt on a clean
# Debian 12 root (debootstrap minbase), as a new user's machine would, and starts
# `zorvani --version` and `zorvani ports` from it. The pristine root is kept as a tarball in WORK_DIR (inside
# the build folder) so that later runs skip debootstrap. Needs root (chroot, mount).
set -eu
[ $# -eq 2 ] || { echo "usage: $0 PACKAGE.deb WORK_DIR" >&2; exit 2; }
deb=$(realpath "$1")
work=$(realpath -m "$2")
[ "$(id -u)" -eq 0 ] || { echo "install-test: needs root for chroot" >&2; exit 1; }
mkdir -p "$work"

pristine="$work/bookworm-minbase.tar"
if [ ! -s "$pristine" ]; then
  mirror=$(awk '/^URIs:/{print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
  [ -n "$mirror" ] || mirror=http://deb.debian.org/debian
  rm -rf "$work/seed"
  if ! debootstrap --variant=minbase bookworm "$work/seed" "$mirror" >"$work/debootstrap.log" 2>&1; then
    echo "install-test: debootstrap failed, see $work/debootstrap.log" >&2
    exit 1
  fi
  tar -C "$work/seed" -cf "$pristine.part" . && mv "$pristine.part" "$pristine" && rm -rf "$work/seed"
fi

root=$(mktemp -d "$work/root.XXXXXX")
cleanup() {
  umount "$root/dev" "$root/proc" 2>/dev/null || true
  # Never remove the root while anything is still mounted inside it (/dev is the machine's own).
  if grep -q " $root/" /proc/mounts; then
    echo "install-test: mounts remain under $root; left in place" >&2
  else
    rm -rf --one-file-system "$root"
  fi
}
trap cleanup EXIT
tar -C "$root" -xf "$pristine"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
cp "$deb" "$root/tmp/"
in_root() { chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }

if ! in_root sh -c "apt-get update -qq && apt-get install -y -qq --no-install-recommends /tmp/$(basename "$deb")" \
  >"$work/apt.log" 2>&1; then
  echo "install-test: apt-get cannot install the package:" >&2
  tail -20 "$work/apt.log" >&2
  exit 1
fi
for path in /usr/bin/zorvani /usr/lib/vst3/Zorvani.vst3/Contents/x86_64-linux/Zorvani.so \
  /usr/share/vst3/presets/Zorvani/Zorvani/Init.vstpreset \
  "/usr/share/vst3/presets/Zorvani/Zorvani/Unison Quartet.vstpreset" \
  /usr/share/applications/zorvani.desktop \
  /usr/share/icons/hicolor/scalable/apps/zorvani.svg; do
  [ -s "$root$path" ] || { echo "install-test: the package did not install $path" >&2; exit 1; }
done
version=$(in_root zorvani --version)
expected="zorvani $(dpkg-deb -f "$deb" Version)"
if [ "$version" != "$expected" ]; then
  echo "install-test: zorvani --version printed '$version', expected '$expected'" >&2
  exit 1
fi
# No JACK server runs here, and the package installed none: the application's default back end, the
# ALSA sequencer, needs none. Where the machine has a sequencer (/dev/snd/seq, bound in with /dev)
# `zorvani ports` lists its ports; where it has none, it says so in one line, of the sequencer.
if in_root zorvani ports >"$work/ports.log" 2>&1; then
  grep -q "^MIDI Out: ALSA sequencer ports" "$work/ports.log" || {
    echo "install-test: zorvani ports listed no sequencer ports:" >&2; cat "$work/ports.log" >&2; exit 1; }
elif [ -e /dev/snd/seq ] || [ "$(cat "$work/ports.log")" != \
  "zorvani: the ALSA sequencer is not available (no /dev/snd/seq; load it with: modprobe snd-seq)" ]; then
  echo "install-test: zorvani ports failed without a JACK server:" >&2
  cat "$work/ports.log" >&2
  exit 1
fi
# Asked for JACK, headless and without a server, it says so in one line and exits 1.
if in_root zorvani --backend jack --no-gui >"$work/nojack.log" 2>&1 ||
  [ "$(wc -l <"$work/nojack.log")" -ne 1 ] || ! grep -q "no JACK server" "$work/nojack.log"; then
  echo "install-test: without a JACK server zorvani --backend jack did not refuse in one line:" >&2
  cat "$work/nojack.log" >&2
  exit 1
fi
echo "install-test: $(basename "$deb") installs on a clean Debian 12 root; $version"
