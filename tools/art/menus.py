#!/usr/bin/env python3
"""Writes the pictures of the menus and the map (assets/ui/menu, assets/map, assets/medals).

Every picture is a flat shape drawn from the tables below: rounded boxes with a dark edge for the
buttons, check boxes, text fields, panels, rail and knob of the menus, discs for the level buttons,
a two-tone map whose road runs through the level buttons and its darkened copy behind the menus'
texts, a four-frame flickering flame (with its animation file) and a star for the medals with the
empty disc it stands on.
Usage: tools/art/menus.py [assets folder]
"""
import math
import os
import struct
import sys
import zlib

EDGE = (40, 28, 20, 255)


def png(pixels, width, height):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\x00" + b"".join(bytes(pixels(x, y)) for x in range(width)) for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def box(width, height, fill, radius=6):
    """A rounded box with a one-pixel dark edge."""
    def pixel(x, y):
        cx = min(max(x + 0.5, radius), width - radius)
        cy = min(max(y + 0.5, radius), height - radius)
        d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
        if d > radius:
            return (0, 0, 0, 0)
        return EDGE if d > radius - 1.5 else fill + (255,)
    return pixel


def disc(size, fill, ring=None):
    def pixel(x, y):
        d = math.hypot(x + 0.5 - size / 2, y + 0.5 - size / 2)
        if d > size / 2 - 1:
            return (0, 0, 0, 0)
        if d > size / 2 - 2.5:
            return EDGE
        return (ring if ring and d > size / 2 - 6 else fill) + (255,)
    return pixel


def star(size, fill):
    def pixel(x, y):
        dx, dy = x + 0.5 - size / 2, y + 0.5 - size / 2
        angle = math.atan2(dy, dx)
        limit = size / 2 * (0.55 + 0.4 * abs(math.cos(2.5 * angle)))
        return fill + (255,) if math.hypot(dx, dy) < limit else (0, 0, 0, 0)
    return pixel


def flame(size, frame):
    """A teardrop flame whose tip sways with the frame."""
    def pixel(x, y):
        sway = math.sin(frame * math.pi / 2) * 2
        dx = x + 0.5 - size / 2 - sway * (1 - y / size)
        dy = y + 0.5
        width = size / 2 * math.sin(math.pi * dy / size) ** 0.7
        if abs(dx) > width:
            return (0, 0, 0, 0)
        heat = 1 - abs(dx) / max(width, 1)
        return (255, int(120 + 120 * heat), int(40 * heat), 255)
    return pixel


def check_box(width, height, fill, ticked):
    """A toggle's look: a button with a light square at its left, ticked while it is on."""
    button = box(width, height, fill)

    def pixel(x, y):
        inside = 8 <= x < 26 and (height - 18) // 2 <= y < (height + 18) // 2
        if not inside:
            return button(x, y)
        sx, sy = x - 8, y - (height - 18) // 2
        if sx in (0, 17) or sy in (0, 17):
            return EDGE
        tick = ticked and (abs(sy - (sx + 6)) <= 1 if sx < 7 else abs(sy - (19 - sx)) <= 1) and 2 <= sx <= 15
        return EDGE if tick else (250, 240, 220, 255)
    return pixel


# The centres of the map's ten level buttons (assets/scripts/map.lua's bx, by plus half a button):
# the road runs through each of them.
LEVEL_CENTRES = [(62, 244), (138, 195), (214, 180), (290, 205), (366, 261), (442, 330), (518, 389),
                 (594, 418), (670, 408), (746, 362)]


def road_at(x):
    """The road's height and slope at x: a Catmull-Rom curve through the level buttons' centres,
    going on straight beyond the first and the last."""
    points = LEVEL_CENTRES
    if x <= points[0][0] or x >= points[-1][0]:
        (x0, y0), (x1, y1) = (points[0], points[1]) if x <= points[0][0] else (points[-2], points[-1])
        slope = (y1 - y0) / (x1 - x0)
        end = points[0] if x <= points[0][0] else points[-1]
        return end[1] + slope * (x - end[0]), slope
    k = max(i for i in range(len(points) - 1) if points[i][0] <= x)
    p1, p2 = points[k], points[k + 1]
    span = p2[0] - p1[0]
    t = (x - p1[0]) / span
    # Tangents in height per button step; at the ends, along the straight road beyond.
    m1 = (p2[1] - points[k - 1][1]) / 2 if k > 0 else p2[1] - p1[1]
    m2 = (points[k + 2][1] - p1[1]) / 2 if k + 2 < len(points) else p2[1] - p1[1]
    h00, h10, h01, h11 = 2 * t ** 3 - 3 * t ** 2 + 1, t ** 3 - 2 * t ** 2 + t, -2 * t ** 3 + 3 * t ** 2, t ** 3 - t ** 2
    d00, d10, d01, d11 = 6 * t ** 2 - 6 * t, 3 * t ** 2 - 4 * t + 1, -6 * t ** 2 + 6 * t, 3 * t ** 2 - 2 * t
    y = h00 * p1[1] + h10 * m1 + h01 * p2[1] + h11 * m2
    slope = (d00 * p1[1] + d10 * m1 + d01 * p2[1] + d11 * m2) / span
    return y, slope


ROAD = [road_at(x + 0.5) for x in range(800)]


def map_background(x, y):
    land = (118, 170, 92) if (x // 100 + y // 100) % 2 else (130, 182, 100)
    height, slope = ROAD[x]
    road = abs(y + 0.5 - height) / math.hypot(1, slope) < 10
    return (196, 170, 120, 255) if road else land + (255,)


def menu_backdrop(x, y):
    """The map in the dusk, so that the menus' light texts stand out on it."""
    return tuple(int(c * 0.4) for c in map_background(x, y)[:3]) + (255,)


# Light texts stand on every look at 4.5:1 or more.
LOOKS = {"normal": (92, 60, 44), "pressed": (60, 38, 28), "over": (132, 88, 60), "on": (156, 98, 40)}

PICTURES = {}
for look, colour in LOOKS.items():
    PICTURES["ui/menu/button_%s.png" % look] = (200, 40, box(200, 40, colour))
    PICTURES["ui/menu/small_%s.png" % look] = (120, 32, box(120, 32, colour))
    if look != "pressed":
        PICTURES["ui/menu/check_%s.png" % look] = (160, 32, check_box(160, 32, colour, look == "on"))
    PICTURES["map/cafe_%s.png" % look] = (90, 60, box(90, 60, colour, 10))
    PICTURES["map/goal_%s.png" % look] = (44, 44, disc(44, colour))
    PICTURES["map/expert_%s.png" % look] = (44, 44, disc(44, colour, (240, 200, 60)))
PICTURES["map/locked.png"] = (44, 44, disc(44, (110, 110, 110)))
# A slider lays its rail pieces one after the other along the rail with their rows running along
# it: each picture is as wide as the rail is thick. The two caps are rounded; the middle piece,
# stretched between them, has its edge on both long sides only.
RAIL = (176, 138, 100)
PICTURES["ui/menu/rail_top.png"] = (8, 4, box(8, 8, RAIL, 4))
PICTURES["ui/menu/rail_mid.png"] = (8, 8, lambda x, y: EDGE if x in (0, 7) else RAIL + (255,))
PICTURES["ui/menu/rail_bot.png"] = (8, 4, lambda x, y: box(8, 8, RAIL, 4)(x, y + 4))
PICTURES["ui/menu/knob.png"] = (20, 20, disc(20, (230, 200, 150)))
PICTURES["ui/menu/knob_over.png"] = (20, 20, disc(20, (255, 230, 180)))
PANEL = (58, 40, 32)
PICTURES["ui/menu/panel.png"] = (400, 300, box(400, 300, PANEL, 14))
PICTURES["ui/menu/panel_tall.png"] = (400, 440, box(400, 440, PANEL, 14))
PICTURES["ui/menu/panel_side.png"] = (300, 440, box(300, 440, PANEL, 14))
PICTURES["ui/menu/plate.png"] = (340, 132, box(340, 132, PANEL, 10))
PICTURES["ui/menu/plate_tall.png"] = (340, 184, box(340, 184, PANEL, 10))
PICTURES["ui/menu/paper.png"] = (720, 420, box(720, 420, (250, 240, 220), 10))
PICTURES["ui/menu/field.png"] = (340, 32, box(340, 32, (250, 240, 220), 4))
PICTURES["ui/menu/field_small.png"] = (200, 26, box(200, 26, (250, 240, 220), 4))
PICTURES["ui/menu/backdrop.png"] = (800, 600, menu_backdrop)
PICTURES["medals/medal.png"] = (48, 48, star(48, (240, 196, 60)))
PICTURES["medals/slot.png"] = (48, 48, disc(48, PANEL))
PICTURES["map/background.png"] = (800, 600, map_background)

FIRE_FRAMES, FIRE_SIZE = 4, 24


def fire_animation():
    frames = "\n".join('    <frame x="%d" y="0" w="%d" h="%d" regx="%d" regy="%d"/>' %
                       (k * FIRE_SIZE, FIRE_SIZE, FIRE_SIZE, FIRE_SIZE // 2, FIRE_SIZE) for k in range(FIRE_FRAMES))
    return ('<sequence name="pan_fire" source="tools/art/menus.py">\n'
            '  <img regx="0" regy="0" w="%d" h="%d" name="pan_fire_frames.png"/>\n'
            '  <framelist>\n%s\n  </framelist>\n'
            '</sequence>\n') % (FIRE_FRAMES * FIRE_SIZE, FIRE_SIZE, frames)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../assets")
    for name, (width, height, pixels) in PICTURES.items():
        path = os.path.join(out, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(png(pixels, width, height))
    sheet = lambda x, y: flame(FIRE_SIZE, x // FIRE_SIZE)(x % FIRE_SIZE, y)
    with open(os.path.join(out, "map/pan_fire_frames.png"), "wb") as f:
        f.write(png(sheet, FIRE_FRAMES * FIRE_SIZE, FIRE_SIZE))
    with open(os.path.join(out, "map/pan_fire.xml"), "w") as f:
        f.write(fire_animation())


if __name__ == "__main__":
    main()
