#!/usr/bin/env python3
"""Writes the loading windows' progress dial (assets/ui/surfaces/timer.xml and timer_frames.png).

The dial is a ring that fills clockwise from twelve o'clock: FRAMES square frames in a sheet of
COLUMNS columns, row by row, frame k showing k / (FRAMES - 1) of the ring, so the first frame is
empty and the last full. The animation file names the sheet and the frames' rectangles.
Usage: tools/art/loaders.py [output folder]
"""
import math
import os
import struct
import sys
import zlib

FRAMES = 20
COLUMNS = 5
ROWS = (FRAMES + COLUMNS - 1) // COLUMNS
SIZE = 64
OUTER, INNER = 30, 20  # ring radii in pixels
FILLED = (255, 186, 64)
EMPTY = (70, 62, 56)
EDGE = (24, 18, 14)


def ring_pixel(x, y, fraction):
    """The RGBA bytes of one pixel of a frame showing `fraction` of the ring."""
    dx, dy = x + 0.5 - SIZE / 2, y + 0.5 - SIZE / 2
    r = math.hypot(dx, dy)
    if r > OUTER or r < INNER:
        return bytes(4)
    if r > OUTER - 1 or r < INNER + 1:
        return bytes(EDGE) + b"\xff"
    angle = math.atan2(dx, -dy) % (2 * math.pi)  # clockwise from the top
    return bytes(FILLED if angle < fraction * 2 * math.pi else EMPTY) + b"\xff"


def sheet():
    rows = []
    for y in range(ROWS * SIZE):
        row = bytearray([0])  # filter: none
        for column in range(COLUMNS):
            k = y // SIZE * COLUMNS + column
            for x in range(SIZE):
                row += ring_pixel(x, y % SIZE, k / (FRAMES - 1)) if k < FRAMES else bytes(4)
        rows.append(bytes(row))
    return b"".join(rows)


def png(raw, width, height):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def animation(image):
    frames = "\n".join('    <frame x="%d" y="%d" w="%d" h="%d" regx="0" regy="0"/>' %
                       (k % COLUMNS * SIZE, k // COLUMNS * SIZE, SIZE, SIZE) for k in range(FRAMES))
    return ('<sequence name="timer" source="tools/art/loaders.py">\n'
            '  <img regx="0" regy="0" w="%d" h="%d" name="%s"/>\n'
            '  <framelist>\n%s\n  </framelist>\n'
            '</sequence>\n') % (COLUMNS * SIZE, ROWS * SIZE, image, frames)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../assets/ui/surfaces")
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "timer_frames.png"), "wb") as f:
        f.write(png(sheet(), COLUMNS * SIZE, ROWS * SIZE))
    with open(os.path.join(out, "timer.xml"), "w") as f:
        f.write(animation("timer_frames.png"))


if __name__ == "__main__":
    main()
