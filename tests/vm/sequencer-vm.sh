#!/bin/sh
# sequencer-vm.sh prepare CACHE
# sequencer-vm.sh run CACHE [--virmidi-later] COMMAND
#
# The kernel's own ALSA sequencer for the tests, on a machine that has no sound hardware and no
# /dev/snd: Debian's kernel (linux-image-amd64) boots under qemu-system-x86_64 with TCG, loads
# snd-seq, snd-seq-dummy (Midi Through) and snd-virmidi (ports "VirMIDI 0-N" whose bytes come
# back from /dev/snd/midiC0DN), mounts this machine's root read-only over 9p, chroots into it and
# runs COMMAND there as root, with /dev, /proc, /sys and a /tmp of its own. COMMAND's output
# comes back on the serial console; run exits with COMMAND's exit code (2 when the machine could
# not boot or COMMAND's end never came).
#
# prepare fetches the two packages with apt-get download (no installation on this machine),
# takes the kernel and the modules it needs (in the order modinfo's dependencies give) and
# writes CACHE/vmlinuz and CACHE/initramfs.gz, once: a later prepare finds them and does nothing.
# --virmidi-later loads snd-virmidi only when COMMAND writes /tmp/load-virmidi, so that a test
# sees ports appear after the application started.
set -eu

kernel_modules="snd-seq-dummy snd-virmidi 9p 9pnet_virtio virtio_pci"
script=$(realpath "$0")

prepare() {
  cache=$1
  # Made again when this script changed (its initramfs' init is written here).
  stamp=$(sha1sum "$script" | cut -d' ' -f1)
  [ -s "$cache/vmlinuz" ] && [ -s "$cache/initramfs.gz" ] && [ "$(cat "$cache/stamp" 2>/dev/null)" = "$stamp" ] &&
    return 0
  mkdir -p "$cache"
  work=$(mktemp -d "$cache/prepare.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  kernel_package=$(apt-cache depends linux-image-amd64 | awk '/Depends: linux-image-/{print $2; exit}')
  [ -n "$kernel_package" ] || { echo "sequencer-vm: no kernel package for linux-image-amd64" >&2; exit 1; }
  # apt's own user cannot write here; as root it downloads anyway and says so, which is no news.
  (cd "$work" && apt-get download -qq "$kernel_package" busybox-static 2>&1 >/dev/null |
    grep -v "^W: Download is performed unsandboxed" >&2 || true)
  [ "$(ls "$work"/*.deb | wc -l)" -eq 2 ] || { echo "sequencer-vm: apt-get download failed" >&2; exit 1; }
  for deb in "$work"/*.deb; do dpkg-deb -x "$deb" "$work/tree"; done
  version=$(ls "$work/tree/lib/modules")
  modules="$work/tree/lib/modules/$version"
  root="$work/initramfs"
  mkdir -p "$root/bin" "$root/modules" "$root/proc" "$root/sys" "$root/dev" "$root/host"
  cp "$work/tree/bin/busybox" "$root/bin/busybox"
  # Each module after the ones it depends on.
  : >"$work/order"
  add_module() {
    local name file dependency
    name=$(echo "$1" | tr _ -)
    grep -qx "$name" "$work/order" && return 0
    file=$(find "$modules/kernel" -name "$name.ko*" -o -name "$(echo "$name" | tr - _).ko*" | head -1)
    if [ -z "$file" ]; then
      # Built into the kernel: nothing to load.
      grep -q "/$(echo "$name" | tr - _).ko\|/$name.ko" "$modules/modules.builtin" && return 0
      echo "sequencer-vm: no module $name in $kernel_package" >&2
      exit 1
    fi
    for dependency in $(modinfo -F depends "$file" | tr , ' '); do add_module "$dependency"; done
    grep -qx "$name" "$work/order" && return 0
    echo "$name" >>"$work/order"
    case "$file" in
      *.xz) xz -dc "$file" >"$root/modules/$name.ko" ;;
      *.zst) zstd -qdc "$file" >"$root/modules/$name.ko" ;;
      *) cp "$file" "$root/modules/$name.ko" ;;
    esac
  }
  for module in $kernel_modules; do add_module "$module"; done
  cp "$work/order" "$root/modules/order"
  cat >"$root/init" <<'INIT'
#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
later=""
command=""
for argument in $(cat /proc/cmdline); do
  case "$argument" in
    zorvani.virmidi=later) later=snd-virmidi ;;
    zorvani.command=*) command=${argument#zorvani.command=} ;;
  esac
done
for module in $(cat /modules/order); do
  [ "$module" = "$later" ] && continue
  insmod "/modules/$module.ko" 2>/dev/null || echo "sequencer-vm: insmod $module failed"
done
if mount -t 9p -o trans=virtio,version=9p2000.L,ro,cache=loose,msize=262144 host /host; then
  mount -t devtmpfs dev /host/dev
  mount -t proc proc /host/proc
  mount -t sysfs sys /host/sys
  mount -t tmpfs tmp /host/tmp
  [ -d /host/dev/shm ] || mkdir /host/dev/shm
  mount -t tmpfs shm /host/dev/shm
  if [ -n "$later" ]; then
    # Loads the module once the test asks for it, as a user plugs an interface in.
    ( while [ ! -e /host/tmp/load-virmidi ]; do sleep 0.1; done; insmod /modules/snd-virmidi.ko ) &
  fi
  echo "ZORVANI-VM-START"
  chroot /host /usr/bin/env -i HOME=/tmp PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 /bin/sh "$command" 2>&1
  code=$?
else
  code=2
fi
echo "ZORVANI-VM-EXIT $code"
poweroff -f
INIT
  chmod +x "$root/init"
  (cd "$root" && find . | "$work/tree/bin/busybox" cpio -o -H newc 2>/dev/null | gzip -1 >"$work/initramfs.gz")
  [ "$(stat -c %s "$work/initramfs.gz")" -gt 100000 ] || { echo "sequencer-vm: cannot write the initramfs" >&2; exit 1; }
  cp "$work/tree/boot/vmlinuz-$version" "$cache/vmlinuz.part"
  mv "$work/initramfs.gz" "$cache/initramfs.gz"
  mv "$cache/vmlinuz.part" "$cache/vmlinuz"
  echo "$stamp" >"$cache/stamp"
  rm -rf "$work"
  trap - EXIT
}

run() {
  cache=$1
  shift
  later=""
  if [ "${1:-}" = "--virmidi-later" ]; then
    later=" zorvani.virmidi=later"
    shift
  fi
  [ $# -eq 1 ] || usage
  # The command reaches the machine as a file of this machine's root, which it mounts.
  command_file=$(mktemp "$cache/command.XXXXXX")
  trap 'rm -f "$command_file"' EXIT
  printf '%s\n' "$1" >"$command_file"
  output=$(mktemp "$cache/console.XXXXXX")
  trap 'rm -f "$command_file" "$output"' EXIT
  # Only what the command writes is shown (the firmware's screen control comes before it).
  # One processor: the host has two cores, and the engine thread's pace wants one of its own.
  timeout 600 qemu-system-x86_64 -accel tcg -m 1024 -smp 1 -nographic -no-reboot -nodefaults \
    -serial stdio -kernel "$cache/vmlinuz" -initrd "$cache/initramfs.gz" \
    -append "console=ttyS0 quiet loglevel=3 panic=-1 zorvani.command=$command_file$later" \
    -virtfs local,path=/,mount_tag=host,security_model=none,readonly=on,multidevs=remap \
    </dev/null | tr -d '\r' | tee "$output" | sed -n '/ZORVANI-VM-START$/,/^ZORVANI-VM-EXIT /p' |
    grep -v "ZORVANI-VM-START$\|^ZORVANI-VM-EXIT " || true
  code=$(sed -n 's/^ZORVANI-VM-EXIT \([0-9]*\)$/\1/p' "$output" | tail -1)
  if [ -z "$code" ]; then
    echo "sequencer-vm: the machine ended without the command's exit code; its console:" >&2
    tail -20 "$output" >&2
    return 2
  fi
  return "$code"
}

usage() {
  echo "usage: $0 prepare CACHE | run CACHE [--virmidi-later] COMMAND" >&2
  exit 2
}

[ $# -ge 2 ] || usage
action=$1
shift
# Absolute: the machine finds the command by its path, and prepare works in other folders.
cache=$(realpath -m "$1")
shift
case "$action" in
  prepare) [ $# -eq 0 ] || usage; prepare "$cache" ;;
  run) prepare "$cache"; run "$cache" "$@" ;;
  *) usage ;;
esac
