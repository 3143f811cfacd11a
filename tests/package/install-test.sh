#!/bin/sh
# install-test.sh PACKAGE.deb WORK_DIR: installs the Debian package with apt on a clean
# Debian 12 root (debootstrap minbase), as a new user's machine would, and starts
# `zorvani --version` from it. The pristine root is kept as a tarball in WORK_DIR (inside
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
# Headless and without a JACK server it must say so in one line and exit 1.
if in_root zorvani --no-gui >"$work/nojack.log" 2>&1 || [ "$(wc -l <"$work/nojack.log")" -ne 1 ]; then
  echo "install-test: without a JACK server zorvani did not refuse in one line:" >&2
  cat "$work/nojack.log" >&2
  exit 1
fi
echo "install-test: $(basename "$deb") installs on a clean Debian 12 root; $version"
