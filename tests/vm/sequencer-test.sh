#!/bin/sh
# sequencer-test.sh APP PROBE: the application's ALSA back end against the kernel's sequencer,
# run inside the machine sequencer-vm.sh boots (snd-virmidi's four ports, read back from
# /dev/snd/midiC0D0..3). Prints PASS or FAIL for each check; exits 1 when any failed.
set -u
app=$1
probe=$2
here=$(dirname "$0")
capture="python3 $here/midicapture.py"
export XDG_CONFIG_HOME=/tmp/config ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p /tmp/config
failed=0
check() {
  name=$1
  shift
  if "$@"; then echo "PASS $name"; else echo "FAIL $name"; failed=1; fi
}
# Reads device into file in the background until 2 s after its last byte; returns once it listens.
start_reader() {
  rm -f "/tmp/$2.ready"
  $capture read "$1" "/tmp/$2.cap" "/tmp/$2.ready" "${3:-2}" 60 &
  reader=$!
  while [ ! -e "/tmp/$2.ready" ]; do sleep 0.05; done
}

# The port list names the virtual ports by client and port, without the sequencer's own.
"$app" ports >/tmp/ports.txt 2>&1
cat /tmp/ports.txt
check "ports lists the VirMIDI ports" grep -q "^  Virtual Raw MIDI 0-3:VirMIDI 0-3  ([0-9]*:0)$" /tmp/ports.txt
check "ports leaves out System and Midi Through" sh -c '! grep -q "System\|Midi Through" /tmp/ports.txt'

# send, at the cable's pace, arrives byte for byte as export writes it.
"$app" export --syx /tmp/full.syx
start_reader /dev/snd/midiC0D0 send
"$app" send --connect-out "VirMIDI 0-0" </dev/null >/tmp/send.out
wait "$reader"
check "send arrives as export writes it, at the cable's pace" $capture same /tmp/send.cap /tmp/full.syx 3125

# The slot's save command, 1,454 bytes of SysEx, arrives whole.
start_reader /dev/snd/midiC0D1 save
"$probe" save "VirMIDI 0-1"
wait "$reader"
check "the save command arrives whole" $capture holds /tmp/save.cap 1454

# Input from a virtual port: a note passes through to the output, and a SysEx message that the
# kernel hands over in pieces reaches the processor whole.
start_reader /dev/snd/midiC0D2 input 60
"$probe" input "VirMIDI 0-2" "VirMIDI 0-3" 6 >/tmp/input.out 2>&1 &
prober=$!
while ! grep -q ready /tmp/input.out 2>/dev/null; do sleep 0.05; done
sleep 1
long="f07d$(printf '%0.s2a' $(seq 1 598))f7"
$capture write /dev/snd/midiC0D3 903c64 "$long" 803c00
wait "$prober"
touch /tmp/input.ready.stop # the probe has ended: nothing more comes
wait "$reader"
cat /tmp/input.out
check "SysEx input reaches the processor whole" grep -q "^sysex 1 601$" /tmp/input.out
check "an input note passes through to the device" $capture contains /tmp/input.cap 903c64

# A remembered port that appears after the start is connected and gets a full send.
mkdir -p /tmp/config/zorvani
printf 'alsa-midi-out=aseqdump:aseqdump\n' >/tmp/config/zorvani/settings
"$app" --no-gui --save-after 0 >/tmp/later.out 2>&1 &
application=$!
# Its first full send, to no port, ends about 2.5 s after its client appears.
while ! aconnect -l | grep -q "'Zorvani'"; do sleep 0.1; done
sleep 4
aseqdump >/tmp/dump.txt 2>&1 &
dumper=$!
sleep 6
kill "$application" "$dumper"
wait "$application"
wait "$dumper"
sysex=$(grep -c "System exclusive" /tmp/dump.txt)
events=$(grep -v "Port subscribed\|Port unsubscribed" /tmp/dump.txt | grep -c "^ *[0-9]*:[0-9]")
expected=$(python3 -c "import sys; sys.path.insert(0, '$here'); import midicapture as m; \
print(len(m.messages(open('/tmp/full.syx', 'rb').read())))")
echo "a port that came later got $events events, $sysex of them SysEx; the full send has $expected"
check "a remembered port that appears later gets a full send" [ "$sysex.$events" = "2.$expected" ]

exit "$failed"
