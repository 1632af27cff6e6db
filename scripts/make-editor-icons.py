#!/usr/bin/env python3
"""Writes the Editor's 16 x 16 hierarchy, inspector, CSG and menu icons (Editor/Icons)."""
import math, os, struct, sys, zlib

def png(path, pixels):
    raw = b"".join(b"\0" + bytes(sum(row, ())) for row in pixels)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 16, 16, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)

def shape(test, color):
    c = tuple(color) + (255,)
    return [[c if test(x + 0.5, y + 0.5) else (0, 0, 0, 0) for x in range(16)] for y in range(16)]

box = lambda a, b, c, d: (lambda x, y: a <= x <= c and b <= y <= d)
ring = lambda r0, r1: (lambda x, y: r0 <= math.hypot(x - 8, y - 8) <= r1)
disc = lambda r: ring(0, r)
frame = lambda x, y: box(2, 2, 14, 14)(x, y) and not box(4, 4, 12, 12)(x, y)
tri = lambda x, y: 2 <= y <= 14 and abs(x - 8) <= (y - 2) * 0.5
cross = lambda x, y: abs(x - y) < 1.5 or abs(x + y - 16) < 1.5
plus = lambda x, y: (abs(x - 8) < 1.5 and 2 < y < 14) or (abs(y - 8) < 1.5 and 2 < x < 14)
stair = lambda x, y: any(box(2 + 4 * i, 10 - 4 * i, 14, 14 - 4 * i)(x, y) for i in range(3))
either = lambda *f: (lambda x, y: any(g(x, y) for g in f))

ICONS = {
    "Hierarchy/camera.png": (either(box(2, 5, 11, 12), tri), (90, 160, 230)),
    "Hierarchy/mesh_renderer.png": (either(box(3, 3, 13, 13)), (120, 200, 120)),
    "Hierarchy/decal_renderer.png": (box(2, 6, 14, 10), (200, 150, 90)),
    "Hierarchy/light.png": (either(disc(4), ring(6, 7)), (250, 220, 80)),
    "Hierarchy/canvas.png": (frame, (180, 130, 220)),
    "Hierarchy/image.png": (either(frame, disc(2)), (120, 190, 230)),
    "Hierarchy/text.png": (lambda x, y: box(3, 2, 13, 4)(x, y) or box(7, 2, 9, 14)(x, y), (230, 230, 230)),
    "Hierarchy/button.png": (box(2, 5, 14, 11), (160, 160, 200)),
    "Hierarchy/text_input.png": (either(frame, box(5, 6, 6, 10)), (200, 200, 160)),
    "Hierarchy/mask.png": (ring(3, 6), (170, 170, 170)),
    "Hierarchy/empty.png": (box(4, 4, 12, 12), (150, 150, 150)),
    "Hierarchy/close.png": (cross, (220, 220, 220)),
    "Inspector/terrain.png": (lambda x, y: y > 10 - 3 * math.sin(x / 2.5), (110, 170, 90)),
    "Inspector/particle_system.png": (lambda x, y: (int(x) * 7 + int(y) * 5) % 11 == 0, (240, 170, 60)),
    "Inspector/audio_source.png": (either(box(2, 6, 6, 10), tri), (90, 200, 200)),
    "Inspector/audio_listener.png": (ring(4, 6), (90, 200, 200)),
    "Inspector/water.png": (lambda x, y: y > 6 and int(y + 2 * math.sin(x)) % 4 < 2, (70, 130, 230)),
    "Inspector/spline.png": (lambda x, y: abs(y - 8 - 5 * math.sin(x / 2.5)) < 1.2, (230, 120, 170)),
    "Inspector/video_player.png": (either(frame, lambda x, y: 6 <= x <= 11 and abs(y - 8) <= (11 - x) * 0.7), (200, 90, 90)),
    "CSG/stair.png": (stair, (210, 160, 110)),
    "CSG/brush_sphere.png": (disc(6), (230, 140, 60)),
    "CSG/brush_cone.png": (tri, (230, 140, 60)),
    "CSG/brush_cylinder.png": (either(box(3, 4, 13, 12), lambda x, y: math.hypot((x - 8) / 5, (y - 4) / 2) <= 1), (230, 140, 60)),
    "CSG/brush_cube.png": (box(3, 3, 13, 13), (230, 140, 60)),
    "Menu/export.png": (either(box(7, 4, 9, 14), lambda x, y: 1 <= y <= 7 and abs(x - 8) <= y - 1), (120, 200, 120)),
    "Menu/rename.png": (lambda x, y: abs(x + y - 16) < 1.6 and 2 < x < 14, (230, 200, 90)),
    "Menu/delete_object.png": (cross, (220, 80, 80)),
    "Menu/duplicate_object.png": (either(lambda x, y: box(2, 2, 10, 10)(x, y) and not box(4, 4, 8, 8)(x, y), box(6, 6, 14, 14)), (150, 180, 230)),
    "Toolbar/add.png": (plus, (120, 220, 120)),
}

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "Editor", "Icons")
for name, (test, color) in ICONS.items():
    png(os.path.join(root, name), shape(test, color))
