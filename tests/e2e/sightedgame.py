#!/usr/bin/env python3
"""A new player's first three story levels played by sight in a real X server (run it under xvfb-run
with a screen larger than 800 x 600): the pointer and the keyboard in through xdotool, the window's
pixels out, and nothing else while the game runs. It names a player, reads the opening comic, wins
level 1 of the first restaurant following its tutorial, then level 2, follows the shop's tutorial
and buys the upgrade it points at, and wins level 3: guests dragged onto the tables, their orders
read from the bubbles, the dishes made and served, the money taken and the dirty plates thrown
away. It stops at the shop that opens after level 3 and quits the game through its quit window.

It plays at a person's pace: at least REACTION seconds (1.5) pass between any two of its actions,
in the menus as in the levels, and it reads: each new text of the first level's tutorial and of
the shop's is read for 3 to 5 seconds (READING) before it acts on it. It does what the tutorial's
arrows point at once the screen shows that it can be done (an upgrade's button no longer grey and
locked), finding the arrows anywhere on the screen by their colour and shape. In play it queues
its clicks as a person does: it puts meat on a pan and takes the next order while the pan cooks,
and takes the meat off when the pan's bar shows it done.

What it knows is what a player learns of the screen: where the restaurant's tables, stations and
queue stand, and the sample pictures (the items in the bubbles and in the heroine's hands, the
pan's bar, the tutorial's arrow and panel, the markers over what the heroine is about to do). What
she holds is read from her hands, one thing a hand, whenever she stands still with nothing left to
do; while she is busy it counts her hands as they will be once she has done what it sent her for,
and checks each visit's effect on the screen. A click that shows nothing for a while (the game is
slow on a busy machine) is made again, and the markers over the object then say whether both
clicks were taken; a visit that showed no effect is taken back, and the player asks nothing more
of her until it has seen her hands. A screenshot of each step is kept in SHOTS (default
build/e2e-shots/sighted).

The saved progress after level 2, at the shop before level 3, is left in the data folder DATA
(the whole-game run can start from it).

Usage: xvfb-run -a -s "-screen 0 1280x1024x24" tests/e2e/sightedgame.py build/bin/brasswick DATA [SHOTS]
Needs xdotool and xwd (x11-apps); the shared driving is in xgame.py.
"""
import os
import random
import re
import shutil
import struct
import sys
import tempfile
import time

import wholegame as W
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "art"))
import draw  # noqa: E402  (the pictures' own reader)
from xgame import (TIMEOUT, Failure, before_other_work, busy_factor, check, click, count, game_environment, log_errors,
                   near, outcome, poll, send_close, x_server_pid, xdotool)

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
LEVEL_TIME = 600  # the longest story level, its tutorial, its panels and the last guests served and gone

# A person's pace: a look, a thought, then the hand. No two actions come closer than this, and a new
# text of the tutorial is read for a while first.
REACTION = 1.5
READING = (3.0, 5.0)


def stretch():
    """How much longer than on a quiet machine to wait for the game to show a click in play before
    making it again: by the machine's load, as the lane's limit stretches, up to three times."""
    return min(busy_factor(), 3.0)


# --- The sample pictures -----------------------------------------------------------------------

def read_png(path):
    """An 8-bit RGB or RGBA PNG as (width, height, rows of (r, g, b, a))."""
    with open(path, "rb") as picture:
        return draw.unpack_png(picture.read())


def fill(name):
    """The colour that most of a sample picture's opaque pixels have: what a player recognises it by."""
    counts = {}
    for row in read_png(os.path.join(ASSETS, name + ".png"))[2]:
        for pixel in row:
            if pixel[3] == 255:
                counts[pixel[:3]] = counts.get(pixel[:3], 0) + 1
    return max(counts, key=counts.get)


def picture_pixel(name, x, y):
    return read_png(os.path.join(ASSETS, name + ".png"))[2][y][x][:3]


def drawn(name, offset=(0, 0)):
    """A sample picture's opaque pixels as the game draws the picture about a point: (x, y) from
    that point, and the colour there."""
    width, height, rows = read_png(os.path.join(ASSETS, name + ".png"))
    dx, dy = offset[0] - width // 2, offset[1] - height // 2
    return {(x + dx, y + dy): pixel[:3] for y, row in enumerate(rows) for x, pixel in enumerate(row) if pixel[3] == 255}


# --- What the first restaurant shows, in game pixels (its tables, stations and queue stand where
# the sample set puts them) -------------------------------------------------------------------

TABLES = [180, 290, 400, 510]  # each table's chair; the guest's seat is at y 321
SEAT_Y = 321
QUEUE_X = 60
QUEUE_FEET = [470, 410, 350, 290]  # the waiting places at the door, from the newest group's up
MEMBER_STEP = 22  # how far right the next guest of a group stands
COUNTER = (300, 168)  # the cook's counter: an order for the cook's dish
PLATE_PLACE = (384, 168)  # where the cook puts the dish
RAW = {"left": (40, 132), "right": (680, 132)}  # the raw meat beside each pan
PAN = {"left": (48, 72), "right": (704, 72)}  # the pans that cook it
DONUTS = (112, 168)
BIN = (758, 522)
TUTORIAL_CARD = (334, 0, 634, 96)  # the first level's tutorial text stands above the counter

# What a hand or a bubble holds, by the game's item codes: a dish is a plate (100) with its parts.
COOK_DISH, DONUT, DIRTY = 10, 3, 2
LEFT_PART, RIGHT_PART, PLATE = 1000, 10000, 100
DISH, RIGHT_DISH, BOTH_DISH = PLATE + LEFT_PART, PLATE + RIGHT_PART, PLATE + LEFT_PART + RIGHT_PART
RAW_MEAT = {"left": "raw left", "right": "raw right"}
BURNT = "burnt"
PART = {"left": LEFT_PART, "right": RIGHT_PART}
PART_OFFSET = {LEFT_PART: (-8, -7), RIGHT_PART: (8, 2)}  # a dish's parts on its plate (assets/config/items.xml)
# Her hands as she stands, from the top left corner of her hair (a block of 18 x 5 pixels): hand 0
# on the right, hand 1 on the left. As she breathes her head moves a pixel, her hands stay.
HAIR = (18, 5)
HANDS = [(27, 22), (-9, 22)]
PAN_ITEM = {side: (x + 12, y + 10) for side, (x, y) in PAN.items()}  # where a pan shows what lies in it


class Pictures:
    """The colours that tell the sample pictures apart."""

    def __init__(self):
        self.items = {COOK_DISH: fill("restaurants/1/items/mc_item01"), LEFT_PART: fill("restaurants/1/items/ml_item01"),
                      RIGHT_PART: fill("restaurants/1/items/mr_item01"), DONUT: fill("restaurants/1/items/snack_bottom01")}
        self.hair = picture_pixel("zib/stand", 20, 4)
        # What may lie in her hands, as each thing is drawn there.
        items, common = "restaurants/1/items/", "restaurants/common/items/"
        plate = drawn(common + "empty_plate01")
        parts = {code: drawn(items + name, PART_OFFSET[code]) for code, name in ((LEFT_PART, "ml_item01"),
                                                                                (RIGHT_PART, "mr_item01"))}
        self.held = [(DISH, {**plate, **parts[LEFT_PART]}), (RIGHT_DISH, {**plate, **parts[RIGHT_PART]}),
                     (BOTH_DISH, {**plate, **parts[LEFT_PART], **parts[RIGHT_PART]}),
                     (DIRTY, drawn(common + "dirty_plate01")), (DONUT, drawn(items + "snack_bottom01")),
                     (COOK_DISH, drawn(items + "mc_item01")), (RAW_MEAT["left"], drawn(items + "ml_item_raw01")),
                     (RAW_MEAT["right"], drawn(items + "mr_item_raw01")), (BURNT, drawn(items + "ml_item_bad01")),
                     (BURNT, drawn(items + "mr_item_bad01"))]
        self.burnt = {side: drawn(items + "m%s_item_bad01" % side[0]) for side in PAN}
        self.arrow = fill("ui/surfaces/tutorial_arrow1")
        self.hint = fill("ui/surfaces/panel_tutorial")
        self.bubble = fill("customers/cloud")
        self.plate = fill("restaurants/common/items/dirty_plate01")
        self.stain = picture_pixel("restaurants/common/items/dirty_plate01", 14, 10)
        self.marker = fill("restaurants/pointer")
        self.marker_size = sum(pixel[3] == 255 and pixel[:3] == self.marker
                               for row in read_png(os.path.join(ASSETS, "restaurants/pointer.png"))[2] for pixel in row)
        self.win = fill("ui/panels/panel_win")
        self.fail = fill("ui/panels/panel_fail")
        self.green = fill("progress/progress_green_strip")
        self.red = fill("progress/progress_red_strip")
        self.bar_back = fill("progress/progress_back")
        self.bar_length = bar_length("progress/progress_green_strip")
        # Restaurant 1's guests: skin (a raised arm asks to pay), hair and trousers.
        kinds = ("01", "02", "03")
        self.skins = {picture_pixel("customers/%s/stand_happy" % kind, 20, 18) for kind in kinds}
        self.trousers = {picture_pixel("customers/%s/stand_happy" % kind, 14, 80) for kind in kinds}
        self.figure = self.skins | self.trousers | {picture_pixel("customers/%s/stand_happy" % kind, 20, 7)
                                                     for kind in kinds}


def bar_length(name):
    """How long the bar's last frame is: the bar of a pan whose meat is done."""
    width, height, rows = read_png(os.path.join(ASSETS, name + ".png"))
    frames = width // 60
    row = rows[height // 2][(frames - 1) * 60:frames * 60]
    return sum(pixel[3] == 255 for pixel in row)


# --- Looking at the screen -----------------------------------------------------------------------

class View:
    """One look at the window, with a quick search for the pixels of one colour."""
    patterns = {}

    def __init__(self, shot):
        self.shot = shot

    def __getitem__(self, point):
        return self.shot[point]

    def save_png(self, path):
        self.shot.save_png(path)

    def pattern(self, colour, slack):
        """The bytes of a pixel of about that colour, as xwd lays it out."""
        key = (colour, slack, self.shot.order)
        if key not in self.patterns:
            ranges = [b"[" + re.escape(bytes([max(c - slack, 0)])) + b"-" + re.escape(bytes([min(c + slack, 255)])) + b"]"
                      for c in colour]
            red, green, blue = ranges
            body = blue + green + red + b"." if self.shot.order == "<I" else b"." + red + green + blue
            self.patterns[key] = re.compile(body, re.DOTALL)
        return self.patterns[key]

    def colours(self, box):
        """The colour of each point of the box (left, top, right, bottom)."""
        left, top = max(box[0], 0), max(box[1], 0)
        right, bottom = min(box[2], self.shot.width), min(box[3], self.shot.height)
        words = self.shot.order[0] + "%dI" % (right - left)
        found = {}
        for y in range(top, bottom):
            row = struct.unpack_from(words, self.shot.data, self.shot.start + y * self.shot.line + left * 4)
            for x, word in enumerate(row, left):
                found[x, y] = ((word >> 16) & 255, (word >> 8) & 255, word & 255)
        return found

    def find(self, colour, box, slack=2):
        """The points of the box (left, top, right, bottom) that have about that colour."""
        left, top, right, bottom = box
        top, bottom = max(top, 0), min(bottom, self.shot.height)
        line, start = self.shot.line, self.shot.start
        rows = self.shot.data[start + top * line:start + bottom * line]
        points = []
        for match in self.pattern(colour, slack).finditer(rows):
            at = match.start()
            if at % 4 == 0:
                x = at % line // 4
                if left <= x < right:
                    points.append((x, top + at // line))
        return points


def pixels_near(shot, box, colours, slack=6):
    """How many pixels in the box (left, top, right, bottom) have one of the colours."""
    left, top, right, bottom = box
    found = 0
    for y in range(max(top, 0), min(bottom, 600)):
        for x in range(max(left, 0), min(right, 800)):
            pixel = shot[x, y]
            if any(near(pixel, colour, slack) for colour in colours):
                found += 1
    return found


def around(point, half_width, half_height):
    x, y = point
    return x - half_width, y - half_height, x + half_width, y + half_height


def likeness(colours, picture, point):
    """How much of a picture drawn about the point (or a pixel beside it) shows there: the share of
    its opaque pixels that have their own colour."""
    best = 0.0
    for ox in (-1, 0, 1):
        for oy in (-1, 0, 1):
            x, y = point[0] + ox, point[1] + oy
            same = sum(colours.get((x + dx, y + dy)) == colour for (dx, dy), colour in picture.items())
            best = max(best, same / len(picture))
    return best


def still(head, before):
    """She stands where she stood: her head has not moved but as she breathes."""
    return head is not None and before is not None and head[0] == before[0] and abs(head[1] - before[1]) <= 1


def components(points):
    """The points in groups that touch."""
    left = set(points)
    groups = []
    while left:
        seed = left.pop()
        group, edge = [seed], [seed]
        while edge:
            x, y = edge.pop()
            for neighbour in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                if neighbour in left:
                    left.remove(neighbour)
                    group.append(neighbour)
                    edge.append(neighbour)
        groups.append(group)
    return groups


def ink(view, card):
    """A tutorial's text as ink on its card (whose top left corner is given), right of the portrait:
    which of a grid of points are dark."""
    left, top = card
    return tuple(max(view[x, y]) < 110 for y in range(top + 8, top + 88, 2) for x in range(left + 84, left + 286, 3))


def arrow_of(shape):
    """The tip of an arrow's shape and the way it points: the tip is its narrow end (the other end
    is the shaft, which the edge of the screen may cut)."""
    xs, ys = [x for x, _ in shape], [y for _, y in shape]
    vertical = max(ys) - min(ys) >= max(xs) - min(xs)
    along, across = (ys, xs) if vertical else (xs, ys)
    widths = {}
    for position in along:
        widths[position] = widths.get(position, 0) + 1
    first, last = min(along), max(along)
    forward = sum(widths.get(last - k, 0) for k in range(4)) < sum(widths.get(first + k, 0) for k in range(4))
    end = last if forward else first
    middle = sum(a for a, b in zip(across, along) if b == end) / widths[end]
    sign = 1 if forward else -1
    return ((middle, end), (0, sign)) if vertical else ((end, middle), (sign, 0))


def arrows(view, colour):
    """Every tutorial arrow on the screen: (tip, direction)."""
    found = []
    for shape in components(view.find(colour, (0, 0, 800, 548), slack=3)):
        if len(shape) >= 500:  # an arrow, not the heroine's small marker
            found.append(arrow_of(shape))
    return found


class Table:
    """One table as the player sees it: who sits there and what the bubble above asks for."""

    def __init__(self, index):
        self.index, self.x = index, TABLES[index]
        self.seat = (self.x, SEAT_Y - 30)  # where a dragged guest is let go
        self.tray = (self.x + 40, 320)  # a click here serves, takes the money or the plate
        self.bubble = around((self.x + 30, 215), 26, 20)
        self.item = around((self.x + 30, 215), 16, 12)  # the wanted item, inside the bubble
        self.body = (self.x - 14, SEAT_Y - 62, self.x + 14, SEAT_Y - 36)  # head and shoulders
        self.arm = (self.x + 11, SEAT_Y - 52, self.x + 17, SEAT_Y - 32)  # a hand raised to pay
        self.plate = around((self.x + 38, 317), 10, 6)

    def guest(self, shot, pictures):
        return pixels_near(shot, self.body, pictures.figure) >= 20

    def order(self, shot, pictures):
        """What the bubble shows, or None (no bubble, or one that is fading)."""
        if pixels_near(shot, self.bubble, [pictures.bubble], slack=4) < 400:
            return None
        counts = {code: pixels_near(shot, self.item, [colour]) for code, colour in pictures.items.items()}
        if counts[LEFT_PART] >= 8 and counts[RIGHT_PART] >= 8:
            return BOTH_DISH
        code = max(counts, key=counts.get)
        if counts[code] < 12:
            return None
        return PLATE + code if code in (LEFT_PART, RIGHT_PART) else code

    def paying(self, shot, pictures):
        return pixels_near(shot, self.arm, pictures.skins) >= 40

    def has_plate(self, shot, pictures):
        return pixels_near(shot, self.plate, [pictures.plate], slack=4) >= 20

    def dirty(self, shot, pictures):
        """A plate left on the table once the guest has gone."""
        return not self.guest(shot, pictures) and self.has_plate(shot, pictures)


class Screen:
    """What the player reads off one look at a running level."""

    def __init__(self, view, pictures, tables):
        self.view, self.pictures, self.tables = view, pictures, tables
        self.cache = {}

    def once(self, key, work):
        if key not in self.cache:
            self.cache[key] = work()
        return self.cache[key]

    def guest(self, table):
        return self.once(("guest", table.index), lambda: table.guest(self.view, self.pictures))

    def order(self, table):
        return self.once(("order", table.index), lambda: table.order(self.view, self.pictures))

    def paying(self, table):
        return self.once(("paying", table.index), lambda: self.guest(table) and table.paying(self.view, self.pictures))

    def dirty(self, table):
        return self.once(("dirty", table.index), lambda: table.dirty(self.view, self.pictures))

    def free(self, table):
        return not self.guest(table) and not self.dirty(table)

    def wishes(self):
        return [code for code in (self.order(table) for table in self.tables) if code]

    def queue(self):
        """The groups waiting at the door, oldest first: (where to pick the group up, how many)."""
        def scan():
            groups = []
            for feet in reversed(QUEUE_FEET):
                size = 0
                while size < 3 and self.standing(QUEUE_X + MEMBER_STEP * size, feet - 45):
                    size += 1
                if size:
                    groups.append(((QUEUE_X, feet - 45), size))
            return groups
        return self.once("queue", scan)

    def standing(self, x, chest):
        """A guest's head and legs about the point of the chest."""
        return pixels_near(self.view, (x - 10, chest - 45, x + 10, chest - 25), self.pictures.skins) >= 60 and \
            pixels_near(self.view, (x - 12, chest + 20, x + 12, chest + 45), self.pictures.trousers) >= 40

    def pan(self, side):
        """The pan's state as its bar shows it: empty, cooking, done (a full green bar) or burning (red);
        burnt once the bar has gone and the meat lies black in the pan."""
        def read():
            x, y = PAN[side]
            box = (x - 45, y - 28, x + 70, y - 4)
            if self.view.find(self.pictures.red, box):
                return "burning"
            green = [px for px, _ in self.view.find(self.pictures.green, box)]
            if green and max(green) - min(green) + 1 >= self.pictures.bar_length - 3:
                return "done"
            if green or self.view.find(self.pictures.bar_back, box):
                return "cooking"
            colours = self.view.colours(around(PAN_ITEM[side], 16, 16))
            # Flames and the basket cover part of it.
            return "burnt" if likeness(colours, self.pictures.burnt[side], PAN_ITEM[side]) >= 0.35 else "empty"
        return self.once(("pan", side), read)

    def head(self):
        """Where she stands, as the top left corner of her hair; None when it does not show as it does
        while she stands or walks down. Nothing she holds covers the top of her head."""
        def read():
            rows = {}
            for x, y in self.view.find(self.pictures.hair, (0, 100, 800, 548), slack=0):
                rows.setdefault(y, set()).add(x)
            tops = [(min(xs), y) for y, xs in sorted(rows.items()) if len(xs) == HAIR[0]
                    and max(xs) - min(xs) == HAIR[0] - 1
                    and all(rows.get(y + k) == xs for k in range(1, HAIR[1]))]
            return tops[0] if len(tops) == 1 else None
        return self.once("head", read)

    def hands(self):
        """What each of her hands holds, hand 0 first, seen where her hands are while she stands; None
        when that cannot be told."""
        def read():
            head = self.head()
            if head is None:
                return None
            points = [(head[0] + dx, head[1] + dy) for dx, dy in HANDS]
            colours = self.view.colours((head[0] - 40, head[1], head[0] + 58, head[1] + 44))
            held = [self.held(colours, point) for point in points]
            return None if None in held else held
        return self.once("hands", read)

    def held(self, colours, point):
        """The thing whose picture shows at a hand, 0 for none, None when it is not clear."""
        scores = sorted(((likeness(colours, picture, point), code) for code, picture in self.pictures.held),
                        key=lambda score: score[0], reverse=True)
        best, code = scores[0]
        runner_up = max(score for score, other in scores if other != code)
        if best >= 0.6 and best - runner_up >= 0.15:
            return code
        return 0 if best < 0.3 else None

    def bin(self):
        return self.once("bin", lambda: tuple(self.view.colours(around(BIN, 16, 20)).values()))

    def dish_ready(self):
        return self.once("dish", lambda: pixels_near(self.view, around(PLATE_PLACE, 14, 10),
                                                     [self.pictures.items[COOK_DISH]]) >= 10)

    def markers(self, point):
        """How many times the heroine is to visit the object, as its markers show it (one for the
        first visit, a second beside it for another): 0, 1 or 2."""
        def count():
            x, y = point
            # A kitchen object's markers stand just above it, a table's above its guest's head.
            box = (x - 16, y - 54, x + 40, y - 14) if y < SEAT_Y - 60 else (x - 16, y - 90, x + 34, y - 50)
            found = len(self.view.find(self.pictures.marker, box, slack=2))
            return 0 if found < 40 else 1 if found < 1.35 * self.pictures.marker_size else 2
        return self.once(("markers", point), count)

    def marked(self, point):
        return self.markers(point) > 0

    def tutorial(self):
        return self.once("tutorial", lambda: len(self.view.find(self.pictures.hint, TUTORIAL_CARD)) > 12000)

    def text(self):
        return self.once("text", lambda: ink(self.view, TUTORIAL_CARD[:2]))

    def arrows(self):
        return self.once("arrows", lambda: arrows(self.view, self.pictures.arrow))

    def finished(self):
        return self.once("finished", lambda: self.won() or
                         len(self.view.find(self.pictures.fail, (300, 240, 500, 360), slack=3)) > 5000)

    def won(self):
        return len(self.view.find(self.pictures.win, (300, 240, 500, 360), slack=3)) > 5000


# --- The hands: what the heroine will hold once she has done what she was asked -------------------

def part_free(dish, part):
    return (dish - PLATE) % (10 * part) < part


def wanted(code, wishes):
    """Whether a guest wants the dish, or it is on its way to one a guest wants: each of its parts is
    a part of that guest's dish (an empty plate is nobody's)."""
    def digit(dish, unit):
        return (dish % (10 * unit)) // unit
    dish = isinstance(code, int) and code > PLATE
    return any(wish == code or (dish and wish > PLATE and all(
        digit(code, unit) in (0, digit(wish, unit)) for unit in PART.values())) for wish in wishes)


def gather(hands):
    """What she holds in one hand is in hand 0, before she takes something and after each visit."""
    if not hands[0] and hands[1]:
        hands[0], hands[1] = hands[1], 0


def take_part(hands, part, wishes):
    """A cooked part comes into her hands as the game's hand rules lay it: on the hand whose dish it
    makes wanted, else on a dish nobody wants or an empty hand (a new plate), else on any dish."""
    gather(hands)

    def fits(item):
        return item == 0 or (isinstance(item, int) and item >= PLATE and part_free(item, part))
    choices = [lambda item: wanted((item or PLATE) + part, wishes), lambda item: not wanted(item or PLATE, wishes),
               lambda item: item != 0]
    for choice in choices:
        for h, item in enumerate(hands):
            if fits(item) and choice(item):
                hands[h] = (item or PLATE) + part
                return True
    return False


def take_single(hands, item):
    gather(hands)
    for h in range(2):
        if not hands[h]:
            hands[h] = item
            return True
    return False


def throw(hands):
    """The bin takes dirty plates and burnt meat, or everything when she holds neither."""
    waste = [h for h in range(2) if hands[h] in (DIRTY, BURNT)]
    for h in waste or range(2):
        hands[h] = 0


# --- The player ----------------------------------------------------------------------------------

class Visit:
    """An object the heroine was sent to; her hands as they will be after it, and how the screen shows
    that it was done (None: nothing to see)."""

    def __init__(self, what, point, change, effect, undo):
        self.what, self.point, self.change, self.effect, self.undo = what, point, change, effect, undo
        self.seen_marker = False
        self.sent = time.monotonic()


class Player:
    """Plays a level by what the window shows."""

    def __init__(self, game, pictures, name, reading):
        self.game, self.pictures, self.name = game, pictures, name
        self.tables = [Table(k) for k in range(len(TABLES))]
        self.steps = 0
        self.began = time.monotonic()
        self.last_action = 0.0
        self.hands = [0, 0]
        self.visits = []
        self.pans = {"left": None, "right": None}  # the dish each pan's meat is for
        self.ordered = []  # dishes on their way that are not in her hands yet, and since when
        self.reading, self.text, self.read_until = reading, None, 0.0
        self.tried = {}
        self.doubt = False  # her hands are not what they seem: a visit showed no effect, or more were made than sent
        self.idle_since = None
        self.last_head = self.last_seen = None
        self.paid = [0.0] * len(TABLES)
        self.wanted_at = {}  # what she holds: since when, or since a guest last showed that they want it
        self.refused = {}

    # --- seeing and pointing ---

    def look(self):
        return Screen(View(self.game.look()), self.pictures, self.tables)

    def pace(self):
        """Waits out the reaction time since the last action."""
        rest = self.last_action + REACTION - time.monotonic()
        if rest > 0:
            time.sleep(rest)

    def press(self, point):
        self.pace()
        click(self.game.window, point)
        self.last_action = time.monotonic()

    def keep(self, what, screen=None):
        self.note(what)
        self.steps += 1
        self.game.keep("%s-%03d-%s" % (self.name, self.steps, what), screen.view if screen else None)

    def note(self, what):
        print("  %s %5.1f s: %s  (hands %s)" % (self.name, time.monotonic() - self.began, what, self.hands))
        sys.stdout.flush()

    def send(self, what, point, change=None, effect=None, tries=3):
        """Clicks an object for the heroine to visit; answers whether the click took, as the markers
        over the object, the visit's effect or her hands changed where she stands show it. Her hands
        are counted as they will be after the visit. A click that shows nothing for a while is made
        again; two markers then say that the first was taken too, late, and each is a visit. A click
        whose visit may show nothing (an order to the cook) is made once: her marker is gone at once
        when she stands beside the object."""
        before = self.look()
        # With nothing else to do she acts on a click at once where she stands or a step away, and her
        # marker may not show: then her hands show it.
        held = before.hands() if not self.visits and still(before.head(), self.last_head) else None
        for attempt in range(tries):
            self.press(point)
            deadline = time.monotonic() + 2.0 * stretch()
            head = None
            while time.monotonic() < deadline:
                screen = self.look()
                markers = screen.markers(point)
                acted = held is not None and still(screen.head(), head) and screen.hands() not in (None, held)
                head = screen.head()
                if markers or acted or (effect and effect(screen)):
                    for visit in range(2 if attempt and markers == 2 else 1):
                        self.visit(what, point, change, effect, markers > 0)
                    self.keep(what, screen)
                    return True
                if screen.finished():
                    return False
            print("  %s: the click on %s did not take%s" % (self.name, what, "; again" if attempt + 1 < tries else ""))
        self.refused[point] = time.monotonic()
        return tries == 1

    def visit(self, what, point, change, effect, marked):
        """A visit she will make: her hands counted as they will be after it."""
        before = list(self.hands)
        if change and change(self.hands) is False:
            self.doubt = True  # a visit her hands cannot make: the game drops what she was sent for
        gather(self.hands)
        after = list(self.hands)
        visit = Visit(what, point, change, effect, lambda hands: self.undo(hands, before, after))
        visit.seen_marker = marked
        same = [k for k, other in enumerate(self.visits) if other.point == point]
        if same:
            self.doubt = True  # the first of two visits takes both markers away
        self.visits.insert(same[-1] + 1 if same else len(self.visits), visit)

    @staticmethod
    def undo(hands, before, after):
        """What the visit would have changed in her hands is put back as it was."""
        for h in range(2):
            if hands[h] == after[h]:
                hands[h] = before[h]

    def follow_visits(self, screen):
        """The heroine's visits, in the order given: one whose markers have gone has been made; one
        that left no effect on the screen is taken back out of her hands, which are then in doubt
        until they are seen."""
        for visit in list(self.visits):
            if screen.markers(visit.point) > sum(other.point == visit.point for other in self.visits):
                # A click made again was taken twice after all: she goes there twice.
                self.visit(visit.what, visit.point, visit.change, visit.effect, True)
                self.note("%s: two markers; both clicks taken" % visit.what)
        while self.visits:
            visit = self.visits[0]
            if screen.marked(visit.point):
                visit.seen_marker = True
                if time.monotonic() - visit.sent < 40:
                    return
            elif not visit.seen_marker and time.monotonic() - visit.sent < 1.5 * stretch():
                return
            self.visits.pop(0)
            if visit.effect and visit.effect(screen) is False:
                # The effect may come a moment after she turns away: look again before giving up.
                time.sleep(0.5)
                if visit.effect(self.look()) is False:
                    visit.undo(self.hands)
                    self.doubt = True
                    self.note("%s showed no effect; taken back" % visit.what)

    def see_hands(self, screen):
        """Her hands as the screen shows them once she has done all she was sent to do and stands
        still: what two looks in a row show in her hands is what she holds."""
        head = screen.head()
        standing, self.last_head = still(head, self.last_head), head
        seen = screen.hands() if standing and not self.visits else None
        if seen is None or seen != self.last_seen:
            self.last_seen = seen
            return
        if sorted(seen, key=str) != sorted(self.hands, key=str):
            self.keep("hands-seen-" + "-".join(str(item).replace(" ", "_") for item in seen), screen)
        self.hands = list(seen)
        self.doubt = False
        self.idle_since = None

    def in_doubt(self):
        """Her hands are in doubt: nothing more is asked of her until she has done what she was sent
        to do and her hands are seen, or they cannot be seen for a while where she stands."""
        if not self.doubt:
            return False
        if self.visits:
            self.idle_since = None
            return True
        self.idle_since = self.idle_since or time.monotonic()
        if time.monotonic() < self.idle_since + 4 * stretch():
            return True
        self.doubt = False
        self.idle_since = None
        return False

    def busy(self, point):
        """She is on her way there, or a click there was refused a moment ago."""
        return any(visit.point == point for visit in self.visits) or time.monotonic() < self.refused.get(point, 0) + 5

    # --- the jobs ---

    def seat(self, screen, chest, size, first_table=None):
        """Drags the group at the door onto a row of free tables, as slowly as a hand moves."""
        free = [screen.free(table) and not self.busy(table.tray) for table in self.tables]
        starts = [k for k in range(len(self.tables) - size + 1) if all(free[k:k + size])]
        if first_table is not None:
            starts = [k for k in starts if k == first_table]
        if not starts:
            return False
        table = self.tables[starts[0]]
        for attempt in range(3):
            self.pace()
            x, y = chest
            xdotool("mousemove", "--window", self.game.window, x, y)
            time.sleep(0.3)  # the hand comes to rest on the guest, who raises an arm
            xdotool("mousedown", 1)
            for step in range(1, 9):
                xdotool("mousemove", "--window", self.game.window, x + (table.seat[0] - x) * step // 8,
                        y + (table.seat[1] - y) * step // 8)
                time.sleep(0.03)
            xdotool("mouseup", 1)
            self.last_action = time.monotonic()
            deadline = time.monotonic() + 1.5 * stretch()
            while time.monotonic() < deadline:
                after = self.look()
                if after.guest(table):
                    self.keep("seated-%d-of-%d" % (table.index + 1, size), after)
                    return True
            print("  %s: the guests did not sit at table %d; dragging again" % (self.name, table.index + 1))
        return False

    def serve(self, table, code):
        """The dish to the guest."""
        def served(hands):
            hands[hands.index(code)] = 0
        if self.send("serve-%d" % (table.index + 1), table.tray, served,
                     lambda s, t=table: s.order(t) != code or not s.guest(t)):
            return True
        self.doubt = True
        return False

    def raw(self, side):
        raw = RAW_MEAT[side]
        return self.send("raw-" + side, RAW[side], lambda hands: take_single(hands, raw))

    def pan_on(self, side, owner):
        raw = RAW_MEAT[side]
        if self.send("pan-" + side, PAN[side], lambda hands: hands.__setitem__(hands.index(raw), 0),
                     lambda s: s.pan(side) != "empty"):
            self.pans[side] = owner
            return True
        return False

    def put_on(self, side, owner):
        """Raw meat from beside the pan, then onto the pan."""
        return self.raw(side) and self.pan_on(side, owner)

    def take_off(self, screen, side):
        owner = self.pans[side]
        wishes = screen.wishes()
        burnt = screen.pan(side) == "burnt"

        def taken(hands):
            return take_single(hands, BURNT) if burnt else take_part(hands, PART[side], wishes)
        if not self.send("take-" + side, PAN[side], taken, lambda s: s.pan(side) == "empty"):
            return False
        self.pans[side] = None
        if owner not in self.pans.values():  # a dish of two parts has both
            self.forget(owner)
        return True

    def order_from_cook(self):
        if self.send("counter", COUNTER, tries=1):
            self.ordered.append((COOK_DISH, time.monotonic()))
            return True
        return False

    def pick_up_dish(self):
        if self.send("cook's-dish", PLATE_PLACE, lambda hands: take_single(hands, COOK_DISH),
                     lambda s: not s.dish_ready()):
            self.forget(COOK_DISH)
            return True
        return False

    def collect(self, screen, table):
        """The money, and with it the plate the guest leaves (a donut leaves none); the guest waves on
        the way out for a while, so the table is left alone then."""
        self.paid[table.index] = time.monotonic()
        plate = table.has_plate(screen.view, self.pictures)
        return self.send("money-%d" % (table.index + 1), table.tray,
                         lambda hands: take_single(hands, DIRTY) if plate else None, lambda s, t=table: not s.paying(t))

    def clear(self, table):
        return self.send("plate-%d" % (table.index + 1), table.tray, lambda hands: take_single(hands, DIRTY),
                         lambda s, t=table: not s.dirty(t))

    def to_bin(self):
        """The bin shows each throw: its rubbish grows, or it empties."""
        bin_before = self.look().bin()
        return self.send("bin", BIN, throw, lambda s: s.bin() != bin_before)

    # --- the level ---

    def play(self, limit=LEVEL_TIME):
        """Plays until the level's end panel shows; answers whether the level was won."""
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            screen = self.look()
            if screen.finished():
                self.keep("end", screen)
                return screen.won()
            self.follow_visits(screen)
            self.see_hands(screen)
            if screen.tutorial():
                self.follow_tutorial(screen)
            elif self.in_doubt():
                pass
            elif time.monotonic() >= self.last_action + REACTION:
                self.act(screen)
            time.sleep(0.1)
        raise Failure("the level did not end")

    def in_hands(self, code):
        return self.hands.count(code)

    def free_hands(self):
        return self.hands.count(0)

    def coming(self, code):
        """Dishes of that code on their way: in her hands, on the pans, at the cook's."""
        return self.in_hands(code) + sum(1 for ordered, _ in self.ordered if ordered == code)

    def forget(self, code):
        for entry in self.ordered:
            if entry[0] == code:
                self.ordered.remove(entry)
                return

    def act(self, screen):
        """One action, the most urgent the screen shows."""
        wishes = screen.wishes()
        # A dish that has not come after a long while is not coming (the cook never heard, the meat
        # burnt): it is made again.
        self.ordered = [(code, since) for code, since in self.ordered if time.monotonic() < since + 45]
        for table in self.tables:  # a dish in hand to a guest who wants it
            code = screen.order(table)
            if code and self.in_hands(code) and not self.busy(table.tray):
                return self.serve(table, code)
        for side in PAN:  # meat done, before it burns; burnt meat, for the bin
            state = screen.pan(side)
            room = take_single(list(self.hands), BURNT) if state == "burnt" else \
                take_part(list(self.hands), PART[side], wishes)
            if state in ("done", "burning", "burnt") and room and not self.busy(PAN[side]):
                return self.take_off(screen, side)
            if state == "empty" and self.pans[side] is not None and not self.busy(PAN[side]):
                self.forget(self.pans[side])  # the meat never went on
                self.pans[side] = None
        if screen.dish_ready() and self.free_hands() and not self.busy(PLATE_PLACE) and COOK_DISH in wishes:
            return self.pick_up_dish()
        for table in self.tables:  # with a hand free for the plate the guest leaves
            if screen.paying(table) and self.free_hands() and not self.busy(table.tray) and \
                    time.monotonic() > self.paid[table.index] + 8:
                return self.collect(screen, table)
        groups = screen.queue()
        if groups and self.seat(screen, *groups[0]):
            return
        for side, raw in RAW_MEAT.items():  # raw meat in hand goes onto its pan
            if raw in self.hands and screen.pan(side) == "empty" and self.pans[side] is None and \
                    not self.busy(PAN[side]):
                owner = next((code for code in wishes if code in (PLATE + PART[side], BOTH_DISH)), None)
                if owner:
                    self.ordered.append((owner, time.monotonic()))
                return self.pan_on(side, owner)
        # A bubble hidden for a moment (she walks in front of it) does not make a dish unwanted.
        now = time.monotonic()
        self.wanted_at = {item: since for item, since in self.wanted_at.items() if item in self.hands}
        for item in self.hands:
            if wanted(item, wishes) or item not in self.wanted_at:
                self.wanted_at[item] = now
        unwanted = [item for item in self.hands if item in (DIRTY, BURNT) or item and now > self.wanted_at[item] + 4
                    and not (item in RAW_MEAT.values() and self.free_hands())]
        if unwanted and not self.free_hands() and not self.busy(BIN):
            return self.to_bin()  # nobody wants what fills her hands
        # A guest she is on her way to serve still shows the wish until the dish is set down.
        waiting = [screen.order(table) for table in self.tables if screen.order(table) and not self.busy(table.tray)]
        if self.start_order(screen, waiting):
            return
        if self.free_hands():
            for table in self.tables:
                if screen.dirty(table) and not self.busy(table.tray):
                    return self.clear(table)
        if unwanted and not self.busy(BIN) and not self.visits:
            return self.to_bin()

    def start_order(self, screen, wishes):
        """Makes a wanted dish that is not on its way yet."""
        for code in wishes:
            if wishes.count(code) <= self.coming(code):
                continue
            if code == COOK_DISH:
                return self.order_from_cook()
            if code == DONUT and self.free_hands():
                return self.send("donut", DONUTS, lambda hands: take_single(hands, DONUT))
            sides = [side for side in PAN if code in (PLATE + PART[side], BOTH_DISH)]
            ready = [side for side in sides if screen.pan(side) == "empty" and self.pans[side] is None]
            if sides and len(ready) == len(sides) and self.free_hands() >= 1:
                self.ordered.append((code, time.monotonic()))
                for side in ready:
                    if not self.put_on(side, code):
                        break
                return True
        return False

    # --- the tutorial ---

    def follow_tutorial(self, screen):
        """Reads each new text, then does what its arrows point at when the screen shows it can be done."""
        text = screen.text()
        if text != self.text:
            self.text, self.read_until = text, time.monotonic() + self.reading()
            self.tried = {}
            self.keep("tutorial-text", screen)
            return
        if time.monotonic() < max(self.read_until, self.last_action + REACTION):
            return
        for tip, direction in screen.arrows():
            target = pointed_at(tip, direction)
            if target and time.monotonic() > self.tried.get(target, 0) + 8 and self.tutorial_act(screen, target):
                self.tried[target] = time.monotonic()
                return

    def tutorial_act(self, screen, target):
        kind, which = target
        wishes = screen.wishes()
        if kind == "queue":
            groups = screen.queue()
            return bool(groups) and self.seat(screen, *groups[0])
        if kind == "table":
            table = self.tables[which]
            code = screen.order(table)
            if code and self.in_hands(code):
                return self.serve(table, code)
            if screen.paying(table):
                return self.collect(screen, table)
            if screen.dirty(table) and self.free_hands():
                return self.clear(table)
            return False
        if kind == "counter":
            return COOK_DISH in wishes and not self.coming(COOK_DISH) and self.order_from_cook()
        if kind == "plate place":
            return screen.dish_ready() and self.pick_up_dish()
        if kind == "raw":
            return RAW_MEAT[which] not in self.hands and self.free_hands() and self.raw(which)
        if kind == "pan":
            if RAW_MEAT[which] in self.hands:
                owner = PLATE + PART[which]
                self.ordered.append((owner, time.monotonic()))
                return self.pan_on(which, owner)
            return screen.pan(which) in ("done", "burning") and self.free_hands() and self.take_off(screen, which)
        if kind == "bin":
            return any(self.hands) and self.to_bin()
        return False  # something to look at


# The objects an arrow may point at: a point of each, where the arrow's tip lands near it.
TARGETS = [(("queue", None), (QUEUE_X, QUEUE_FEET[0] - 75)), (("counter", None), COUNTER),
           (("plate place", None), PLATE_PLACE), (("donuts", None), DONUTS), (("bin", None), BIN)]
TARGETS += [(("table", k), (x + 40, 320)) for k, x in enumerate(TABLES)]
TARGETS += [(("bubble", k), (x + 30, 215)) for k, x in enumerate(TABLES)]
TARGETS += [(("raw", side), RAW[side]) for side in RAW] + [(("pan", side), PAN[side]) for side in PAN]


def pointed_at(tip, direction):
    """The object just beyond an arrow's tip, or None."""
    x, y = tip[0] + 14 * direction[0], tip[1] + 14 * direction[1]
    distance, target = min(((px - x) ** 2 + (py - y) ** 2, target) for target, (px, py) in TARGETS)
    return target if distance <= 40 ** 2 else None


# --- The way through the screens, at the same pace ------------------------------------------------

class Hand:
    """The player's hand in the menus: no two actions closer than REACTION seconds."""

    def __init__(self, game):
        self.game, self.last = game, 0.0

    def pace(self):
        rest = self.last + REACTION - time.monotonic()
        if rest > 0:
            time.sleep(rest)
        self.last = time.monotonic()

    def press(self, point, what, probe, timeout=TIMEOUT):
        """Clicks until the screen shows the click's effect: one that did not take is seen and made
        again (the game drops nothing, but a busy machine can show a screen before it reads input)."""
        for attempt in range(3):
            self.pace()
            click(self.game.window, point)
            self.last = time.monotonic()
            try:
                return self.game.wait(what, probe, timeout)
            except Failure:
                print("  the click for %s did not take; again" % what)
        raise Failure("no %s after three clicks" % what)

    def type_name(self):
        for attempt in range(3):  # keys that come before the game reads its input are lost
            self.pace()
            xdotool("type", "--delay", 250, W.NAME)
            self.last = time.monotonic()
            try:
                return self.game.wait("the OK button", W.has((262, 380, 266, 392), (92, 60, 44), 10, slack=40),
                                      TIMEOUT / 3)
            except Failure:
                pass
        raise Failure("the name dialog took no keys")


def name_player(game, hand):
    game.keep("name-dialog", game.wait("the name dialog", W.NAME_PANEL, 6 * TIMEOUT))  # a busy machine starts slowly
    hand.type_name()
    game.keep("main-menu", hand.press(W.NAME_OK, "the main menu greeting the player", W.MAIN_MENU))


def to_first_level(game, hand):
    game.keep("map", hand.press(W.MENU_PLAY, "the map", W.disc(1, W.DISC_ON)))
    game.keep("comic-1", hand.press(W.MAP_PLAY, "the opening comic", W.COMIC_PAGE_1, 3 * TIMEOUT))
    game.keep("comic-2", hand.press(W.COMIC_CONTINUE, "the comic's second page", W.COMIC_PAGE_2))
    hand.press(W.COMIC_CONTINUE, "the first level", W.START_PANEL, 3 * TIMEOUT)


def play_level(game, hand, pictures, data, name, reading, next_screen, what):
    game.keep(name + "-start", game.wait("the start panel of " + name, W.START_PANEL, 3 * TIMEOUT))
    game.keep(name + "-running", hand.press(W.PANEL_BUTTON, name + " running", W.LEVEL_RUNNING))
    goal = saved_goal(name)
    began = time.monotonic()
    player = Player(game, pictures, name, reading)
    player.last_action = hand.last
    won = player.play()
    hand.last = player.last_action
    # A lost level's money is not saved: its fail panel shows it.
    print("sighted game: %s %s in %.0f s: %s, goal $%s; load %s" % (
        name, "won" if won else "LOST", time.monotonic() - began,
        result(data, int(name[5:])) if won else "money on the kept picture of its end", goal,
        " ".join(open("/proc/loadavg").read().split()[:3])))
    sys.stdout.flush()
    check(won, name + " was lost")
    hand.press(W.PANEL_BUTTON, what, next_screen, 3 * TIMEOUT)


def result(data, level):
    """The level's money and guests lost, as the player's saved record keeps them."""
    path = os.path.join(data, "brasswick", "prefs.dat")
    try:
        record = W.read_prefs(path, W.Blowfish(W.ENCRYPTION_KEY))[1]
    except (OSError, ValueError, IndexError, KeyError) as error:
        return "(the saved record cannot be read: %s)" % error
    value = lambda key: record.get("%d%s" % (level, key), "?")
    return "$%s, %s of %s guests lost at the tables and %s at the door" % (
        value("levelscore"), value("customerslostontable"), value("customerstotal"), value("customerslostonqueue"))


def saved_goal(name):
    """The level's goal, from the sample set's level file."""
    number = int(name[5:])
    text = open(os.path.join(ASSETS, "config", "levels", "pack1.xml")).read()
    found = re.search(r'<level%d [^>]*\bgoal="(\d+)"' % number, text)
    return found.group(1) if found else "?"


SHOP_CARD = (250, 280)  # where the shop's tutorial shows its text
SHOP_BUTTONS = [(110 + 110 * k, 500) for k in range(6)]  # the upgrades in the strip
SHOP_FRAMES = [W.rgb("f4e8c8"), W.rgb("fff8e0")]  # a button that can be bought, and one under the pointer


def through_shop(game, hand, pictures, reading):
    """The shop before level 3: its tutorial read and followed, the upgrade it points at bought once
    its button shows that it can be; then on to level 3 when the tutorial has gone."""
    game.keep("shop", game.wait("the shop's tutorial", W.both(W.SHOP, W.SHOP_HINT), 3 * TIMEOUT))
    text, read_until, bought = None, 0.0, None

    def step():
        nonlocal text, read_until, bought
        shot = game.look()
        if not W.SHOP_HINT(shot):
            return True
        view = View(shot)
        if ink(view, SHOP_CARD) != text:
            text, read_until = ink(view, SHOP_CARD), time.monotonic() + reading()
            game.keep("shop-tutorial-text", shot)
        elif time.monotonic() >= read_until and not bought:
            for tip, direction in arrows(view, pictures.arrow):
                x, y = tip[0] + 14 * direction[0], tip[1] + 14 * direction[1]
                button = next((b for b in SHOP_BUTTONS if abs(b[0] - x) < 40 and 0 < b[1] - y < 60), None)
                if button and sum(count(shot, around(button, 40, 40), frame) for frame in SHOP_FRAMES) >= 1500:
                    game.keep("shop-buy", hand.press(button, "the buy panel", W.BUY_PANEL))
                    game.keep("shop-bought", hand.press(W.BUY, "the purchase", lambda s: not W.BUY_PANEL(s)))
                    bought = button
                    break
        return False
    # Each text stands a few seconds; the one that asks for a purchase waits for it.
    poll("the end of the shop's tutorial", step, 120)
    check(bought, "the shop's tutorial pointed at no upgrade that could be bought")
    hand.press(W.SHOP_CONTINUE, "the third level", W.START_PANEL, 3 * TIMEOUT)


def quit_from_shop(game, hand):
    """The shop before level 4 shows; the game is closed as a player closes its window."""
    game.keep("shop-level4", game.wait("the shop", W.SHOP, 3 * TIMEOUT))
    hand.pace()
    send_close(game.window)
    hand.last = time.monotonic()
    game.keep("quit", game.wait("the quit window", W.QUIT_PANEL))
    # The window goes with the game, so the end is seen in the process, not on the screen.
    for attempt in range(3):
        hand.pace()
        click(game.window, W.QUIT_YES)
        hand.last = time.monotonic()
        try:
            poll("the end of the game", lambda: game.process.poll() is not None, 2 * TIMEOUT)
            break
        except Failure:
            print("  the click for the end of the game did not take; again")
    check(game.process.poll() is not None, "the game did not end after three clicks on Yes")
    check(game.process.returncode == 0, "the game ended with %d" % game.process.returncode)


def run(program, data, shots):
    pictures = Pictures()
    with tempfile.TemporaryDirectory() as folder:
        # The window tree the game writes on request is read only when a run fails (describe_game).
        env = dict(game_environment(folder), XDG_DATA_HOME=os.path.join(folder, "data"),
                   OSTRAND_WINDOW_TREE=os.path.join(folder, "windows.jsonl"))
        # The whole-game run's computer, so that it can go on with the player saved here; nothing
        # that changes play.
        game = W.Game(W.make_program_folder(program, W.program_folder(program), developer=False), env, shots)
        play(game, pictures, os.path.join(folder, "data"), data)
        errors = log_errors(os.path.join(folder, "data", "brasswick", "logfile.txt"))
    check(not errors, "the log holds errors:\n" + "".join(errors))


def play(game, pictures, own_data, data):
    hand = Hand(game)
    reader = random.Random(60)
    reading = lambda: reader.uniform(*READING)
    with game.running():
        game.start()
        # A person's eyes and hands are not slowed by the machine's other work, and the game plays
        # in real time: on a crowded machine a look that waits for a processor lets the guests'
        # patience run out. So the player, the game and its X server come before that work.
        if not before_other_work([os.getpid(), game.process.pid] + [pid for pid in [x_server_pid()] if pid]):
            print("the player, the game and its X server keep their priority: raising it needs the superuser")
        name_player(game, hand)
        to_first_level(game, hand)
        play_level(game, hand, pictures, own_data, "level1", reading, W.START_PANEL, "the second level")
        play_level(game, hand, pictures, own_data, "level2", reading, W.SHOP, "the shop")
        shutil.copytree(own_data, data, dirs_exist_ok=True)  # the progress of two levels won
        through_shop(game, hand, pictures, reading)
        play_level(game, hand, pictures, own_data, "level3", reading, W.SHOP, "the shop")
        quit_from_shop(game, hand)


def main():
    program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin/brasswick")
    data = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else
                           os.path.join(os.path.dirname(program), "..", "e2e-sighted-data"))
    shots = os.path.abspath(sys.argv[3] if len(sys.argv) > 3 else
                            os.path.join(os.path.dirname(program), "..", "e2e-shots", "sighted"))
    for folder in (data, shots):
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
    return outcome("sighted game", lambda: run(program, data, shots))


if __name__ == "__main__":
    sys.exit(main())
