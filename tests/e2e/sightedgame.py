#!/usr/bin/env python3
"""A new player's first two story levels played by sight in a real X server (run it under xvfb-run
with a screen larger than 800 x 600): the pointer and the keyboard in through xdotool, the window's
pixels out, and nothing else while the game runs. It names a player, reads the opening comic, wins
level 1 of the first restaurant following its tutorial and then level 2: guests dragged onto the
tables, their orders read from the bubbles, the dishes made and served, the money taken and the
dirty plates thrown away. It stops at the shop that opens after level 2 and quits the game through
its quit window, leaving the saved progress in the data folder DATA (which the whole-game run can
start from).

It plays at a person's pace: at least REACTION seconds (1.5) pass between any two of its actions,
and it acts only on what the screen shows now, one action at a time. While the first level's
tutorial shows its hint, it does what the tutorial's arrows point at, as a newcomer does.

What it knows is what a player learns of the screen: where the restaurant's tables, stations and
queue stand, and the sample pictures (the items in the bubbles, the tutorial's arrow and panel). A
click that did not take (the game is slow on a busy machine) shows no effect and is made again; a
click that took is never repeated. A screenshot of each step is kept in SHOTS (default
build/e2e-shots/sighted).

Usage: xvfb-run -a -s "-screen 0 1280x1024x24" tests/e2e/sightedgame.py build/bin/brasswick DATA [SHOTS]
Needs xdotool and xwd (x11-apps); the shared driving is in xgame.py.
"""
import os
import shutil
import sys
import tempfile
import time

import wholegame as W
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "art"))
import draw  # noqa: E402  (the pictures' own reader)
from xgame import (TIMEOUT, Failure, check, click, count, game_environment, log_errors, near, outcome, poll, send_close,
                   xdotool)

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
LEVEL_TIME = 480  # a story level's 300 seconds, its panels and the last guests served and gone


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


# --- What the first restaurant shows, in game pixels (its tables, stations and queue stand where
# the sample set puts them) -------------------------------------------------------------------

TABLES = [180, 290, 400, 510]  # each table's chair; the guest's seat is at y 321
SEAT_Y = 321
QUEUE_HEAD = (60, 425)  # the chest of the guest who waits at the door
COUNTER = (300, 168)  # the cook's counter: an order for the cook's dish
PLATE_PLACE = (384, 168)  # where the cook puts the dish
RAW = {"left": (40, 132), "right": (680, 132)}  # the raw meat beside each pan
STATION = {"left": (48, 72), "right": (704, 72)}  # the pans that cook it
DONUTS = (112, 168)
BIN = (758, 522)

COOK_DISH, DISH, RIGHT_DISH, DONUT = 10, 1100, 10100, 3
SIDE = {DISH: "left", RIGHT_DISH: "right"}
# How long a pan takes, as a player learns it from the bar; its meat burns only much later.
COOK_TIME = {"left": 5.5, "right": 7.0}

# A person's pace: a look, a thought, then the hand. No two actions come closer than this.
REACTION = 1.5

# The tutorial's arrows, each by the point of its tip and the way it points, and what a player
# does when it points there (None: it shows something to look at, not to click).
ARROWS = [
    ((64, 372), "DOWN", "seat"), ((220, 306), "DOWN", None), ((330, 306), "DOWN", None),
    ((210, 186), "DOWN", None), ((320, 186), "DOWN", None),
    ((300, 152), "DOWN", COUNTER), ((384, 184), "UP", PLATE_PLACE),
    ((250, 322), "LEFT", (TABLES[0] + 40, 320)), ((360, 322), "LEFT", (TABLES[1] + 40, 320)),
    ((736, 525), "RIGHT", BIN),
    ((40, 148), "UP", RAW["left"]), ((680, 148), "UP", RAW["right"]),
    ((48, 46), "DOWN", STATION["left"]), ((704, 46), "DOWN", STATION["right"]),
]
HINT = (480, 300, 780, 530)  # where the tutorial's hint panel stands


class Pictures:
    """The colours that tell the sample pictures apart."""

    def __init__(self):
        self.items = {COOK_DISH: fill("restaurants/1/items/mc_item01"), DISH: fill("restaurants/1/items/ml_item01"),
                      RIGHT_DISH: fill("restaurants/1/items/mr_item01"), DONUT: fill("restaurants/1/items/snack_bottom01")}
        self.arrow = fill("ui/surfaces/tutorial_arrow1")
        self.hint = fill("ui/surfaces/panel_tutorial")
        self.bubble = fill("customers/cloud")
        self.plate = fill("restaurants/common/items/dirty_plate01")
        self.stain = picture_pixel("restaurants/common/items/dirty_plate01", 14, 10)
        self.marker = fill("restaurants/pointer")
        self.win = fill("ui/panels/panel_win")
        self.fail = fill("ui/panels/panel_fail")
        # Restaurant 1's guests: skin (a raised arm asks to pay), hair and trousers.
        self.skins = {picture_pixel("customers/%s/stand_happy" % kind, 20, 18) for kind in ("01", "02", "03")}
        self.figure = set(self.skins)
        for kind in ("01", "02", "03"):
            self.figure.add(picture_pixel("customers/%s/stand_happy" % kind, 20, 7))  # hair
            self.figure.add(picture_pixel("customers/%s/stand_happy" % kind, 14, 80))  # trousers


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


def changed(before, after, box):
    """How many pixels of the box differ between two looks."""
    left, top, right, bottom = box
    return sum(not near(before[x, y], after[x, y], 12) for y in range(top, bottom) for x in range(left, right))


def around(point, half_width, half_height):
    x, y = point
    return x - half_width, y - half_height, x + half_width, y + half_height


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
        self.paid_at = 0  # the guest leaves with a hand up for a while after paying

    def guest(self, shot, pictures):
        return pixels_near(shot, self.body, pictures.figure) >= 20

    def order(self, shot, pictures):
        """What the bubble shows, or None (no bubble, or one that is fading)."""
        if pixels_near(shot, self.bubble, [pictures.bubble], slack=4) < 400:
            return None
        counts = {code: pixels_near(shot, self.item, [colour]) for code, colour in pictures.items.items()}
        code = max(counts, key=counts.get)
        return code if counts[code] >= 12 else None

    def paying(self, shot, pictures):
        return pixels_near(shot, self.arm, pictures.skins) >= 40

    def dirty(self, shot, pictures):
        """A plate left on the table once the guest has gone."""
        return not self.guest(shot, pictures) and pixels_near(shot, self.plate, [pictures.plate], slack=4) >= 20


class Player:
    """Plays the level by what the window shows."""

    def __init__(self, game, pictures, name):
        self.game, self.pictures, self.name = game, pictures, name
        self.tables = [Table(k) for k in range(len(TABLES))]
        self.steps = 0
        self.began = time.monotonic()
        self.last_action = 0.0
        self.arrows_seen, self.followed = (), {}

    # --- seeing and pointing ---

    def look(self):
        return self.game.look()

    def pace(self):
        """Waits out the reaction time since the last action; answers a fresh look."""
        rest = self.last_action + REACTION - time.monotonic()
        if rest > 0:
            time.sleep(rest)
        self.last_action = time.monotonic()

    def press(self, point):
        self.pace()
        click(self.game.window, point)
        self.last_action = time.monotonic()

    def keep(self, what, shot=None):
        self.note(what)
        self.steps += 1
        self.game.keep("%s-%03d-%s" % (self.name, self.steps, what), shot)

    def marked(self, shot, point):
        """The yellow marker of an action the heroine has queued stands over the object."""
        x, y = point
        return pixels_near(shot, (x - 40, y - 90, x + 40, y + 10), [self.pictures.marker], slack=2) >= 60

    def took(self, point, effect=None, timeout=2.0):
        """Clicks the object once; answers whether the game showed that it took the click: the
        heroine's marker over the object while she goes there, or the effect of her visit. A marked
        object is waited for until she has been there (the marker gone and the effect shown): while
        a tutorial holds her, a click that comes while she is on her way is not taken."""
        self.press(point)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            shot = self.look()
            if self.marked(shot, point):
                self.wait("the heroine at the object",
                          lambda s: not self.marked(s, point) and (effect is None or effect(s)), 12)
                return True
            if effect and effect(shot):
                return True
        return False

    def click(self, point, what, effect=None, timeout=2.0):
        """Clicks until the click takes; a click that was seen to take is never made again."""
        for attempt in range(4):
            if self.took(point, effect, timeout) or self.finished(self.look()):
                return  # taken, or the level's end panel has come over it
            self.again(what)
        raise Failure("the click on %s never took" % what)

    def note(self, what):
        print("  %s %5.1f s: %s" % (self.name, time.monotonic() - self.began, what))
        sys.stdout.flush()

    def again(self, what):
        print("  %s: the click on %s did not take; again" % (self.name, what))
        sys.stdout.flush()

    def wait(self, what, probe, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            shot = self.look()
            if probe(shot):
                return shot
            if self.finished(shot):
                return None
        return None

    def finished(self, shot):
        return count(shot, (300, 240, 500, 360), self.pictures.win) > 5000 or \
            count(shot, (300, 240, 500, 360), self.pictures.fail) > 5000

    # --- the jobs ---

    def waiting_guest(self, shot):
        return pixels_near(shot, around(QUEUE_HEAD, 14, 40), self.pictures.figure) >= 30

    def seat(self, table):
        """Drags the guest at the door onto the table, as slowly as a hand moves."""
        for attempt in range(4):
            x, y = QUEUE_HEAD
            self.pace()
            xdotool("mousemove", "--window", self.game.window, x, y)
            xdotool("mousedown", 1)
            for step in range(1, 9):
                xdotool("mousemove", "--window", self.game.window, x + (table.seat[0] - x) * step // 8,
                        y + (table.seat[1] - y) * step // 8)
                time.sleep(0.03)
            xdotool("mouseup", 1)
            self.last_action = time.monotonic()
            shot = self.wait("the guest at table %d" % (table.index + 1), lambda s: table.guest(s, self.pictures), 1.5)
            if shot:
                self.keep("seated-%d" % (table.index + 1), shot)
                return True
            print("  %s: the guest did not sit at table %d; dragging again" % (self.name, table.index + 1))
        return False

    def dish_ready(self, shot):
        return pixels_near(shot, around(PLATE_PLACE, 14, 10), [self.pictures.items[COOK_DISH]]) >= 10

    def serve(self, table, code):
        """Makes what the bubble asks for and brings it to the table."""
        pictures = self.pictures
        if code == COOK_DISH:
            if not self.dish_ready(self.look()):
                self.click(COUNTER, "the cook's counter", self.dish_ready, timeout=12)
            if not self.wait("the cook's dish", self.dish_ready, 20):
                return
            self.click(PLATE_PLACE, "the cook's dish", lambda shot: not self.dish_ready(shot))
        elif code in SIDE:
            side = SIDE[code]
            before = self.look()
            pan = around(STATION[side], 24, 24)
            on_pan = lambda shot: changed(before, shot, pan) >= 60  # the lid, the bar: it cooks
            for attempt in range(4):
                if on_pan(self.look()):
                    break
                # The meat is in her hand only on the way to the pan: the pan tells both clicks took.
                self.press(RAW[side])
                if self.took(STATION[side], on_pan, timeout=6):
                    break
                self.again("the raw meat and the %s pan" % side)
            time.sleep(COOK_TIME[side])  # as long as the pan's bar takes to fill
            cooked = self.look()
            self.click(STATION[side], "the cooked meat", lambda shot: changed(cooked, shot, pan) >= 60)
        else:
            self.press(DONUTS)  # in her hand on the way to the table, which tells it took
        self.click(table.tray, "table %d with the order" % (table.index + 1), lambda shot: table.order(shot, pictures) is None,
                   timeout=4)
        # The bubble pulses while she carries the dish there: it is served once it stays away.
        self.wait("the order served", lambda shot: self.gone(lambda s: table.order(s, pictures) is None), 12)
        self.keep("served-%d" % (table.index + 1))

    def gone(self, test, looks=4):
        """The test holds on a few looks in a row, some 0.1 s apart."""
        for look in range(looks):
            if not test(self.look()):
                return False
            time.sleep(0.1)
        return True

    def collect(self, table):
        table.paid_at = time.monotonic()
        self.click(table.tray, "table %d for the money" % (table.index + 1), lambda s: not table.paying(s, self.pictures),
                   timeout=4)
        self.keep("paid-%d" % (table.index + 1))

    def clear(self, table):
        what = "the dirty plate on table %d" % (table.index + 1)
        cleared = lambda s: not table.dirty(s, self.pictures)
        if not self.took(table.tray, cleared, timeout=4):
            # Her hands can be full with a dish whose guests walked out before it came (a slow
            # machine makes guests wait long): it goes into the bin first.
            self.again(what)
            if self.took(BIN, timeout=8):  # a long walk
                self.keep("thrown-away")
            self.click(table.tray, what, cleared, timeout=4)
        self.keep("cleared-%d" % (table.index + 1))

    # --- the level ---

    def play(self, limit=LEVEL_TIME):
        """Plays until the level's end panel shows; answers whether the level was won."""
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            shot = self.look()
            if self.finished(shot):
                self.keep("end", shot)
                return count(shot, (300, 240, 500, 360), self.pictures.win) > 5000
            self.act(shot)
            time.sleep(0.1)
        raise Failure("the level did not end")

    def carries_dirty_plate(self, shot):
        """A dirty plate out of the tables' places: in the heroine's hand."""
        trays = [table.plate for table in self.tables]
        stains = 0
        for y in range(140, 430, 3):  # where she walks between the kitchen and the tables
            for x in range(0, 800, 3):
                if near(shot[x, y], self.pictures.stain, 8) and not any(
                        left <= x < right and top <= y < bottom for left, top, right, bottom in trays):
                    stains += 1
        return stains >= 2

    def tutorial_shown(self, shot):
        return count(shot, HINT, self.pictures.hint) > 15000

    def arrow_at(self, shot, tip, direction):
        """Whether an arrow's shaft stands just behind the tip, as it does when it points there."""
        x, y = tip
        box = {"DOWN": (x - 5, y - 40, x + 5, y - 12), "UP": (x - 5, y + 12, x + 5, y + 40),
               "LEFT": (x + 12, y - 5, x + 40, y + 5), "RIGHT": (x - 40, y - 5, x - 12, y + 5)}[direction]
        return pixels_near(shot, box, [self.pictures.arrow], slack=4) >= 120

    def follow_arrows(self, shot):
        """Does what the tutorial's arrows point at. A thing already clicked is clicked again only
        when the arrows have moved in between or a while has passed: the frame may wait for the
        heroine to get there, or for the guests."""
        seen = tuple(i for i, (tip, direction, _) in enumerate(ARROWS) if self.arrow_at(shot, tip, direction))
        if seen != self.arrows_seen:
            self.arrows_seen, self.followed = seen, {}
        for i in seen:
            what = ARROWS[i][2]
            if what is None or time.monotonic() < self.followed.get(i, 0) + 8:
                continue
            self.followed[i] = time.monotonic()
            if what == "seat":
                table = next((t for t in self.tables if not t.guest(shot, self.pictures)), None)
                if table and self.waiting_guest(shot):
                    time.sleep(0.4)
                    self.seat(table)
            else:
                self.press(what)
            return self.keep("arrow-%d" % i)

    def act(self, shot):
        pictures = self.pictures
        if self.tutorial_shown(shot):
            return self.follow_arrows(shot)
        if self.carries_dirty_plate(shot):
            self.click(BIN, "the bin", lambda s: not self.carries_dirty_plate(s), timeout=8)  # a long walk
            return self.keep("thrown-away")
        for table in self.tables:
            if table.paying(shot, pictures) and time.monotonic() > table.paid_at + 8:
                return self.collect(table)
        for table in self.tables:
            if table.dirty(shot, pictures):
                return self.clear(table)
        for table in self.tables:
            code = table.order(shot, pictures)
            if code is not None:
                return self.serve(table, code)
        if self.waiting_guest(shot):
            for table in self.tables:
                if not table.guest(shot, pictures) and not table.dirty(shot, pictures):
                    time.sleep(0.4)  # the guest fades in before it can be taken
                    self.seat(table)
                    return


# --- The way through the screens --------------------------------------------------------------

def press(game, point, what, probe, timeout=TIMEOUT):
    """Clicks until the screen shows the click's effect: one that did not take is seen and made
    again (the game drops nothing, but a busy machine can show a screen before it reads input)."""
    for attempt in range(3):
        click(game.window, point)
        try:
            return game.wait(what, probe, timeout)
        except Failure:
            print("  the click for %s did not take; again" % what)
    raise Failure("no %s after three clicks" % what)


def name_player(game):
    game.keep("name-dialog", game.wait("the name dialog", W.NAME_PANEL, 3 * TIMEOUT))
    W.type_name(game)
    game.keep("main-menu", press(game, W.NAME_OK, "the main menu greeting the player", W.MAIN_MENU))


def to_first_level(game):
    game.keep("map", press(game, W.MENU_PLAY, "the map", W.disc(1, W.DISC_ON)))
    game.keep("comic-1", press(game, W.MAP_PLAY, "the opening comic", W.COMIC_PAGE_1, 3 * TIMEOUT))
    game.keep("comic-2", press(game, W.COMIC_CONTINUE, "the comic's second page", W.COMIC_PAGE_2))
    press(game, W.COMIC_CONTINUE, "the first level", W.START_PANEL, 3 * TIMEOUT)


def play_level(game, pictures, name, next_screen, what):
    game.keep(name + "-start", game.wait("the start panel of " + name, W.START_PANEL, 3 * TIMEOUT))
    game.keep(name + "-running", press(game, W.PANEL_BUTTON, name + " running", W.LEVEL_RUNNING))
    began = time.monotonic()
    won = Player(game, pictures, name).play()
    check(won, name + " was lost")
    print("sighted game: %s won in %.0f s" % (name, time.monotonic() - began))
    sys.stdout.flush()
    press(game, W.PANEL_BUTTON, what, next_screen, 3 * TIMEOUT)


def quit_from_shop(game):
    """The shop before level 3 shows; the game is closed as a player closes its window."""
    game.keep("shop", game.wait("the shop", W.SHOP, 3 * TIMEOUT))
    send_close(game.window)
    game.keep("quit", game.wait("the quit window", W.QUIT_PANEL))
    # The window goes with the game, so the end is seen in the process, not on the screen.
    for attempt in range(3):
        click(game.window, W.QUIT_YES)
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
        env = dict(game_environment(folder), XDG_DATA_HOME=data)
        # The whole-game run's computer, so that it can go on with the player saved here; nothing
        # that changes play.
        game = W.Game(W.make_program_folder(program, W.program_folder(program), developer=False), env, shots)
        play(game, pictures)
    errors = log_errors(os.path.join(data, "brasswick", "logfile.txt"))
    check(not errors, "the log holds errors:\n" + "".join(errors))


def play(game, pictures):
    try:
        game.start()
        name_player(game)
        to_first_level(game)
        play_level(game, pictures, "level1", W.START_PANEL, "the second level")
        play_level(game, pictures, "level2", W.SHOP, "the shop")
        quit_from_shop(game)
    except Failure:
        if game.process and game.process.poll() is None:
            game.keep("failed")
        raise
    finally:
        game.stop()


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
