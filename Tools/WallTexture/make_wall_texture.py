#!/usr/bin/env python3
"""Draws the default CSG material's texture: a 256 x 256 wall of staggered
bricks with mortar joints and a little fixed grain, as an 8-bit RGB PNG.

    python3 Tools/WallTexture/make_wall_texture.py BuiltinResources/Textures/CSG/Wall.png

The output is the same on every run (the grain comes from a fixed-seed
generator), so the committed file can be checked by drawing it again.
"""

import struct
import sys
import zlib

SIZE = 256
BRICK_W, BRICK_H = 64, 32
MORTAR = 4


class Grain:
    """A small linear congruential generator: values 0..255."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return (self.state >> 16) & 0xFF


def brick_tone(column, row):
    # Each brick gets its own shade, fixed by its place in the wall.
    h = (column * 73856093) ^ (row * 19349663)
    return (h & 0x1F) - 16


def pixel(x, y, grain):
    row = y // BRICK_H
    shift = (BRICK_W // 2) if row % 2 else 0
    column = ((x + shift) % SIZE) // BRICK_W
    bx = (x + shift) % BRICK_W
    by = y % BRICK_H
    noise = (grain.next() % 17) - 8
    if bx < MORTAR or by < MORTAR:
        base = 168 + noise // 2
        return (base, base - 2, base - 6)
    tone = brick_tone(column, row)
    # Edges of a brick a shade darker than its face.
    edge = -10 if bx < MORTAR + 2 or by < MORTAR + 2 or bx >= BRICK_W - 2 or by >= BRICK_H - 2 else 0
    r = 150 + tone + noise + edge
    g = 142 + tone + noise + edge
    b = 132 + tone + noise + edge
    return tuple(max(0, min(255, c)) for c in (r, g, b))


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        print("usage: make_wall_texture.py <output.png>", file=sys.stderr)
        return 2
    grain = Grain(20260101)
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            row.extend(pixel(x, y, grain))
        rows.append(row)
    with open(sys.argv[1], "wb") as out:
        out.write(png(SIZE, SIZE, rows))
    return 0


if __name__ == "__main__":
    sys.exit(main())
