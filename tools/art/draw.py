#!/usr/bin/env python3
"""Draws the sample set's pictures (PNG files under assets/) from the descriptions in tools/art/*.art.

A description is a list of pictures; every shape is drawn in the order given, over the last.
  picture NAME W H [frames N]   a new picture assets/NAME.png, W x H pixels (a frame strip of
                                N frames side by side when frames is given)
  frame K                       later shapes draw into frame K (0 first) of the strip
  rect X Y W H FILL [OUTLINE [WIDTH]]
  ellipse CX CY RX RY FILL [OUTLINE [WIDTH]]
  poly FILL OUTLINE WIDTH X1,Y1 X2,Y2 ...
  checker X Y W H CELL COLOUR1 COLOUR2
  svg X Y W H FILE [KEY=VALUE...]  the drawing tools/art/svg/FILE.svg, its $KEY words replaced by
                                the VALUEs, rendered smooth by rsvg-convert into the box X Y W H
  label X Y SCALE COLOUR TEXT...  text in the built-in 3 x 5 letters (A-Z, 0-9, a few signs),
                                  each letter cell SCALE pixels; X, Y the top-left corner
  anim NAME                     with frames: also writes the animation file assets/NAME.xml of the
                                strip (the reader's default script plays it) through the anm tool
  script TEXT...                a line of the animation's own script in place of the default one
  reg X Y                       with anim: the point of each frame drawn at the sprite's position
                                (the top-left corner without it)
Colours are RRGGBB or RRGGBBAA; "none" draws no fill or outline. "#" starts a comment.
Usage: draw.py [--check] [--anm PATH] [--out FOLDER] [DESCRIPTION...]
  --check  draws into a temporary folder and fails when a checked-in file differs or is missing.
  --out    draws into FOLDER instead of assets/.
"""
import concurrent.futures
import functools
import os
import shutil
import string
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.normpath(os.path.join(HERE, "../../assets"))

# Our own 3 x 5 letters: five rows of three bits, top row first.
GLYPHS = {
    "A": "010101111101101", "B": "110101110101110", "C": "011100100100011", "D": "110101101101110",
    "E": "111100110100111", "F": "111100110100100", "G": "011100101101011", "H": "101101111101101",
    "I": "111010010010111", "J": "001001001101010", "K": "101101110101101", "L": "100100100100111",
    "M": "101111111101101", "N": "110101101101101", "O": "010101101101010", "P": "110101110100100",
    "Q": "010101101110011", "R": "110101110101101", "S": "011100010001110", "T": "111010010010010",
    "U": "101101101101111", "V": "101101101101010", "W": "101101111111101", "X": "101101010101101",
    "Y": "101101010010010", "Z": "111001010100111", "0": "111101101101111", "1": "010110010010111",
    "2": "110001010100111", "3": "110001010001110", "4": "101101111001001", "5": "111100110001110",
    "6": "011100111101111", "7": "111001010010010", "8": "111101111101111", "9": "111101111001110",
    " ": "000000000000000", "-": "000000111000000", "+": "000010111010000", "!": "010010010000010",
    ".": "000000000000010", "/": "001001010100100", "$": "011110010011110", "?": "110001010000010",
}


def colour(text):
    if text == "none":
        return None
    value = int(text, 16)
    if len(text) == 6:
        return ((value >> 16) & 255, (value >> 8) & 255, value & 255, 255)
    return ((value >> 24) & 255, (value >> 16) & 255, (value >> 8) & 255, value & 255)


class Picture:
    def __init__(self, name, width, height, frames):
        self.name, self.width, self.height, self.frames = name, width, height, frames
        self.pixels = [[(0, 0, 0, 0)] * (width * frames) for _ in range(height)]
        self.origin = 0
        self.anim = None
        self.script = []
        self.reg = (0, 0)

    def put(self, x, y, rgba):
        x += self.origin
        if rgba is None or not (self.origin <= x < self.origin + self.width and 0 <= y < self.height):
            return
        r, g, b, a = rgba
        if a == 255:
            self.pixels[y][x] = rgba
            return
        # Over the ground drawn so far.
        br, bg, bb, ba = self.pixels[y][x]
        out = a + ba * (255 - a) // 255
        if out == 0:
            return
        mix = lambda s, d: (s * a + d * ba * (255 - a) // 255) // out
        self.pixels[y][x] = (mix(r, br), mix(g, bg), mix(b, bb), out)

    def shape(self, box, inside, fill, outline, width):
        """Fills the pixels whose centre is inside; those within `width` of the outside are outline."""
        x0, y0, x1, y1 = (max(0, int(box[0])), max(0, int(box[1])), min(self.width, int(box[2]) + 1),
                          min(self.height, int(box[3]) + 1))
        mask = {(x, y) for y in range(y0, y1) for x in range(x0, x1) if inside(x + 0.5, y + 0.5)}
        for (x, y) in mask:
            edge = outline is not None and any((x + dx, y + dy) not in mask
                                               for dx in range(-width, width + 1)
                                               for dy in range(-width, width + 1)
                                               if abs(dx) + abs(dy) <= width)
            self.put(x, y, outline if edge else fill)

    def png(self):
        raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in self.pixels)
        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
        header = struct.pack(">IIBBBBB", self.width * self.frames, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                chunk(b"IEND", b""))


def polygon_inside(points):
    def inside(px, py):
        hit = False
        for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
            if (y1 > py) != (y2 > py) and px < x1 + (py - y1) * (x2 - x1) / (y2 - y1):
                hit = not hit
        return hit
    return inside


def draw_label(picture, x, y, scale, rgba, text):
    for i, letter in enumerate(text.upper()):
        bits = GLYPHS.get(letter, GLYPHS["?"])
        for row in range(5):
            for col in range(3):
                if bits[row * 3 + col] == "1":
                    for dy in range(scale):
                        for dx in range(scale):
                            picture.put(x + (i * 4 + col) * scale + dx, y + row * scale + dy, rgba)


def unpack_png(data):
    """An 8-bit RGB or RGBA PNG (rsvg-convert's, or a checked-in picture) as (width, height, rows
    of (r, g, b, a)); an RGB picture reads as opaque."""
    at, packed, width, height, channels = 8, b"", 0, 0, 4
    while at < len(data):
        size, = struct.unpack(">I", data[at:at + 4])
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + size]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                raise ValueError("not an 8-bit RGB or RGBA PNG")
            channels = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            packed += body
        at += 12 + size
    raw, stride, rows = zlib.decompress(packed), width * channels, []
    previous = bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up, corner = previous[i], previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        opaque = () if channels == 4 else (255,)
        rows.append([tuple(line[x * channels:(x + 1) * channels]) + opaque for x in range(width)])
        previous = line
    return width, height, rows


@functools.lru_cache(maxsize=None)
def render_svg(text, w, h):
    """The rows of an SVG drawn into w x h pixels; the same drawing at the same size is drawn once
    (starting rsvg-convert costs more than most drawings)."""
    done = subprocess.run(["rsvg-convert", "-f", "png", "-w", str(w), "-h", str(h)], input=text.encode(),
                          capture_output=True, check=True)
    return unpack_png(done.stdout)[2]


def draw_svg(picture, x, y, w, h, name, pairs):
    text = open(os.path.join(HERE, "svg", name + ".svg")).read()
    text = string.Template(text).substitute(dict(p.split("=", 1) for p in pairs))
    for dy, row in enumerate(render_svg(text, w, h)):
        for dx, rgba in enumerate(row):
            if rgba[3]:
                picture.put(x + dx, y + dy, rgba)


def optional_outline(words, at):
    outline = colour(words[at]) if len(words) > at else None
    width = int(words[at + 1]) if len(words) > at + 1 else 1
    return outline, width


def command(picture, words):
    kind = words[0]
    if kind == "frame":
        picture.origin = int(words[1]) * picture.width
    elif kind == "rect":
        x, y, w, h = map(float, words[1:5])
        outline, width = optional_outline(words, 6)
        picture.shape((x, y, x + w, y + h), lambda px, py: x <= px < x + w and y <= py < y + h,
                      colour(words[5]), outline, width)
    elif kind == "ellipse":
        cx, cy, rx, ry = map(float, words[1:5])
        outline, width = optional_outline(words, 6)
        picture.shape((cx - rx, cy - ry, cx + rx, cy + ry),
                      lambda px, py: ((px - cx) / rx) ** 2 + ((py - cy) / ry) ** 2 <= 1,
                      colour(words[5]), outline, width)
    elif kind == "poly":
        points = [tuple(map(float, p.split(","))) for p in words[4:]]
        xs, ys = [p[0] for p in points], [p[1] for p in points]
        picture.shape((min(xs), min(ys), max(xs), max(ys)), polygon_inside(points), colour(words[1]),
                      colour(words[2]), int(words[3]))
    elif kind == "checker":
        x, y, w, h, cell = map(int, words[1:6])
        one, two = colour(words[6]), colour(words[7])
        for py in range(y, y + h):
            for px in range(x, x + w):
                picture.put(px, py, one if ((px - x) // cell + (py - y) // cell) % 2 == 0 else two)
    elif kind == "label":
        draw_label(picture, int(words[1]), int(words[2]), int(words[3]), colour(words[4]), " ".join(words[5:]))
    elif kind == "svg":
        draw_svg(picture, int(words[1]), int(words[2]), int(words[3]), int(words[4]), words[5], words[6:])
    elif kind == "anim":
        picture.anim = words[1]
    elif kind == "script":
        picture.script.append(" ".join(words[1:]))
    elif kind == "reg":
        picture.reg = (int(words[1]), int(words[2]))
    else:
        raise ValueError("unknown command: " + kind)


def read(path):
    """The pictures of a description, each as its path, the line of its "picture" command, that
    command's words and the numbered command lines that draw it."""
    pictures = []
    with open(path) as f:
        for number, line in enumerate(f, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            if words[0] == "picture":
                pictures.append((path, number, words, []))
            elif pictures:
                pictures[-1][3].append((number, words))
            else:
                sys.exit("%s:%d: a command before the first picture" % (path, number))
    return pictures


def draw(described):
    """The picture drawn from its description; a mistake is an error naming its line."""
    path, number, words, commands = described
    try:
        frames = int(words[5]) if len(words) > 5 and words[4] == "frames" else 1
        picture = Picture(words[1], int(words[2]), int(words[3]), frames)
        for number, words in commands:
            command(picture, words)
    except (ValueError, IndexError, KeyError, subprocess.CalledProcessError) as error:
        raise ValueError("%s:%d: %s" % (path, number, error)) from None
    return picture


def write_animation(picture, out, anm):
    name = picture.anim
    # The reader looks for the image beside the animation file first.
    image = os.path.relpath(picture.name + ".png", os.path.dirname(name) or ".")
    lines = ["name " + os.path.basename(name), "source tools/art", "image " + image,
             "imagereg 0 0 %d %d" % (picture.width, picture.height)]
    lines += ["frame %d 0 %d %d reg %d %d" % ((k * picture.width, picture.width, picture.height) + picture.reg)
              for k in range(picture.frames)]
    if picture.script:
        lines += ["script"] + picture.script
    description = os.path.join(out, name + ".anmdesc")
    with open(description, "w") as f:
        f.write("\n".join(lines) + "\n")
    subprocess.run([anm, description, os.path.join(out, name + ".xml")], check=True)
    os.remove(description)


def draw_picture(described, out, anm):
    picture = draw(described)
    target = os.path.join(out, picture.name + ".png")
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with open(target, "wb") as f:
        f.write(picture.png())
    written = [picture.name + ".png"]
    if picture.anim:
        write_animation(picture, out, anm)
        written.append(picture.anim + ".xml")
    return written


def draw_all(descriptions, out, anm):
    # Each picture is drawn on whichever processor is free: drawing pixel by pixel is slow in
    # Python, and the descriptions differ much in size.
    pictures = [picture for path in descriptions for picture in read(path)]
    with concurrent.futures.ProcessPoolExecutor() as pool:
        try:
            done = pool.map(draw_picture, pictures, [out] * len(pictures), [anm] * len(pictures), chunksize=4)
            return [name for names in done for name in names]
        except ValueError as error:
            sys.exit(str(error))


def take_option(args, name, default):
    if name not in args:
        return default
    at = args.index(name)
    value = args[at + 1]
    del args[at:at + 2]
    return value


def main():
    args = sys.argv[1:]
    check = "--check" in args
    args = [a for a in args if a != "--check"]
    anm = take_option(args, "--anm", os.path.normpath(os.path.join(HERE, "../../build/bin/anm")))
    out = take_option(args, "--out", ASSETS)
    descriptions = args or sorted(os.path.join(HERE, n) for n in os.listdir(HERE) if n.endswith(".art"))
    if not check:
        draw_all(descriptions, out, anm)
        return 0
    out = tempfile.mkdtemp()
    try:
        stale = []
        for name in draw_all(descriptions, out, anm):
            checked_in = os.path.join(ASSETS, name)
            with open(os.path.join(out, name), "rb") as fresh:
                if not os.path.exists(checked_in) or open(checked_in, "rb").read() != fresh.read():
                    stale.append(name)
        for name in stale:
            print("out of date: assets/" + name + " (run tools/art/draw.py)")
        return 1 if stale else 0
    finally:
        shutil.rmtree(out)


if __name__ == "__main__":
    sys.exit(main())
