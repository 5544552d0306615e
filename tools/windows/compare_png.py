#!/usr/bin/env python3
"""Pixel differences between pictures of the same name in two folders.
Usage: compare_png.py LINUX_DIR WINDOWS_DIR   (prints a line per picture; never fails)"""
import os
import sys

from PIL import Image, ImageChops

linux_dir, windows_dir = sys.argv[1], sys.argv[2]
print(f"{'picture':34} {'size':>9} {'pixels differing':>17} {'mean |diff|':>12}")
for name in sorted(os.listdir(windows_dir)):
    if not name.endswith(".png") or not os.path.exists(os.path.join(linux_dir, name)):
        continue
    a = Image.open(os.path.join(linux_dir, name)).convert("RGB")
    b = Image.open(os.path.join(windows_dir, name)).convert("RGB")
    if a.size != b.size:
        print(f"{name:34} sizes differ: {a.size} vs {b.size}")
        continue
    diff = ImageChops.difference(a, b)
    pixels = list(diff.getdata())
    differing = sum(1 for p in pixels if max(p) > 8)
    mean = sum(sum(p) for p in pixels) / (3 * len(pixels))
    print(f"{name:34} {a.size[0]}x{a.size[1]:<4} {differing:>10} ({100 * differing / len(pixels):4.1f}%) {mean:12.2f}")
