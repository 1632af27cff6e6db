#!/usr/bin/env python3
"""Draws the Player's start-up logo: a 1024 x 1024 RGBA PNG (a ring around a
stylised "N" on a transparent ground). Usage: make-startup-logo.py <out.png>"""
import math
import struct
import sys
import zlib

SIZE = 1024


def pixel(x, y):
    cx = cy = SIZE / 2
    dx, dy = x + 0.5 - cx, y + 0.5 - cy
    r = math.hypot(dx, dy)
    # Ring: 360..420 px from the centre, soft edges.
    ring = max(0.0, min(1.0, min(r - 360, 420 - r) / 2 + 0.5))
    # "N": two bars and a diagonal inside the ring.
    u, v = dx / 240, dy / 240
    inside = abs(v) <= 1.0
    bars = inside and (abs(u + 0.8) <= 0.2 or abs(u - 0.8) <= 0.2)
    diagonal = inside and abs(u - v * 0.8) <= 0.22 and abs(u) <= 1.0
    letter = 1.0 if (bars or diagonal) else 0.0
    a = max(ring, letter)
    if a <= 0:
        return b"\0\0\0\0"
    # Warm orange ring, white letter.
    if letter >= ring:
        return bytes((255, 255, 255, 255))
    return bytes((240, 128, 32, int(round(a * 255))))


def main():
    rows = bytearray()
    for y in range(SIZE):
        rows.append(0)
        for x in range(SIZE):
            rows += pixel(x, y)

    def chunk(kind, data):
        out = struct.pack(">I", len(data)) + kind + data
        return out + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open(sys.argv[1], "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
