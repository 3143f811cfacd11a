#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into fuzz/corpus/<target>/seed-*.

Seeds are real state streams (defaults, every stream version, the extremes,
odd counts, damaged fields) and typed texts for the parameters. Run it again
after the stream layout changes; the files it writes are kept in the
repository beside the regression inputs that the fuzzers found."""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def i32(v):
    return struct.pack('<i', v)


def u32(v):
    return struct.pack('<I', v)


def f64(v):
    return struct.pack('<d', v)


def b16(v):
    return struct.pack('<h', 1 if v else 0)


def chip(switches=(False,) * 10, env=0.0, noise=0.0, volume=1.0):
    return b''.join(b16(s) for s in switches) + f64(env) + f64(noise) + f64(volume)


def voice(transpose=0.5, detune=63 / 127, reserved=0.0, channel=1):
    return f64(transpose) + f64(detune) + f64(reserved) + i32(channel)


def gate(g, mode=0, ay=None, div=1, channel=10, note=36, length=0, minvel=1):
    return b''.join(i32(x) for x in (mode, g + 1 if ay is None else ay, div, channel, note, length, minvel))


def stream(version=4, chips=None, voices=None, unison=(False,) * 16, zoom=1.0, page=0, gates=None,
           chip_count=None, voice_count=None, gate_count=None):
    chips = [chip()] * 4 if chips is None else chips
    voices = [voice()] * 12 if voices is None else voices
    gates = [gate(g) for g in range(12)] if gates is None else gates
    out = i32(version) + i32(len(chips) if chip_count is None else chip_count)
    out += i32(len(voices) if voice_count is None else voice_count)
    out += b''.join(chips) + b''.join(voices) + b''.join(b16(u) for u in unison)
    if version >= 3:
        out += f64(zoom)
    if version >= 4:
        out += i32(page) + i32(len(gates) if gate_count is None else gate_count) + b''.join(gates)
    return out


def states():
    on = (True,) * 10
    yield 'defaults', stream()
    yield 'version-3', stream(version=3, zoom=2.0)
    yield 'version-2', stream(version=2)
    yield 'version-1', stream(version=1)
    yield 'version-negative', stream(version=-1)
    yield 'version-5', stream(version=5)
    yield 'maximum', stream(chips=[chip(on, 1.0, 1.0, 1.0)] * 4, voices=[voice(1.0, 1.0, 1.0, 12)] * 12,
                            unison=(True,) * 16, zoom=4.0, page=1,
                            gates=[gate(g, 2, 12, 32, 16, 127, 250, 127) for g in range(12)])
    yield 'minimum', stream(chips=[chip((False,) * 10, 0.0, 0.0, 0.0)] * 4, voices=[voice(0.0, 0.0, 0.0, 1)] * 12,
                            zoom=1e-300, gates=[gate(g, 0, 1, 1, 1, 0, 0, 1) for g in range(12)])
    yield 'beyond-ranges', stream(chips=[chip(on, 2.0, -1.0, math.inf)] * 4,
                                  voices=[voice(math.nan, -math.inf, 1e308, 13)] * 12, zoom=math.nan, page=7,
                                  gates=[gate(g, 3, 13, 33, 17, 128, 251, 128) for g in range(12)])
    yield 'below-ranges', stream(voices=[voice(channel=0)] * 12, zoom=-1.0, page=-2,
                                 gates=[gate(g, -1, 0, 0, 0, -5, -1, 0) for g in range(12)])
    yield 'five-chips', stream(chips=[chip()] * 5)
    yield 'two-chips', stream(chips=[chip(on)] * 2)
    yield 'no-records', stream(chips=[], voices=[], gates=[])
    yield 'thirteen-voices-gates', stream(voices=[voice(channel=5)] * 13, gates=[gate(g % 12) for g in range(13)])
    yield 'counts-negative', stream(chips=[], voices=[], gates=[], chip_count=-4, voice_count=-12, gate_count=-1)
    yield 'claims-2-31-chips', stream(chip_count=0x7FFFFFFF)
    yield 'claims-2-31-voices', stream(voice_count=0x7FFFFFFF)
    yield 'claims-2-31-gates', stream(gate_count=0x7FFFFFFF)
    yield 'counts-int-min', stream(chips=[], voices=[], gates=[], chip_count=-2 ** 31, voice_count=-2 ** 31,
                                   gate_count=-2 ** 31)
    whole = stream()
    yield 'ends-in-third-voice', whole[:188 + 28 * 2 + 10]
    yield 'ends-in-gates', whole[:600]
    yield 'ends-before-zoom', whole[:556]
    yield 'one-byte-short', whole[:-1]
    yield 'trailing-bytes', whole + b'\x01\x02\x03\x04'
    yield 'empty', b''


def parameter_ids():
    ids = list(range(10, 26)) + [30, 31, 32, 33]
    ids += [100 * (c + 1) + f for c in range(4) for f in range(1, 14)]
    ids += [1000 + 50 * v + f for v in range(12) for f in (1, 2, 4)]
    ids += [2000 + 50 * g + f for g in range(12) for f in range(1, 8)]
    return sorted(ids)


def text_seed(index, text, unterminated=False):
    # The target takes its choices from the end of the input (one byte each) and the
    # text's UTF-16 units from the end too, the first unit last.
    units = text.encode('utf-16-le', 'surrogatepass')
    pairs = [units[i:i + 2] for i in range(0, len(units), 2)]
    body = b''.join(struct.pack('>H', struct.unpack('<H', p)[0]) for p in reversed(pairs))
    return body + bytes([1 if unterminated else 0, index])


def texts():
    ids = parameter_ids()
    samples = {10: ['Unison', 'Poly', 'unison', ''], 30: ['Send', 'Idle'], 31: ['8', '0', '9', '4.5'],
               113: ['50', '100', '-1', '1e309', 'nan', '50 %', '0x32'],
               111: ['13005', '0', '99999', 'nan', '-NAN', 'inf', '-Infinity', '0x1p3', ' -0X1P-2', '1e999',
                     ' 6502.5 ', '.5', '5e2'],
               1001: ['-12', '12', '+3', '-13'], 1002: ['-63', '64', '0'], 1004: ['12', '1', '13'],
               2001: ['Voice', 'Clock', 'Note', 'note'], 2006: ['250', '251', '-1', '125ms', 'infinity', 'nan(1)'],
               2557: ['127', '1', '0'], 412: ['31', '1.5']}
    for pid, values in samples.items():
        for n, value in enumerate(values):
            yield 'id%d-%d' % (pid, n), text_seed(ids.index(pid), value)
    yield 'lone-surrogates', text_seed(ids.index(113), '\ud800' + '5' + '\udc00\udbff')
    yield 'surrogate-pair', text_seed(ids.index(10), 'Uni\U0001F600son')
    yield 'long-number', text_seed(ids.index(113), '5' * 400)
    yield 'unterminated', text_seed(ids.index(2006), '1' * 128, True)
    yield 'not-a-parameter', text_seed(len(ids) + 6, '50')


def own_states():
    yield 'defaults', i32(1) + f64(1.0) + i32(0)
    yield 'largest', i32(1) + f64(4.0) + i32(1)
    yield 'smallest', i32(1) + f64(5e-324) + i32(0)
    yield 'zoom-nan', i32(1) + f64(math.nan) + i32(0)
    yield 'zoom-zero', i32(1) + f64(0.0) + i32(1)
    yield 'zoom-beyond', i32(1) + f64(4.0000001) + i32(1)
    yield 'page-2', i32(1) + f64(2.0) + i32(2)
    yield 'page-negative', i32(1) + f64(2.0) + i32(-1)
    yield 'version-2', i32(2) + f64(2.0) + i32(1)
    yield 'version-0', i32(0) + f64(2.0) + i32(1)
    yield 'short', i32(1) + f64(2.0)
    yield 'trailing', i32(1) + f64(2.0) + i32(1) + b'\x00' * 8
    yield 'processor-stream', stream()[:16]


PROCESSOR_CLASS = b'5A52564E5301000150524F4345535341'


def preset(chunks, class_id=PROCESSOR_CLASS, version=1, list_id=b'List', entries=None):
    """A .vstpreset: header, the chunks, the chunk list (entries may be given to lie)."""
    body = b''
    listed = []
    offset = 48
    for chunk_id, data in chunks:
        listed.append((chunk_id, offset, len(data)))
        body += data
        offset += len(data)
    listed = listed if entries is None else entries
    out = b'VST3' + i32(version) + class_id + struct.pack('<q', 48 + len(body)) + body
    out += list_id + i32(len(listed))
    for chunk_id, at, size in listed:
        out += chunk_id + struct.pack('<q', at) + struct.pack('<q', size)
    return out


def presets():
    own = i32(1) + f64(2.0) + i32(1)
    state = stream()
    yield 'defaults', preset([(b'Comp', state), (b'Cont', own)])
    yield 'no-controller-state', preset([(b'Comp', state)])
    yield 'version-2-state', preset([(b'Comp', stream(version=2)), (b'Cont', own)])
    yield 'other-plugin', preset([(b'Comp', state)], class_id=b'0' * 32)
    yield 'no-component', preset([(b'Cont', own)])
    yield 'damaged-state', preset([(b'Comp', state[:100])])
    yield 'damaged-own-state', preset([(b'Comp', state), (b'Cont', own[:10])])
    yield 'chunk-beyond-file', preset([(b'Comp', state)], entries=[(b'Comp', 48, 1 << 40)])
    yield 'chunk-negative', preset([(b'Comp', state)], entries=[(b'Comp', -8, 908)])
    yield 'chunk-huge-offset', preset([(b'Comp', state)], entries=[(b'Comp', 2 ** 62, 908)])
    yield 'list-claims-many', preset([(b'Comp', state)])[:-28] + i32(0x7FFFFFFF) + b'Comp' + struct.pack('<qq', 48, 908)
    yield 'extra-chunks', preset([(b'Comp', state), (b'Info', b'<xml/>'), (b'Prog', b'\x00' * 8)])
    yield 'list-missing', preset([(b'Comp', state)], list_id=b'Lost')
    yield 'header-only', preset([(b'Comp', state)])[:48]
    meta = (b'<?xml version="1.0" encoding="utf-8"?>\n<MetaInfo>\n'
            b'\t<Attr id="Name" value="A &amp; B" type="string" flags="writeProtected"/>\n</MetaInfo>\n')
    yield 'meta-info', preset([(b'Comp', state), (b'Info', meta)])
    yield 'meta-info-beyond-file', preset([(b'Comp', state), (b'Info', meta)],
                                          entries=[(b'Comp', 48, 908), (b'Info', 1 << 40, len(meta))])
    yield 'empty', b''


def write(target, name, data):
    folder = os.path.join(HERE, 'corpus', target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, 'seed-' + name), 'wb') as f:
        f.write(data)


def main():
    for name, data in states():
        write('processor_state', name, data)
        write('controller_state', name, data)
    for name, data in own_states():
        write('controller_own_state', name, data)
    for name, data in presets():
        write('preset', name, data)
    for name, data in texts():
        write('param_text', name, data)


if __name__ == '__main__':
    main()
