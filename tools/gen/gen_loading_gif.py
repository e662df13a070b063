#!/usr/bin/env python3
"""Writes the animated loading image ("登录中"): a ring of dots whose bright
dot turns round, as a looping GIF89a.

The artwork is the project's own: twelve dots on a circle, the leading dot
blue and the ones behind it fading to grey, one frame per step (12 frames,
80 ms each, looping for ever, transparent background). Pure Python, the same
bytes on every run. Used by gen_chat_images.py for names ending in ".gif";
alone:

    tools/gen/gen_loading_gif.py --out loading.gif [--size 32]
"""

import argparse
import math
import struct
import sys

FRAMES = 12
DOTS = 12
DELAY_CS = 8  # 1/100 s per frame
SUPER = 4  # supersampling per axis
# Palette: 0 transparent, 1..15 from grey (tail) to blue (head).
LEVELS = 15


def palette():
    grey = (0.80, 0.80, 0.80)
    blue = (0.12, 0.58, 0.85)
    colours = [(255, 255, 255)]
    for i in range(LEVELS):
        t = i / (LEVELS - 1)
        colours.append(tuple(round(255 * (g + (b - g) * t)) for g, b in zip(grey, blue)))
    while len(colours) < 16:
        colours.append((0, 0, 0))
    return colours


def frame_pixels(size, step):
    """One frame as palette indices (row-major)."""
    centre = size / 2.0
    ring = size * 0.36
    dot = size * 0.085
    dots = []
    for i in range(DOTS):
        angle = 2 * math.pi * i / DOTS - math.pi / 2
        # How far the dot is behind the head (0: the head).
        behind = (step - i) % DOTS
        level = max(1, LEVELS - behind * (LEVELS // 6 + 1))
        dots.append((centre + ring * math.cos(angle), centre + ring * math.sin(angle), level))
    pixels = bytearray(size * size)
    step_px = 1.0 / SUPER
    for y in range(size):
        for x in range(size):
            best, hits = 0, 0
            for sy in range(SUPER):
                for sx in range(SUPER):
                    px = x + (sx + 0.5) * step_px
                    py = y + (sy + 0.5) * step_px
                    for dx, dy, level in dots:
                        if (px - dx) ** 2 + (py - dy) ** 2 <= dot * dot:
                            hits += 1
                            best = max(best, level)
                            break
            # A pixel is painted when at least half of it is covered.
            if hits * 2 >= SUPER * SUPER:
                pixels[y * size + x] = best
    return bytes(pixels)


def lzw(indices, min_code_size):
    """GIF's variable-width LZW of the palette indices, as data sub-blocks."""
    clear = 1 << min_code_size
    end = clear + 1
    out = bytearray()
    bits = 0
    nbits = 0
    width = min_code_size + 1

    def emit(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    def reset():
        return {bytes([i]): i for i in range(clear)}

    table = reset()
    next_code = end + 1
    emit(clear)
    prefix = b""
    for value in indices:
        candidate = prefix + bytes([value])
        if candidate in table:
            prefix = candidate
            continue
        emit(table[prefix])
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            emit(clear)
            table = reset()
            next_code = end + 1
            width = min_code_size + 1
        prefix = bytes([value])
    if prefix:
        emit(table[prefix])
    emit(end)
    if nbits:
        out.append(bits & 0xFF)
    blocks = bytearray()
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks.append(len(chunk))
        blocks += chunk
    blocks.append(0)
    return bytes(blocks)


def gif(size=32):
    colours = palette()
    data = bytearray(b"GIF89a")
    # Logical screen: global colour table of 16 entries (size field 3).
    data += struct.pack("<HHBBB", size, size, 0x80 | 0x30 | 0x03, 0, 0)
    for r, g, b in colours:
        data += bytes((r, g, b))
    # Loop for ever.
    data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01" + struct.pack("<H", 0) + b"\x00"
    for step in range(FRAMES):
        # Graphic control: restore to background, transparent index 0.
        data += b"\x21\xF9\x04" + bytes((0x08 | 0x01,)) + struct.pack("<H", DELAY_CS) + b"\x00\x00"
        data += b"\x2C" + struct.pack("<HHHHB", 0, 0, size, size, 0)
        data.append(4)  # minimum code size
        data += lzw(frame_pixels(size, step), 4)
    data.append(0x3B)
    return bytes(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("--size", type=int, default=32)
    args = parser.parse_args()
    with open(args.out, "wb") as f:
        f.write(gif(args.size))
    return 0


if __name__ == "__main__":
    sys.exit(main())
