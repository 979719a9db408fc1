#!/usr/bin/env python3
"""Writes the game's curve sets (assets/config/curves/*.xml) from the key points below.

Each channel is a list of (x, y) key points, x in seconds. "ease" channels get flat handles, so
the value eases in and out of every key point; "linear" channels get handles along each segment,
so the value moves at a steady rate. Usage: assets/config/curves/make.py [output folder]
"""
import os
import sys

# Fly texts: offsets from the start point in pixels, and the alpha.
MESSAGE = {
    "off_x": ("ease", [(0, 0), (2.0, 0)]),
    "off_y": ("ease", [(0, 0), (2.0, -60)]),
    "alpha": ("ease", [(0, 0), (0.2, 1), (1.5, 1), (2.0, 0)]),
}


def message(drift_x, rise, length):
    return {
        "off_x": ("ease", [(0, 0), (length, drift_x)]),
        "off_y": ("ease", [(0, 0), (length, rise)]),
        "alpha": ("ease", [(0, 1), (length * 0.6, 1), (length, 0)]),
    }


def parting(drift_x, first_y, rise, length):
    """A message that moves to (drift_x, first_y) in its first 0.35 s, then rises to rise."""
    return {
        "off_x": ("ease", [(0, 0), (0.35, drift_x), (length, drift_x * 4 / 3)]),
        "off_y": ("ease", [(0, 0), (0.35, first_y), (length, rise)]),
        "alpha": ("ease", [(0, 0.2), (0.2, 1), (length * 0.6, 1), (length, 0)]),
    }


def heart(sway, rise, length):
    return {
        "off_x": ("ease", [(0, 0), (length / 3, sway), (2 * length / 3, -sway), (length, 0)]),
        "off_y": ("ease", [(0, 0), (length, rise)]),
        "alpha": ("ease", [(0, 0), (0.15, 1), (length * 0.7, 1), (length, 0)]),
    }


def hat(reach, height, spin):
    return {
        "off_x": ("linear", [(0, 0), (1.2, reach)]),
        "off_y": ("ease", [(0, 0), (0.5, -height), (1.2, 40)]),
        "rotation": ("linear", [(0, spin), (1.2, spin)]),
    }


SETS = {
    "fx_message": MESSAGE,
    "fx_message_center": message(0, -50, 1.5),
    # The two messages of one event start at one point: the left one rises at once and the right
    # one keeps low, so that within a third of a second a line's height and more lies between them.
    "fx_message_left": parting(-30, -32, -85, 1.5),
    "fx_message_right": parting(30, 4, -50, 1.5),
    # The shop's messages start at (400, 250), over the counter: they rise on the bare floor right
    # of the tables instead.
    "fx_message_shop": {
        "off_x": ("ease", [(0, 290), (2.0, 290)]),
        "off_y": ("ease", [(0, 155), (2.0, 140)]),
        "alpha": ("ease", [(0, 1), (1.2, 1), (2.0, 0)]),
    },
    # Level panels: the point the panel is centred on, and the overlay's alpha.
    "fx_start": {
        "x_coord": ("ease", [(0, 400), (0.6, 400)]),
        "y_coord": ("ease", [(0, -300), (0.6, 300)]),
        "alpha": ("ease", [(0, 0), (0.6, 0.5)]),
    },
    "fx_end": {
        "x_coord": ("ease", [(0, 400), (0.5, 400)]),
        "y_coord": ("ease", [(0, 300), (0.5, 900)]),
        "alpha": ("ease", [(0, 0.5), (0.5, 0)]),
    },
    # Pulses of the order cloud, the cooking progress bar and the stove button glow.
    "fx_blink": {"scale": ("ease", [(0, 1), (0.2, 1.2), (0.4, 1)])},
    "fx_progress_blink": {"scale": ("ease", [(0, 1), (0.25, 1.15), (0.5, 1)])},
    "fx_button": {
        "alpha": ("ease", [(0, 0), (0.5, 1), (1.0, 0)]),
        "scale": ("ease", [(0, 1), (1.0, 1.3)]),
    },
    # A note rising from the jukebox: screen positions.
    "fx_note": {
        "posX": ("ease", [(0, 740), (2.0, 740)]),
        "posY": ("ease", [(0, 150), (2.0, 60)]),
        "alpha": ("ease", [(0, 0), (0.3, 1), (1.4, 1), (2.0, 0)]),
    },
    # One snowflake flies out along x; the yoghurt machine turns six of them into a ring.
    "fx_snowflake": {
        "posX": ("ease", [(0, 0), (0.8, 40)]),
        "posY": ("ease", [(0, 0), (0.8, 0)]),
        "alpha": ("ease", [(0, 1), (0.8, 0)]),
        "scale": ("ease", [(0, 0.5), (0.8, 1.2)]),
    },
    "fx_hippie_heart1": heart(8, -60, 1.5),
    "fx_hippie_heart2": heart(-10, -70, 1.7),
    "fx_hippie_heart3": heart(12, -50, 1.3),
    "fx_noise": {
        "off_x": ("ease", [(0, 0), (0.6, 20)]),
        "off_y": ("ease", [(0, 0), (0.6, -20)]),
        "alpha": ("ease", [(0, 1), (0.6, 0)]),
        "scale": ("ease", [(0, 0.6), (0.6, 1.2)]),
    },
    # A car drives across the street window: its x is off_x - 100.
    "fx_car": {"off_x": ("linear", [(0, 0), (6.0, 1000)])},
    "fx_hat_1": hat(80, 90, 0.08),
    "fx_hat_2": hat(120, 70, -0.1),
    "fx_hat_3": hat(50, 120, 0.12),
}


def number(value):
    text = ("%.4f" % value).rstrip("0").rstrip(".")
    return "0" if text in ("", "-0") else text


def handles(kind, points, i):
    """The left and right handles of point i, relative to its position."""
    x, y = points[i]
    left = right = (0.0, 0.0)
    if i > 0:
        px, py = points[i - 1]
        left = (-(x - px) / 3, -(y - py) / 3 if kind == "linear" else 0.0)
    if i + 1 < len(points):
        nx, ny = points[i + 1]
        right = ((nx - x) / 3, (ny - y) / 3 if kind == "linear" else 0.0)
    return left, right


def curve_xml(index, name, kind, points):
    lines = ['  <Curve%d name="%s" point_count="%d">' % (index, name, len(points))]
    for i, (x, y) in enumerate(points):
        (lx, ly), (rx, ry) = handles(kind, points, i)
        values = (i + 1, x, y, lx, ly, rx, ry)
        lines.append('    <Point%d position_x="%s" position_y="%s" left_anchor_x="%s" left_anchor_y="%s" '
                     'right_anchor_x="%s" right_anchor_y="%s"/>' % (values[0], *map(number, values[1:])))
    lines.append("  </Curve%d>" % index)
    return lines


def set_xml(channels):
    lines = ['<Curves count="%d">' % len(channels)]
    for index, (name, (kind, points)) in enumerate(channels.items(), start=1):
        lines += curve_xml(index, name, kind, points)
    return "\n".join(lines + ["</Curves>", ""])


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, channels in SETS.items():
        with open(os.path.join(folder, name + ".xml"), "w") as out:
            out.write(set_xml(channels))


if __name__ == "__main__":
    main()
