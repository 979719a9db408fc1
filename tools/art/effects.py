#!/usr/bin/env python3
"""Writes the pictures of the small effects of the playing field from the shapes below:
assets/restaurants/note.png, assets/restaurants/snow.png, assets/customers/hippie_heart.png and
assets/customers/noise.png.

Each picture is a few filled shapes tested at every pixel centre, in one colour with a soft
one-pixel edge, on transparent ground.
Usage: tools/art/effects.py [assets folder]
"""
import math
import os
import struct
import sys
import zlib


def note(x, y):
    head = ((x - 8) / 5.5) ** 2 + ((y - 18) / 4) ** 2 <= 1
    stem = 12 <= x <= 14 and 3 <= y <= 18
    flag = 14 <= x <= 19 and 3 <= y <= 9 and y - 3 <= (x - 14) * 1.2 + 1
    return head or stem or flag


def heart(x, y):
    u, v = (x - 12) / 10, (12 - y) / 10
    return (u * u + v * v - 0.5) ** 3 - u * u * v ** 3 <= 0


def noise(x, y):
    """A burst of eight spikes round a small centre."""
    dx, dy = x - 16, y - 16
    radius = math.hypot(dx, dy)
    spikes = 9 + 5 * abs(math.cos(4 * math.atan2(dy, dx)))
    return radius <= spikes


def snow(x, y):
    """Three crossing bars: a six-armed flake."""
    dx, dy = x - 8, y - 8
    for k in range(3):
        a = k * math.pi / 3
        along = dx * math.cos(a) + dy * math.sin(a)
        across = -dx * math.sin(a) + dy * math.cos(a)
        if abs(along) <= 7 and abs(across) <= 1:
            return True
    return math.hypot(dx, dy) <= 2


# path under the assets folder: (size, shape, colour RGB)
PICTURES = {
    "restaurants/note.png": (24, note, (70, 40, 120)),
    "restaurants/snow.png": (16, snow, (235, 245, 255)),
    "customers/hippie_heart.png": (24, heart, (235, 70, 130)),
    "customers/noise.png": (32, noise, (250, 190, 40)),
}


def pixels(size, shape, colour):
    rows = []
    for y in range(size):
        row = bytearray([0])  # filter: none
        for x in range(size):
            # Four samples per pixel give the edge its soft alpha.
            hits = sum(shape(x + sx, y + sy) for sx in (0.25, 0.75) for sy in (0.25, 0.75))
            row += bytes(colour) + bytes([hits * 255 // 4]) if hits else bytes(4)
        rows.append(bytes(row))
    return b"".join(rows)


def png(size, raw):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../assets")
    for path, (size, shape, colour) in PICTURES.items():
        target = os.path.join(out, path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(png(size, pixels(size, shape, colour)))


if __name__ == "__main__":
    main()
