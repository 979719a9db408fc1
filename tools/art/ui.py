#!/usr/bin/env python3
"""Writes the quit and pause windows' pictures (assets/ui/*.png) from the descriptions below.

Each picture is an opaque rectangle in one colour with a border of another. Flat colours keep every pixel predictable for the screen tests.
Usage: tools/art/ui.py [output folder]
"""
import os
import struct
import sys
import zlib

# name: (width, height, fill RGB, border RGB, border width)
PICTURES = {
    "panel": (560, 220, (64, 40, 28), (200, 160, 96), 4),
    "button": (240, 56, (120, 52, 36), (220, 180, 110), 3),
    "button_down": (240, 56, (84, 36, 24), (220, 180, 110), 3),
    "button_over": (240, 56, (150, 70, 46), (250, 214, 140), 3),
}


def colour_at(x, y, width, height, fill, border, edge):
    return border if min(x, y, width - 1 - x, height - 1 - y) < edge else fill


def encode(width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)  # 8-bit RGB
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def picture(width, height, fill, border, edge):
    rows = [b"".join(bytes(colour_at(x, y, width, height, fill, border, edge)) for x in range(width))
            for y in range(height)]
    return encode(width, height, rows)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../assets/ui")
    os.makedirs(out, exist_ok=True)
    for name, description in PICTURES.items():
        with open(os.path.join(out, name + ".png"), "wb") as f:
            f.write(picture(*description))


if __name__ == "__main__":
    main()
