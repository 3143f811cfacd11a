#!/usr/bin/env python3
"""What reaches a raw MIDI device, with the time each piece arrived, and checks of it.

  midicapture.py read DEVICE CAPTURE READY IDLE MAX   reads DEVICE (/dev/snd/midiC0D0) into CAPTURE,
      one line "seconds hex" a read; touches READY once the device is open; ends IDLE seconds
      after the last byte (or MAX seconds after the start, or when the file STOP exists beside READY)
  midicapture.py same CAPTURE EXPECTED.syx RATE      the messages equal EXPECTED's, and no second
      carried more than RATE bytes plus one message (RATE 0: no pace check)
  midicapture.py holds CAPTURE SIZE                  a SysEx message of SIZE bytes arrived whole
  midicapture.py contains CAPTURE HEX                the message HEX arrived
  midicapture.py write DEVICE HEX...                 writes each message to DEVICE, 50 ms apart, and
      keeps it open a second longer
"""
import os
import select
import sys
import time


def read(device, capture, ready, idle, longest):
    fd = os.open(device, os.O_RDONLY | os.O_NONBLOCK)
    open(ready, "w").close()
    start = time.monotonic()
    last = None
    stop = ready + ".stop"
    with open(capture, "w") as out:
        while True:
            now = time.monotonic()
            if now - start > longest or os.path.exists(stop) or (last is not None and now - last > idle):
                break
            readable, _, _ = select.select([fd], [], [], 0.05)
            if not readable:
                continue
            data = os.read(fd, 65536)
            if data:
                last = time.monotonic()
                out.write("%.6f %s\n" % (last - start, data.hex()))
                out.flush()
    os.close(fd)


def load(capture):
    pieces = []
    with open(capture) as lines:
        for line in lines:
            seconds, data = line.split()
            pieces.append((float(seconds), bytes.fromhex(data)))
    return pieces


def messages(data):
    """Whole messages; a status byte left out (running status) is the one before."""
    result, i, status = [], 0, None
    while i < len(data):
        byte = data[i]
        if byte == 0xF0:
            end = data.find(b"\xf7", i)
            if end < 0:
                result.append(bytes(data[i:]))
                break
            result.append(bytes(data[i:end + 1]))
            i, status = end + 1, None
            continue
        if byte >= 0xF8:
            result.append(bytes([byte]))
            i += 1
            continue
        if byte >= 0x80:
            status = byte
            i += 1
        if status is None:
            i += 1
            continue
        size = 1 if status & 0xF0 in (0xC0, 0xD0) else 2
        result.append(bytes([status]) + bytes(data[i:i + size]))
        i += size
    return result


def same(capture, expected_path, rate):
    pieces = load(capture)
    got = messages(b"".join(data for _, data in pieces))
    with open(expected_path, "rb") as expected_file:
        expected = messages(expected_file.read())
    ok = True
    if got != expected:
        first = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b), min(len(got), len(expected)))
        print("messages differ: %d arrived, %d expected, first difference at %d" % (len(got), len(expected), first))
        ok = False
    if rate and pieces:
        largest = max(len(message) for message in expected)
        # The reader's own wake-ups bunch what arrived while it slept: a tenth of a second's worth.
        limit = rate + largest + rate // 10
        busiest = max(sum(len(d) for t, d in pieces if start <= t < start + 1.0) for start, _ in pieces)
        total = sum(len(d) for _, d in pieces)
        duration = pieces[-1][0] - pieces[0][0]
        shortest = (total - largest) / rate * 0.95
        print("%d bytes in %.2f s; at most %d bytes in a second (limit %d)" % (total, duration, busiest, limit))
        if busiest > limit or duration < shortest:
            print("faster than the cable: %.2f s is less than %.2f s" % (duration, shortest))
            ok = False
    return ok


def holds(capture, size):
    got = messages(b"".join(data for _, data in load(capture)))
    sizes = [len(m) for m in got if m[0] == 0xF0]
    whole = any(len(m) == size and m[-1] == 0xF7 for m in got)
    print("SysEx sizes that arrived: %s" % sizes)
    return whole


def write(device, hexes):
    fd = os.open(device, os.O_WRONLY)
    for text in hexes:
        os.write(fd, bytes.fromhex(text))
        time.sleep(0.05)
    # Closing drops what the kernel has not yet handed to the sequencer: on a slow machine that
    # takes a moment.
    time.sleep(1.0)
    os.close(fd)
    return True


def main():
    action = sys.argv[1]
    if action == "read":
        read(sys.argv[2], sys.argv[3], sys.argv[4], float(sys.argv[5]), float(sys.argv[6]))
        return 0
    if action == "same":
        return 0 if same(sys.argv[2], sys.argv[3], int(sys.argv[4])) else 1
    if action == "holds":
        return 0 if holds(sys.argv[2], int(sys.argv[3])) else 1
    if action == "contains":
        return 0 if bytes.fromhex(sys.argv[3]) in messages(b"".join(d for _, d in load(sys.argv[2]))) else 1
    if action == "write":
        return 0 if write(sys.argv[2], sys.argv[3:]) else 1
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
