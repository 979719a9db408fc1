#!/usr/bin/env python3
"""Writes the dial of the level's time and of the loading windows (assets/ui/surfaces/timer.xml and
timer_frames.png).

The dial is a clock face: FRAMES square frames in a sheet of COLUMNS columns, row by row, frame k
showing k / (FRAMES - 1) of the time gone. The time still left is a coloured wedge from the hand
clockwise round to twelve o'clock, green while more than half is left, amber down to a quarter
and red in the last quarter, so the dial warns before the restaurant closes; the last frame (no
time left) is a bare face with a red rim. The animation file names the sheet and the frames'
rectangles.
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
SIZE = 56  # the status board is 60 pixels high: the dial stands wholly on it
RADIUS = SIZE * 15 / 32  # the face's radius in pixels, its rim included
RIM = SIZE * 3 / 64
TICK = SIZE * 5 / 64  # the hour marks' length
FACE = (250, 244, 228)
INK = (40, 28, 20)
PLENTY, HALF, LAST = (70, 170, 70), (245, 170, 30), (215, 45, 35)  # the wedge by the time left


def left_colour(left):
    return PLENTY if left > 0.5 else HALF if left > 0.25 else LAST


def on_hand(dx, dy, angle, length, width):
    """Whether the point lies on the hand drawn from the centre at that angle (clockwise from the top)."""
    ux, uy = math.sin(angle), -math.cos(angle)
    along = dx * ux + dy * uy
    return 0 <= along <= length and abs(dx * uy - dy * ux) <= width / 2


def ring_pixel(x, y, gone):
    """The RGBA bytes of one pixel of a frame showing `gone` of the time gone."""
    dx, dy = x + 0.5 - SIZE / 2, y + 0.5 - SIZE / 2
    r = math.hypot(dx, dy)
    if r > RADIUS:
        return bytes(4)
    left = 1 - gone
    if r > RADIUS - RIM:
        return bytes(LAST if left == 0 else INK) + b"\xff"
    angle = math.atan2(dx, -dy) % (2 * math.pi)  # clockwise from the top
    hand = gone * 2 * math.pi
    if r < 3 or (left > 0 and on_hand(dx, dy, hand, RADIUS - RIM - 2, 2.5)):
        return bytes(INK) + b"\xff"
    tick = min(angle % (math.pi / 6), math.pi / 6 - angle % (math.pi / 6)) * r
    if r > RADIUS - RIM - TICK and tick < 1:
        return bytes(INK) + b"\xff"
    if angle >= hand and left > 0:
        return bytes(left_colour(left)) + b"\xff"
    return bytes(FACE) + b"\xff"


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
