#!/usr/bin/env python3
"""Writes tools/art/kinds.art, the descriptions of the customer kinds and chairs that restaurants 2
to 5 add to restaurant 1's: every kind wears kind 01's poses (customers.art) in its own skin, hair
and trouser colours, and restaurants 2 to 4 have chairs of their own style in the seven colours
(restaurant 5 sits on restaurant 1's). Run it after changing customers.art, then draw.py.
Usage: tools/art/kinds.py
"""
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))

# Folder: skin, hair, trousers.
KINDS = {
    "04": ("8d5524", "101010", "2a4a2a"),
    "05": ("ffdbac", "b55239", "6a4a2a"),
    "06": ("e0ac69", "e8e0c8", "2a2a4a"),
    "07": ("c68642", "f0d040", "3a5a8a"),
    "08": ("f1c27d", "7a3010", "8a2a5a"),
    "09": ("ffe0bd", "202060", "505050"),
    "10": ("a0522d", "c0c0c0", "1a1a1a"),
}
TEMPLATE_SKIN, TEMPLATE_HAIR, TEMPLATE_TROUSERS = "f1c27d", "3b2a1a", "4a4a6a"

# Restaurant: chair legs colour, back height (of 44).
CHAIR_STYLES = {2: ("2a2a2a", 36), 3: ("8a5a2a", 44), 4: ("c8a060", 28)}
COLOURS = [("gray", "grey", "9a9a9a"), ("red", "red", "d23a2a"), ("green", "green", "3aa83a"),
           ("blue", "blue", "3a5ad2"), ("yellow", "yellow", "e8c82a"), ("purple", "purple", "8a3ab0"),
           ("turquoise", "turquoise", "2ab0b0")]


def kind_template():
    text = open(os.path.join(HERE, "customers.art")).read()
    start = text.index("picture customers/01/")
    end = text.index("picture customers/02/")
    return text[start:end]


def kinds():
    template = kind_template()
    out = []
    for folder, (skin, hair, trousers) in KINDS.items():
        block = template.replace("customers/01/", "customers/%s/" % folder)
        block = re.sub(r"\b%s\b" % TEMPLATE_SKIN, skin, block)
        block = re.sub(r"\b%s\b" % TEMPLATE_HAIR, hair, block)
        out.append(re.sub(r"\b%s\b" % TEMPLATE_TROUSERS, trousers, block))
    return "".join(out)


def chair(restaurant, name, tray, fill, legs, back):
    folder = "restaurants/%d/chairs/" % restaurant
    frame = ["rect 4 %d 10 %d %s 3a2a18 1" % (44 - back, back, fill), "rect 4 30 36 10 %s 3a2a18 1" % fill,
             "rect 6 40 4 20 %s" % legs, "rect 34 40 4 20 %s" % legs]
    lines = ["picture %schair_%s01 44 60 frames 2" % (folder, name)]
    for k in range(2):
        lines += ["frame %d" % k] + frame
    # The seat's top under the seated guest's seat point, the chair's middle under the guest.
    lines += ["anim %schair_%s01" % (folder, name), "reg 22 39",
              "picture %stray_%s01 56 20" % (folder, tray),
              "svg 0 0 56 20 tray colour=%s" % fill]
    return lines


def chairs():
    lines = []
    for restaurant, (legs, back) in CHAIR_STYLES.items():
        for name, tray, fill in COLOURS:
            lines += chair(restaurant, name, tray, fill, legs, back)
        folder = "restaurants/%d/chairs/" % restaurant
        lines += ["picture %schair_nums 20 16 frames 3" % folder]
        for k in range(3):
            lines += ["frame %d" % k, "rect 0 0 20 16 fff4d6 %s 1" % legs, "label 2 4 2 c0392b X%d" % (k + 2)]
        lines += ["anim %schair_nums" % folder, "reg 10 8"]
    return "\n".join(lines) + "\n"


def main():
    with open(os.path.join(HERE, "kinds.art"), "w") as out:
        out.write("# Written by tools/art/kinds.py from customers.art: edit that script, not this file.\n")
        out.write(kinds())
        out.write(chairs())


if __name__ == "__main__":
    main()
