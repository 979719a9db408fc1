#!/usr/bin/env python3
"""End-to-end run through the whole game in a real X server (run it under xvfb-run with a screen
larger than 800 x 600), driven only by injected input and checked only by the window's pixels and
the files the game writes.

The game runs from a program folder of its own: the program, an assets folder holding the built
asset pack and a settings file that grants the developer keys and fixes the random seed, and
"hiscoreserver.txt" naming a loopback hiscore service started here. A new player is named; story
levels 1 and 2 are won with the developer keys; the shop opens before level 3 with its tutorial,
an upgrade is bought and shows in level 3; the map, the options (a volume changed), the medals and
the help are visited; an endless game is played until it is lost, its score is sent to the service
under an account whose password is remembered, while a proxy set in the game's environment sees
nothing of it, and the online table shows it; the game is quit through its quit window. A second start finds the
player, the progress, the upgrade, the volume and the local hiscores as they were left.

A screenshot of each screen is kept in SHOTS (default build/e2e-shots).

With --from DATA the run starts from the data folder that a game played by sight left after winning
levels 1 and 2 (tests/e2e/sightedgame.py), in place of naming a player and winning those levels
with the developer keys.

Usage: xvfb-run -a -s "-screen 0 1280x1024x24" tests/e2e/wholegame.py build/bin/brasswick [--from DATA] [SHOTS]
Needs xdotool and xwd (x11-apps); the shared driving is in xgame.py.
"""
import base64
import contextlib
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

from xgame import (TIMEOUT, Failure, Screenshot, busy_factor, check, click_until, count, describe_game,
                   focus_elsewhere_and_back, game_environment, game_window, log_errors, near, outcome, poll,
                   to_window_mode, xdotool)

NAME = "Ann"
ENCRYPTION_KEY = "Zb7qLw2KfR9x"  # the game's built-in "encryptionkey"
COMPUTER_ID = "E2ECOMPUTER@@@@@"  # given in the settings, so that a cheat code can be made for it
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


# --- The game's cipher, to grant the developer keys and to read the player's saved values -------

class Blowfish:
    """The block cipher the game keys with its "encryptionkey" (its initial tables are the ones
    the engine is built with)."""

    def __init__(self, key_text):
        words = [int(w, 16) for w in re.findall(r"0x([0-9A-Fa-f]{8})",
                                                  open(os.path.join(SOURCE, "engine/base/blowfishtables.inc")).read())]
        self.p = words[:18]
        self.s = [words[18 + 256 * i:18 + 256 * (i + 1)] for i in range(4)]
        key = base64.b64decode(key_text[:9] + "AAA")[:9]  # the game keeps 9 bytes of the key text
        for i in range(18):
            self.p[i] ^= struct.unpack(">I", bytes(key[(4 * i + k) % len(key)] for k in range(4)))[0]
        left = right = 0
        for table in [self.p] + self.s:
            for i in range(0, len(table), 2):
                left, right = self.rounds(left, right, self.p)
                table[i], table[i + 1] = left, right

    def feistel(self, x):
        s = self.s
        return ((((s[0][x >> 24] + s[1][(x >> 16) & 255]) & 0xFFFFFFFF) ^ s[2][(x >> 8) & 255]) + s[3][x & 255]) \
            & 0xFFFFFFFF

    def rounds(self, left, right, p):
        for r in range(16):
            left ^= p[r]
            right ^= self.feistel(left)
            left, right = right, left
        return right ^ p[17], left ^ p[16]

    def apply(self, data, p):
        out = b""
        for at in range(0, len(data), 8):
            out += struct.pack(">II", *self.rounds(*struct.unpack(">II", data[at:at + 8]), p))
        return out

    def encrypt(self, data):
        pad = 8 - len(data) % 8
        return self.apply(data + bytes([pad]) * pad, self.p)

    def decrypt(self, data):
        plain = self.apply(data, self.p[::-1])
        return plain[:len(plain) - plain[-1]]


def hiscore_text(game):
    """The text of the game's "hiscore.dat": enciphered whole under the game's key, a checksum
    block behind it."""
    data = open(os.path.join(game.env["XDG_DATA_HOME"], "brasswick", "hiscore.dat"), "rb").read()
    cipher = Blowfish(ENCRYPTION_KEY)
    return cipher.apply(data[:-8], cipher.p[::-1]).split(b"\0")[0].decode(errors="replace")


def read_prefs(path, cipher):
    """The records of the game's "prefs.dat": a list of dicts, record 0 shared, record 1 the first
    player's. Chunks are a 4-byte tag, a little-endian length and the payload, enciphered but for
    the record-index chunks."""
    data = open(path, "rb").read()
    records, at = [], 0
    while at + 8 <= len(data):
        tag, length = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
        payload = data[at + 8:at + 8 + length]
        at += 8 + length
        if tag == b"USER":
            records.append({})
        elif tag == b"KEYV" or tag[:1] == b"K":
            plain = cipher.decrypt(payload)
            size = struct.unpack_from("<H", plain)[0]
            key = plain[2:2 + size].split(b"\0")[0].decode()
            records[-1][key] = plain[2 + size:].split(b"\0")[0].decode(errors="replace")
    return records


def saved_records(game):
    """The shared record and the first player's, as saved."""
    path = os.path.join(game.env["XDG_DATA_HOME"], "brasswick", "prefs.dat")
    return read_prefs(path, Blowfish(ENCRYPTION_KEY))[:2]


def cheat_code():
    """The code that grants the developer keys on the computer whose id the settings give."""
    return base64.b64encode(Blowfish(ENCRYPTION_KEY).encrypt(COMPUTER_ID.encode())).decode()


# --- The program folder ----------------------------------------------------------------------

def program_folder(program):
    """Where the runs put the program with its settings, beside the build's programs."""
    return os.path.join(os.path.dirname(os.path.abspath(program)), "..", "e2e-program")


def make_program_folder(program, folder, server_address=None, developer=True):
    """The program, its assets (the built pack; loose files there win over packed ones, so the
    settings file written here replaces the packed one) and the hiscore service's address. The
    settings name the computer, whose id seals the saved players (with the program's path: every run
    puts it in the same folder, program_folder); for a developer they also grant the developer
    keys and fix the random seed."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "assets"))
    copy = os.path.join(folder, "brasswick")
    try:
        os.link(program, copy)
    except OSError:
        shutil.copy2(program, copy)
    pack = os.path.join(os.path.dirname(program), "..", "pack", "assets", "brasswick.qxp")
    check(os.path.exists(pack), "no asset pack at " + pack)
    os.symlink(os.path.abspath(pack), os.path.join(folder, "assets", "brasswick.qxp"))
    developer_settings = '  <cheatcode>%s</cheatcode>\n  <randomseed>2024</randomseed>\n' % cheat_code() if developer else ''
    with open(os.path.join(folder, "assets", "settings.xml"), "w") as settings:
        settings.write('<?xml version="1.0"?>\n<settings>\n  <computerid>%s</computerid>\n%s</settings>\n'
                       % (COMPUTER_ID, developer_settings))
    if server_address:
        with open(os.path.join(folder, "hiscoreserver.txt"), "w") as address:
            address.write(server_address + "\n")
    return copy


class Proxy:
    """A proxy listener on a loopback port that answers nothing and counts who came to it: the
    game's environment names it, and a request to the loopback service must never reach it."""

    def __init__(self):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.address = "http://127.0.0.1:%d" % self.listener.getsockname()[1]
        self.visits = 0
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            self.visits += 1
            connection.close()

    def close(self):
        self.listener.close()


def start_server(program, store):
    server = subprocess.Popen([os.path.join(os.path.dirname(program), "hiscore-server"), "--file", store],
                              stdout=subprocess.PIPE, text=True)
    address = server.stdout.readline().strip()
    check(address.startswith("http://127.0.0.1:"), "the hiscore service named no address: " + address)
    return server, address


# --- Driving the game --------------------------------------------------------------------------

class Game:
    """One run of the game: its window, its pixels and the screenshots kept of it."""

    def __init__(self, program, env, shots):
        self.program, self.env, self.shots = program, env, shots
        self.process = self.window = None

    def start(self, saved_windowed=False):
        """Starts the game and brings it into its window; a game whose player left it windowed
        starts so, and Alt+Enter would take it to full screen. None: as the saved set-up says, so
        Alt+Enter only when no window of its own size shows for a while."""
        self.process = subprocess.Popen([self.program], env=self.env)
        pressed, began = {}, time.monotonic()
        windowed = lambda: game_window(self.process.pid)
        into_window = lambda: to_window_mode(self.process.pid, pressed)
        if saved_windowed is None:
            find = lambda: windowed() or (time.monotonic() - began > TIMEOUT and into_window())
        else:
            find = windowed if saved_windowed else into_window
        self.window = poll("the 800 x 600 window", find, timeout=3 * TIMEOUT)
        xdotool("windowfocus", self.window)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    @contextlib.contextmanager
    def running(self):
        """For the block that plays the game: a failure while its window is up keeps the screen as
        "failed"; the game is stopped however the block ends."""
        try:
            yield self
        except Failure:
            if self.window and self.process.poll() is None:
                self.keep("failed")
            if self.process:
                describe_game(self.process, self.env)
            raise
        finally:
            self.stop()

    def look(self):
        return Screenshot(self.window)

    def seen(self, probe):
        shot = self.look()
        return shot if probe(shot) else None

    def wait(self, what, probe, timeout=TIMEOUT):
        return poll(what, lambda: self.seen(probe), timeout)

    def keep(self, name, shot=None):
        """Keeps a screenshot of the screen as SHOTS/NN-name.png, numbered in the order taken."""
        number = len([f for f in os.listdir(self.shots) if f.endswith(".png")]) + 1
        (shot or self.look()).save_png(os.path.join(self.shots, "%02d-%s.png" % (number, name)))

    def click(self, point, what, probe, timeout=TIMEOUT):
        """Clicks once and waits for the probe to see the effect."""
        return click_until(self.window, point, what, lambda: self.seen(probe), timeout)

    def key(self, key, what, probe, timeout=TIMEOUT / 2):
        """Presses a key until the probe sees its effect, three times at most; only for keys whose
        second press does no harm once the first has come through too late."""
        for attempt in range(3):
            xdotool("key", key)  # through XTEST, to the window that has the focus
            try:
                return self.wait(what, probe, timeout)
            except Failure:
                pass
        raise Failure("no " + what + " after pressing " + key + " three times")

    def drag(self, start, end):
        xdotool("mousemove", "--window", self.window, *start)
        time.sleep(0.1)
        xdotool("mousedown", 1)
        for step in range(1, 6):
            xdotool("mousemove", "--window", self.window, start[0] + (end[0] - start[0]) * step // 5,
                    start[1] + (end[1] - start[1]) * step // 5)
            time.sleep(0.05)
        xdotool("mouseup", 1)


# --- What the screens show, in game pixels (see assets/scripts and tools/art) ---------------------

def rgb(text):
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def has(box, colour, least, slack=3):
    """A probe: at least `least` pixels of the colour in the box (left, top, right, bottom)."""
    return lambda shot: count(shot, box, colour, slack) >= least


def lacks(box, colour, slack=3):
    return lambda shot: count(shot, box, colour, slack) == 0


def both(*probes):
    return lambda shot: all(probe(shot) for probe in probes)


MAP_LAND = ((20, 40), (52, 72, 40))  # the menus' map in the dusk
NAME_PANEL = has((205, 290, 215, 310), (58, 40, 32), 100)
NAME_OK = (320, 386)
WELCOME = has((200, 40, 700, 80), (255, 230, 153), 50)
MENU_BUTTON = (92, 60, 44)
# The menu with nothing over it: the options button's face is whole, and the dial that shows the
# menu's pictures still loading (over the menu, which takes no click until it is gone) is gone.
LOADING_DIAL = both(lacks((366, 266, 434, 334), (250, 244, 228)), lacks((366, 266, 434, 334), (70, 170, 70)))
MAIN_MENU = both(lambda shot: near(shot[MAP_LAND[0]], MAP_LAND[1]), WELCOME, has((300, 262, 500, 298), MENU_BUTTON, 3000),
                 LOADING_DIAL)
QUIT_PANEL = has((125, 295, 135, 305), (64, 40, 28), 100)
QUIT_YES = (270, 338)

MENU_PLAY, MENU_ENDLESS, MENU_OPTIONS, MENU_HELP, MENU_MEDALS, MENU_QUIT = \
    (400, 130), (400, 180), (400, 280), (400, 330), (400, 380), (400, 540)
MENU_HISCORES = (660, 500)

# The map: level buttons are discs at the script's positions; open, toggled, expert and locked looks.
LEVEL_DISCS = [(62, 244), (138, 195), (214, 180), (290, 205), (366, 261)]
DISC_ON, DISC_LOCKED, EXPERT_RING = (60, 38, 28), (110, 110, 110), (240, 200, 60)
MAP_PLAY, MAP_BACK, MAP_EASY, MAP_CAFE1 = (680, 560), (720, 36), (600, 456), (65, 500)


def disc(level, colour):
    x, y = LEVEL_DISCS[level - 1]  # below the number written on the disc
    return has((x - 8, y + 8, x + 8, y + 16), colour, 100)


def ring(level):
    x, y = LEVEL_DISCS[level - 1]
    return has((x - 22, y - 22, x + 22, y + 22), EXPERT_RING, 30)


# The opening comic's two pages, told apart by the first panel's background left of the heroine.
COMIC_PAGE_1 = has((20, 130, 40, 270), rgb("a8d0e8"), 2000)
COMIC_PAGE_2 = has((20, 130, 40, 250), rgb("e8d8b8"), 2000)
COMIC_CONTINUE = (690, 572)

# The in-level boards that slide to the middle of the screen.
START_PANEL = has((260, 200, 540, 400), rgb("f4e8c8"), 20000)
ENDLESS_START = has((260, 200, 540, 400), rgb("e8f0f8"), 20000)
ENDLESS_FINISH = both(ENDLESS_START, has((270, 402, 530, 415), rgb("e8f0f8"), 2000))  # the taller board
PANEL_BUTTON = (400, 370)
FINISH_HISCORES = (470, 335)
# A board shows its buttons once it has slid into place; a click while it moves finds none.
BUTTON_FACE = (140, 90, 60)
START_BUTTON_SHOWN = has((340, 356, 360, 366), BUTTON_FACE, 150)
FINISH_BUTTONS_SHOWN = has((416, 320, 436, 330), BUTTON_FACE, 150)
# The endless game's stars, one for each guest who may still walk out angry, from the left in the
# top corner; an easy game starts with five.
STAR_GOLD, STARTING_STARS = rgb("f8d030"), 5


def stars(shot):
    shown = 0
    while shown < 5 and count(shot, (100 + 20 * shown, 18, 120 + 20 * shown, 38), STAR_GOLD, 10) >= 40:
        shown += 1
    return shown


STATUS_BOARD = has((10, 550, 790, 590), rgb("f4e8c8"), 10000)
LEVEL_RUNNING = both(STATUS_BOARD, lambda shot: not START_PANEL(shot))
# The status panel's score, written from x 240, reaches past x 265 only with seven digits (1,000,000).
SCORE_MILLION = lambda shot: sum(max(shot[x, y]) < 140 for y in range(546, 566) for x in range(265, 300)) >= 20  # dark ink

# The shop: its borders, the tutorial's board, the confirmation panel. The cash bar alone is not
# enough: the level's wall, dimmed for a moment as a board slides away, takes its colour; the gold
# trim under it shows only once the shop is there in full.
SHOP = both(has((0, 0, 800, 30), rgb("5e3a26"), 10000), has((0, 30, 800, 40), rgb("c08020"), 3000))
SHOP_HINT = has((260, 290, 540, 420), rgb("eef8f4"), 20000)
SHOP_SKIP, SHOP_CONTINUE, SHOP_TO_MENU = (491, 404), (720, 574), (580, 574)
SHOP_FIRST_BUTTON = (110, 500)  # the coffee machine's power-up, new, so first in the strip
BUY_PANEL = has((230, 190, 570, 410), rgb("fff8e0"), 20000)
BUY = (320, 380)

# The options, the medals, the help.
OPTIONS = has((200, 150, 600, 450), (58, 40, 32), 50000)
OPTIONS_OK = (320, 406)
KNOB = (230, 200, 150)
SFX_KNOB = (505, 292)  # at 0.75, a new player's volume
STAR = (240, 196, 60)
BACK = (720, 566)
MEDAL_PICTURES = [(220, 60 + k * 52, 268, 108 + k * 52) for k in range(9)]
HELP = both(has((300, 20, 600, 60), (255, 230, 153), 50),  # the title, then the first two guests' shirts
            has((70, 140, 90, 165), (255, 154, 154), 200), has((210, 140, 230, 165), (154, 255, 154), 200))


def gold(pixel):
    red, green, blue = pixel
    return red > 80 and 10 < red - green < 40 and green - blue > 50


def dim_gold(pixel):
    red, green, blue = pixel
    return 60 < red < 110 and 12 <= red - green <= 26 and green - blue >= 35


# The coffee machine with its bought power-up is gold (dimmed while a panel's shade lies over it).
UPGRADED_COFFEE = lambda shot: sum(gold(shot[x, y]) for y in range(140, 200) for x in range(520, 575)) >= 250

# The hiscores.
HISCORE_ROW1 = (130, 210, 350, 240)
HISCORE_SUBMIT, SUBMIT_SEND = (720, 436), (320, 396)
SUBMIT_ACCOUNT, SUBMIT_PASSWORD, SUBMIT_REMEMBER, SUBMIT_CLEAR = (480, 283), (480, 313), (280, 346), (450, 346)
SUBMIT_REMEMBERED = lambda shot: count(shot, (222, 334, 338, 358), (60, 38, 28), 10) < 500  # not drawn plain: on
PASSWORD = "pan cakes 7"
HISCORE_NEXT_MODE = (420, 126)
WHITE = (255, 255, 255)
# The player's row and the right panel's congratulations, shown once the service has answered.
ONLINE_TABLE = both(has(HISCORE_ROW1, WHITE, 30), has((500, 200, 780, 240), WHITE, 50))
# The coffee machine by the side table, gold once its power-up is owned (the shop's scene lies dimmed
# under the strip's light).
SHOP_COFFEE_OWNED = lambda shot: sum(dim_gold(shot[x, y]) for y in range(160, 215) for x in range(630, 670)) >= 200
SUBMIT_DIALOG = has((200, 150, 600, 450), (58, 40, 32), 50000)


# --- The flow ----------------------------------------------------------------------------------

def type_name(game):
    """Types the player's name until the dialog's OK button shows that the field holds it."""
    for attempt in range(3):  # keys that come before the game reads its input are lost
        xdotool("type", "--delay", 60, NAME)
        try:
            return game.wait("the OK button", has((262, 380, 266, 392), (92, 60, 44), 10, slack=40), TIMEOUT / 3)
        except Failure:
            pass
    raise Failure("the name dialog took no keys")


def name_player(game):
    game.keep("name-dialog", game.wait("the name dialog", NAME_PANEL))
    type_name(game)
    game.keep("main-menu", game.click(NAME_OK, "the main menu greeting the player", MAIN_MENU))


def start_level(game, name, panel=START_PANEL):
    game.keep(name + "-start", game.wait("the start panel of " + name, both(panel, START_BUTTON_SHOWN), 3 * TIMEOUT))
    return game.click(PANEL_BUTTON, name + " running", LEVEL_RUNNING, TIMEOUT)


def win_level(game, name, next_screen, what):
    """The developer keys: X gives the level a score of 1,000,000, N ends it as won."""
    score = game.key("x", "the score of 1,000,000 in " + name, SCORE_MILLION)
    game.keep(name.replace(" ", "") + "-score", score)
    return game.key("n", what + " after " + name, next_screen, 2 * TIMEOUT)


def story_levels(game):
    # A click at once after the focus came back from the keyboard or a window manager is a
    # player's click, not the one that activated the window: it acts the first time.
    focus_elsewhere_and_back(game.window)
    shot = game.click(MENU_PLAY, "the map", both(disc(1, DISC_ON), disc(2, DISC_LOCKED)))
    game.keep("map-new-player", shot)
    game.keep("comic-1", game.click(MAP_PLAY, "the opening comic", COMIC_PAGE_1, 3 * TIMEOUT))
    game.keep("comic-2", game.click(COMIC_CONTINUE, "the comic's second page", COMIC_PAGE_2))
    game.click(COMIC_CONTINUE, "the first level", START_PANEL, 3 * TIMEOUT)
    game.keep("level1", start_level(game, "level1"))
    win_level(game, "level 1", START_PANEL, "the second level")
    shot = start_level(game, "level2")
    game.keep("level2", shot)
    check(not UPGRADED_COFFEE(shot), "the coffee machine is gold before its power-up was bought")
    win_level(game, "level 2", SHOP, "the shop")


def shop(game):
    game.keep("shop-tutorial", game.wait("the shop's tutorial", both(SHOP, SHOP_HINT), 2 * TIMEOUT))
    game.click(SHOP_SKIP, "the tutorial skipped", lambda shot: not SHOP_HINT(shot))
    # The shop takes the hovered upgrade as the one to buy: the click waits for the hover to show.
    game.keep("shop-buy", game.click(SHOP_FIRST_BUTTON, "the buy panel", BUY_PANEL))
    game.keep("shop-bought", game.click(BUY, "the purchase", lambda shot: not BUY_PANEL(shot)))
    game.click(SHOP_CONTINUE, "the third level", START_PANEL, 3 * TIMEOUT)
    start_level(game, "level3")
    game.keep("level3", game.wait("the bought power-up in level 3", UPGRADED_COFFEE))
    win_level(game, "level 3", SHOP, "the shop before level 4")
    game.keep("shop-level4", game.wait("the shop before level 4", SHOP))
    game.click(SHOP_TO_MENU, "the main menu", MAIN_MENU, 3 * TIMEOUT)


def four_levels_open(expert_levels):
    """The map with levels 1 to 4 open and the expert ring on the levels won past the expert score."""
    return both(*[ring(level) for level in expert_levels], disc(4, DISC_ON), disc(5, DISC_LOCKED),
                *[lambda shot, level=level: not disc(level, DISC_LOCKED)(shot) for level in (1, 2)])


def menus(game):
    shot = game.click(MENU_PLAY, "the map with four levels open", four_levels_open(game.expert_levels))
    game.keep("map", shot)
    game.click(MAP_BACK, "the main menu", MAIN_MENU)

    game.keep("options", game.click(MENU_OPTIONS, "the options", OPTIONS))
    game.drag((SFX_KNOB[0] - 8, SFX_KNOB[1]), (SFX_KNOB[0] - 90, SFX_KNOB[1]))
    game.keep("options-changed")
    xdotool("mousemove", "--window", game.window, 320, 360)  # off the slider, which keeps the mouse while over it
    game.click(OPTIONS_OK, "the main menu", MAIN_MENU)
    check(int(saved_records(game)[1]["soundlevel"]) < 750, "the effects volume was not saved lowered")

    game.keep("medals", game.click(MENU_MEDALS, "the medals", has(MEDAL_PICTURES[2], STAR, 100)))
    game.click(BACK, "the main menu", MAIN_MENU)
    game.keep("help", game.click(MENU_HELP, "the help", HELP))
    game.click(BACK, "the main menu", MAIN_MENU)


def endless(game, store):
    game.keep("map-endless", game.click(MENU_ENDLESS, "the endless map", has((540, 480, 660, 512), (92, 60, 44), 1000)))
    game.click(MAP_CAFE1, "the first restaurant and its best scores", has((20, 72, 340, 184), WHITE, 100))
    game.click(MAP_EASY, "the endless game", ENDLESS_START, 3 * TIMEOUT)
    game.keep("endless", start_level(game, "endless", ENDLESS_START))
    game.key("x", "the score of 1,000,000 in the endless game", SCORE_MILLION)
    lose_every_star(game)
    game.keep("endless-finish")
    hiscores(game, store)


def longest_arrival_gap():
    """The most seconds the endless schedule puts between two guests. A shuffle of the schedule
    starts the entry it jumps to afresh, so up to twice this passes between two arrivals."""
    pack = open(os.path.join(SOURCE, "assets", "config", "levels", "endless_pack.xml")).read()
    return max(float(gap) for gap in re.findall(r'\stime="([0-9.]+)"', pack))


def lose_every_star(game):
    """Drives every guest out of the queue with the developer key 1 (one mood point a press) until
    the last star is gone and the game is over. Each star waits for the next guest to come through
    the door and walk out: the schedule, not a total time, bounds that wait, so a star that stays
    means the guest stayed, whatever the machine's speed."""
    over = both(ENDLESS_FINISH, FINISH_BUTTONS_SHOWN)
    per_guest = (2 * longest_arrival_gap() + 3 * TIMEOUT) * busy_factor()  # the arrival, ten presses, the walk out
    shown = STARTING_STARS
    game.wait("the endless game's %d stars" % shown, lambda shot: stars(shot) == shown)
    began = time.monotonic()
    while shown > 0:
        waiting = time.monotonic()
        shot = game.look()
        while not over(shot) and stars(shot) >= shown:
            check(time.monotonic() - waiting < per_guest,
                  "no guest walked out of the endless game in %.0f s with %d stars left" % (per_guest, shown))
            xdotool("key", "1")
            time.sleep(0.2)
            shot = game.look()
        shown = 0 if over(shot) else stars(shot)
        print("endless game: %d of %d stars left after %.1f s" % (shown, STARTING_STARS, time.monotonic() - began),
              flush=True)
    game.wait("the endless game's finish", over, 2 * TIMEOUT)


def hiscores(game, store):
    game.click(FINISH_HISCORES, "the hiscores", has(HISCORE_ROW1, WHITE, 30), 3 * TIMEOUT)
    game.keep("hiscores-local")
    game.keep("hiscore-submit", game.click(HISCORE_SUBMIT, "the submit dialog", SUBMIT_DIALOG))
    for field, text in ((SUBMIT_ACCOUNT, NAME), (SUBMIT_PASSWORD, PASSWORD)):
        xdotool("mousemove", "--window", game.window, *field)
        xdotool("click", 1)
        time.sleep(0.2)
        xdotool("type", "--delay", 60, text)
    xdotool("mousemove", "--window", game.window, *SUBMIT_REMEMBER)
    xdotool("click", 1)
    time.sleep(0.2)
    xdotool("mousemove", "--window", game.window, *SUBMIT_CLEAR)  # off the toggle, which keeps the mouse
    game.keep("hiscore-submit-account", game.wait("the account remembered", SUBMIT_REMEMBERED))
    game.click(SUBMIT_SEND, "the online table", both(ONLINE_TABLE, lambda shot: not SUBMIT_DIALOG(shot)),
               2 * TIMEOUT)
    poll("the score in the service's file", lambda: os.path.exists(store) and NAME in open(store).read())
    check(re.search(r'name="%s"[^>]*score="[1-9]' % NAME, open(store).read()), "the service keeps no score of the player")
    game.keep("hiscores-online", game.wait("the online table", ONLINE_TABLE))
    game.click(BACK, "the main menu", MAIN_MENU)


def quit_game(game):
    game.keep("quit", game.click(MENU_QUIT, "the quit window", QUIT_PANEL))
    click_until(game.window, QUIT_YES, "end of the game", lambda: game.process.poll() is not None)
    check(game.process.returncode == 0, "the game ended with %d" % game.process.returncode)


def first_run(game, store, saved):
    if saved:
        from_saved_progress(game)
    else:
        game.start()
        name_player(game)
        story_levels(game)
    shop(game)
    menus(game)
    endless(game, store)
    quit_game(game)


def from_saved_progress(game):
    """The player of the saved progress, levels 1 and 2 won: on from the map to the shop before level 3."""
    game.start(saved_windowed=None)
    game.keep("saved-menu", game.wait("the main menu greeting the player", MAIN_MENU, 3 * TIMEOUT))
    game.keep("saved-map", game.click(MENU_PLAY, "the map with level 3 open", both(disc(3, DISC_ON), disc(4, DISC_LOCKED))))
    game.click(MAP_PLAY, "the shop before level 3", SHOP, 3 * TIMEOUT)


def saved_files(game):
    shared, record = saved_records(game)
    check(shared.get("fullscreen") == "0", "the window Alt+Enter chose was not saved for the next start")
    check(record.get("name") == NAME, "the player's name was not saved")
    check(record.get("highlevel") == "4", "the highest level saved is %s, not 4" % record.get("highlevel"))
    check(record.get("3upgcoffee") == "2", "level 3's record does not hold the coffee power-up")
    check(record.get("medal3") == "1", "the medal of the fortune earned was not saved")
    hiscores = hiscore_text(game)
    check(re.search(r'<row\s', hiscores), "no local hiscores were saved")
    check(re.search(r'<user\s[^>]*player="%s"[^>]*name="%s"[^>]*pass="[^"]+"' % (NAME, NAME), hiscores),
          "the account's password was not remembered")
    check(PASSWORD not in hiscores, "the remembered password is kept in the clear")
    return record


def second_run(game, record):
    """A second start finds everything as the first left it."""
    game.start(saved_windowed=True)
    shot = game.wait("the main menu greeting the player", MAIN_MENU, 3 * TIMEOUT)
    check(not NAME_PANEL(shot), "the game asked for a name again")
    game.keep("restart", shot)

    shot = game.click(MENU_PLAY, "the map with four levels open", four_levels_open(game.expert_levels))
    game.keep("restart-map", shot)
    game.click(MAP_PLAY, "the shop before level 4", SHOP, 3 * TIMEOUT)
    game.keep("restart-shop", game.wait("the coffee power-up owned in the shop", both(SHOP, SHOP_COFFEE_OWNED)))
    game.click(SHOP_TO_MENU, "the main menu", MAIN_MENU, 3 * TIMEOUT)

    knob = 370 + 180 * int(record["soundlevel"]) // 1000
    shot = game.click(MENU_OPTIONS, "the options with the lowered effects volume",
                      both(OPTIONS, has((knob - 3, 288, knob + 3, 296), KNOB, 30)))
    game.keep("restart-options", shot)
    xdotool("mousemove", "--window", game.window, 320, 360)
    game.click(OPTIONS_OK, "the main menu", MAIN_MENU)

    story = game.click(MENU_HISCORES, "the local story table", has(HISCORE_ROW1, WHITE, 30))
    game.keep("restart-hiscores-story", story)
    mode = (90, 70, 390, 100)  # the game mode's name over the table
    endless = game.click(HISCORE_NEXT_MODE, "the local endless table", both(
        has(HISCORE_ROW1, WHITE, 30), lambda shot: count(shot, mode, WHITE) != count(story, mode, WHITE)))
    game.keep("restart-hiscores-endless", endless)
    game.click(BACK, "the main menu", MAIN_MENU)
    quit_game(game)


def run(program, folder, shots, saved):
    store = os.path.join(folder, "hiscores.xml")
    server, address = start_server(program, store)
    proxy = Proxy()
    try:
        # Saved progress is sealed with the program's path: a run that goes on from it takes the
        # sighted game's folder; a run of its own keeps to its own, beside any other run.
        here = program_folder(program) if saved else os.path.join(folder, "program")
        game_program = make_program_folder(program, here, address)
        env = dict(game_environment(folder), http_proxy=proxy.address, all_proxy=proxy.address,
                   ALL_PROXY=proxy.address)
        if saved:
            shutil.copytree(saved, env["XDG_DATA_HOME"], dirs_exist_ok=True)
        log = os.path.join(folder, "data", "brasswick", "logfile.txt")
        first, second = Game(game_program, env, shots), Game(game_program, env, shots)
        # Levels won with the developer keys pass the expert score.
        first.expert_levels = second.expert_levels = [3] if saved else [1, 2, 3]
        try:
            first_run(first, store, saved)
            record = saved_files(first)
            second_run(second, record)
        except Failure:
            for game in (second, first):  # the screen where it stopped, for the run's artefacts
                if game.window and game.process.poll() is None:
                    game.keep("failed")
                    describe_game(game.process, game.env)
                    break
            raise
        finally:
            first.stop()
            second.stop()
        errors = log_errors(log)
        check(not errors, "the log holds errors:\n" + "".join(errors))
        check(proxy.visits == 0, "the proxy saw %d connections to the loopback service" % proxy.visits)
    finally:
        proxy.close()
        server.terminate()
        server.wait()


def main():
    arguments = sys.argv[1:]
    saved = None
    if "--from" in arguments:
        at = arguments.index("--from")
        saved = os.path.abspath(arguments[at + 1])
        del arguments[at:at + 2]
    program = os.path.abspath(arguments[0] if arguments else "build/bin/brasswick")
    shots = os.path.abspath(arguments[1] if len(arguments) > 1 else
                            os.path.join(os.path.dirname(program), "..", "e2e-shots"))
    # Only this run's own screenshots go: other runs keep theirs in folders of their own here.
    os.makedirs(shots, exist_ok=True)
    for name in os.listdir(shots):
        if name.endswith(".png"):
            os.remove(os.path.join(shots, name))
    with tempfile.TemporaryDirectory() as folder:
        return outcome("whole game", lambda: run(program, folder, shots, saved))


if __name__ == "__main__":
    sys.exit(main())
