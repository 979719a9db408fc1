#!/usr/bin/env python3
"""Draws doc/contact-sheet.png: every item, station, dispenser, tray and upgrade picture of the sample
set, frame by frame, each with its name under it, so the set can be reviewed at a glance. A picture
that several restaurants share shows once, under its first name.
The pictures are read from assets/ (run draw.py first); their sizes and frame counts from the
descriptions tools/art/*.art. The sheet is an SVG page rendered by rsvg-convert.
Usage: contact_sheet.py [--out FILE] [--assets FOLDER] [--only REGEX]
  --only  shows only the pictures whose name the pattern finds
"""
import base64
import html
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "../.."))

# What a player must read: the food and drink, the kitchen, the tables, the shop.
SHOWN = [r"restaurants/\d/items/", r"restaurants/common/items/", r"restaurants/\d/objects/",
         r"restaurants/common/objects/", r"restaurants/\d/chairs/tray_", r"chef/\d/(item|stand)",
         r"restaurants/\d/interior/(upg|upgrade|counter|table_fruits|left_table|right_table)",
         r"shop/", r"ui/buttons/shop_frame"]
SKIP = [r"shop/border_", r"shop/common/stub"]

CELL_W, LABEL_H, COLUMNS, BOX = 150, 26, 10, 110


def pictures():
    found = []
    for name in sorted(os.listdir(HERE)):
        if not name.endswith(".art"):
            continue
        for line in open(os.path.join(HERE, name)):
            words = line.split("#", 1)[0].split()
            if len(words) >= 4 and words[0] == "picture":
                frames = int(words[5]) if len(words) > 5 and words[4] == "frames" else 1
                found.append((words[1], int(words[2]), int(words[3]), frames))
    keep = lambda n: any(re.match(p, n) for p in SHOWN) and not any(re.match(p, n) for p in SKIP)
    return sorted((p for p in found if keep(p[0])), key=lambda p: p[0])


def cell(assets, picture, frame, x, y):
    name, width, height, frames = picture
    data = base64.b64encode(open(os.path.join(assets, name + ".png"), "rb").read()).decode()
    scale = min(2.0, BOX / width, BOX / height)
    w, h = width * scale, height * scale
    left, top = x + (CELL_W - w) / 2, y + (BOX - h) / 2
    label = name.replace("restaurants/", "r").replace("/objects/", " ").replace("/items/", " ")
    if frames > 1:
        label += " #%d" % frame
    return ('<rect x="%g" y="%g" width="%g" height="%g" fill="#e8e2d0"/>'
            '<svg x="%g" y="%g" width="%g" height="%g" viewBox="%d 0 %d %d" preserveAspectRatio="none">'
            '<image width="%d" height="%d" href="data:image/png;base64,%s"/></svg>'
            '<text x="%g" y="%g" font-family="DejaVu Sans" font-size="9" text-anchor="middle">%s</text>'
            % (x + 4, y, CELL_W - 8, BOX, left, top, w, h, frame * width, width, height,
               width * frames, height, data, x + CELL_W / 2, y + BOX + 12, html.escape(label[-30:])))


def distinct(assets, shown):
    """The pictures once each: restaurants that share a picture show it under its first name."""
    seen, cells = set(), []
    for picture in shown:
        data = open(os.path.join(assets, picture[0] + ".png"), "rb").read()
        if data not in seen:
            seen.add(data)
            cells += [(picture, k) for k in range(picture[3])]
    return cells


def sheet(assets, only):
    cells = distinct(assets, [p for p in pictures() if re.search(only, p[0])])
    rows = (len(cells) + COLUMNS - 1) // COLUMNS
    width, height = COLUMNS * CELL_W, rows * (BOX + LABEL_H)
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d">' % (width, height),
             '<rect width="%d" height="%d" fill="#fffdf6"/>' % (width, height)]
    for i, (picture, frame) in enumerate(cells):
        parts.append(cell(assets, picture, frame, (i % COLUMNS) * CELL_W, (i // COLUMNS) * (BOX + LABEL_H)))
    return "".join(parts) + "</svg>"


def main():
    args = sys.argv[1:]
    out = args[args.index("--out") + 1] if "--out" in args else os.path.join(ROOT, "doc/contact-sheet.png")
    assets = args[args.index("--assets") + 1] if "--assets" in args else os.path.join(ROOT, "assets")
    only = args[args.index("--only") + 1] if "--only" in args else ""
    os.makedirs(os.path.dirname(out), exist_ok=True)
    subprocess.run(["rsvg-convert", "-f", "png", "-o", out], input=sheet(assets, only).encode(), check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
