#!/usr/bin/env python3
"""Pixel differences between pictures of the same name in two folders.
Usage: compare_png.py LINUX_DIR WINDOWS_DIR [LIMIT_PERCENT]
Prints a line per picture; with a limit, fails when a picture differs in more of its pixels
(a blinking caret or a selection caught at another moment differs in a few dozen)."""
import os
import sys

from PIL import Image, ImageChops

linux_dir, windows_dir = sys.argv[1], sys.argv[2]
limit = float(sys.argv[3]) if len(sys.argv) > 3 else None
worst = 0.0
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
    worst = max(worst, 100 * differing / len(pixels))
    print(f"{name:34} {a.size[0]}x{a.size[1]:<4} {differing:>10} ({100 * differing / len(pixels):4.1f}%) {mean:12.2f}")

if limit is not None and worst > limit:
    print(f"a picture differs in {worst:.2f} % of its pixels (limit {limit:g} %)")
    sys.exit(1)
