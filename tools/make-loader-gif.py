#!/usr/bin/env python3
"""Draws the update dialog's waiting animation: eight dots on a circle, the
lit one going round, as a looping GIF. Writes update/resources/loader.gif.

Usage: tools/make-loader-gif.py [output]
"""
import math
import struct
import sys

SIZE = 32
FRAMES = 8
DELAY = 10  # hundredths of a second
# Transparent, unlit, trailing and lit.
PALETTE = [(255, 255, 255), (200, 212, 228), (120, 160, 210), (40, 90, 170)]


def frame_pixels(frame):
    pixels = bytearray(SIZE * SIZE)
    centre = (SIZE - 1) / 2
    for dot in range(FRAMES):
        angle = 2 * math.pi * dot / FRAMES - math.pi / 2
        cx = centre + 11 * math.cos(angle)
        cy = centre + 11 * math.sin(angle)
        age = (frame - dot) % FRAMES
        colour = 3 if age == 0 else 2 if age == 1 else 1
        for y in range(SIZE):
            for x in range(SIZE):
                if (x - cx) ** 2 + (y - cy) ** 2 <= 3.2 ** 2:
                    pixels[y * SIZE + x] = colour
    return pixels


def lzw_literal(pixels):
    """LZW data of two-bit pixels using literal codes only: a clear code before
    every second pixel keeps the table, and so the code width, from growing."""
    clear, end, width = 4, 5, 3
    codes = []
    for i, pixel in enumerate(pixels):
        if i % 2 == 0:
            codes.append(clear)
        codes.append(pixel)
    codes.append(end)
    bits = 0
    count = 0
    out = bytearray()
    for code in codes:
        bits |= code << count
        count += width
        while count >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits & 0xFF)
    blocks = bytearray([2])
    for start in range(0, len(out), 255):
        chunk = out[start:start + 255]
        blocks += bytes([len(chunk)]) + chunk
    return blocks + b"\x00"


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else "update/resources/loader.gif"
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", SIZE, SIZE, 0xF1, 0, 0)
    for colour in PALETTE:
        data += bytes(colour)
    data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for frame in range(FRAMES):
        data += b"\x21\xF9\x04" + struct.pack("<BHBB", 0x09, DELAY, 0, 0)
        data += b"\x2C" + struct.pack("<HHHHB", 0, 0, SIZE, SIZE, 0)
        data += lzw_literal(frame_pixels(frame))
    data += b"\x3B"
    with open(target, "wb") as output:
        output.write(data)


if __name__ == "__main__":
    main()
