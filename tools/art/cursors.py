#!/usr/bin/env python3
"""Writes the game's mouse cursors (assets/cursor/*.png) from the outlines below.

Each cursor is 32 x 32 pixels: a polygon filled in one colour with a dark one-pixel edge, on
transparent ground; the hot spot is the top-left corner of the arrow's tip, (1, 1).
Usage: tools/art/cursors.py [output folder]
"""
import os
import struct
import sys
import zlib

SIZE = 32

# name: (fill colour RGB, polygon points in pixels)
CURSORS = {
    "arrow": ((250, 246, 232), [(1, 1), (1, 22), (6, 17), (10, 26), (13, 25), (9, 16), (16, 16)]),
    "click": ((255, 214, 120), [(1, 1), (1, 22), (6, 17), (10, 26), (13, 25), (9, 16), (16, 16)]),
    "open": ((250, 226, 196), [(4, 12), (8, 4), (12, 12), (14, 3), (18, 12), (21, 5), (24, 14),
                               (26, 10), (28, 16), (22, 28), (10, 28), (4, 18)]),
    "grab": ((240, 206, 170), [(6, 12), (24, 12), (27, 16), (22, 28), (10, 28), (5, 18)]),
}
EDGE = (40, 28, 20)


def inside(x, y, poly):
    """Even-odd rule at the pixel centre."""
    px, py = x + 0.5, y + 0.5
    hit = False
    for (x1, y1), (x2, y2) in zip(poly, poly[1:] + poly[:1]):
        if (y1 > py) != (y2 > py) and px < x1 + (py - y1) * (x2 - x1) / (y2 - y1):
            hit = not hit
    return hit


def pixels(fill, poly):
    mask = [[inside(x, y, poly) for x in range(SIZE)] for y in range(SIZE)]
    rows = []
    for y in range(SIZE):
        row = bytearray([0])  # filter: none
        for x in range(SIZE):
            if not mask[y][x]:
                row += bytes(4)
                continue
            edge = any(not (0 <= x + dx < SIZE and 0 <= y + dy < SIZE and mask[y + dy][x + dx])
                       for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
            row += bytes(EDGE if edge else fill) + b"\xff"
        rows.append(bytes(row))
    return b"".join(rows)


def png(raw):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../assets/cursor")
    os.makedirs(out, exist_ok=True)
    for name, (fill, poly) in CURSORS.items():
        with open(os.path.join(out, name + ".png"), "wb") as f:
            f.write(png(pixels(fill, poly)))


if __name__ == "__main__":
    main()
