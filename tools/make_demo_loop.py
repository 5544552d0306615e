#!/usr/bin/env python3
"""Synthesises the bundled demo file: two bars of a drum-and-bass loop at 120 BPM.

Standard library only. Writes resources/demo/drum-loop.wav (44.1 kHz, 16-bit, stereo).
"""
import math
import os
import random
import struct
import wave

RATE = 44100
BPM = 120.0
BEAT = 60.0 / BPM
BARS = 2
LENGTH = int(RATE * BEAT * 4 * BARS)

random.seed(7)
left = [0.0] * LENGTH
right = [0.0] * LENGTH


def add(start, samples, pan=0.0):
    gl = math.cos((pan + 1) * math.pi / 4)
    gr = math.sin((pan + 1) * math.pi / 4)
    for i, s in enumerate(samples):
        j = start + i
        if j >= LENGTH:
            break
        left[j] += s * gl
        right[j] += s * gr


def kick():
    out, phase = [], 0.0
    for i in range(int(0.35 * RATE)):
        t = i / RATE
        freq = 45 + 110 * math.exp(-t * 30)
        phase += 2 * math.pi * freq / RATE
        out.append(0.9 * math.sin(phase) * math.exp(-t * 9))
    return out


def snare():
    out, phase = [], 0.0
    for i in range(int(0.25 * RATE)):
        t = i / RATE
        phase += 2 * math.pi * 190 / RATE
        body = 0.35 * math.sin(phase) * math.exp(-t * 25)
        noise = 0.45 * (random.random() * 2 - 1) * math.exp(-t * 18)
        out.append(body + noise)
    return out


def hat(length=0.05):
    out, prev = [], 0.0
    for i in range(int(length * RATE)):
        t = i / RATE
        n = random.random() * 2 - 1
        hp = n - prev  # crude high-pass
        prev = n
        out.append(0.18 * hp * math.exp(-t * 60))
    return out


def bass(freq, length):
    out, phase = [], 0.0
    for i in range(int(length * RATE)):
        t = i / RATE
        phase += 2 * math.pi * freq / RATE
        saw = 2 * ((phase / (2 * math.pi)) % 1.0) - 1
        env = min(1.0, t * 200) * math.exp(-t * 2.5)
        out.append(0.22 * (0.6 * math.sin(phase) + 0.4 * saw) * env)
    return out


step = BEAT / 4
notes = [55.0, 55.0, 65.41, 49.0]
for bar in range(BARS):
    base = bar * 4 * BEAT
    for s in range(16):
        t0 = int((base + s * step) * RATE)
        if s in (0, 6, 10):
            add(t0, kick())
        if s in (4, 12):
            add(t0, snare(), pan=0.1)
        add(t0, hat(0.12 if s % 4 == 2 else 0.05), pan=-0.4 if s % 2 else 0.4)
    for beat in range(4):
        add(int((base + beat * BEAT) * RATE), bass(notes[beat], BEAT * 0.9), pan=0.0)

peak = max(max(abs(x) for x in left), max(abs(x) for x in right))
scale = 0.7 / peak

out_path = os.path.join(os.path.dirname(__file__), "..", "resources", "demo", "drum-loop.wav")
with wave.open(out_path, "wb") as w:
    w.setnchannels(2)
    w.setsampwidth(2)
    w.setframerate(RATE)
    frames = bytearray()
    for l, r in zip(left, right):
        frames += struct.pack("<hh", int(l * scale * 32767), int(r * scale * 32767))
    w.writeframes(bytes(frames))
print("wrote", os.path.normpath(out_path), LENGTH, "frames")
