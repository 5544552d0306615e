#!/usr/bin/env python3
"""Largest absolute difference between two 32-bit float WAV files of the same shape.
Usage: compare_wav.py A.wav B.wav LIMIT   (exit 1 when the difference exceeds LIMIT)"""
import struct
import sys


def read_float_wav(path):
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise SystemExit(f"{path}: not a WAV file")
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif cid == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    if fmt is None or samples is None:
        raise SystemExit(f"{path}: no format or data chunk")
    tag, channels, rate, _, _, bits = fmt
    if bits != 32 or tag not in (3, 0xFFFE):
        raise SystemExit(f"{path}: not 32-bit float ({tag}, {bits} bits)")
    count = len(samples) // 4
    return channels, rate, struct.unpack(f"<{count}f", samples[:count * 4])


a_channels, a_rate, a = read_float_wav(sys.argv[1])
b_channels, b_rate, b = read_float_wav(sys.argv[2])
limit = float(sys.argv[3])
if (a_channels, a_rate, len(a)) != (b_channels, b_rate, len(b)):
    print(f"shapes differ: {a_channels} ch {a_rate} Hz {len(a)} samples vs {b_channels} ch {b_rate} Hz {len(b)} samples")
    sys.exit(1)
worst = max((abs(x - y) for x, y in zip(a, b)), default=0.0)
print(f"{len(a)} samples, {a_channels} channels: largest difference {worst:.3g} (limit {limit:g})")
sys.exit(0 if worst <= limit else 1)
