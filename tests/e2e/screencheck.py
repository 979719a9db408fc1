#!/usr/bin/env python3
"""End-to-end look at every screen of the game in a real X server (run it under xvfb-run with a
screen larger than 800 x 600), as a new player meets them: the name dialog, the main menu and its
quit window, change player with its name dialog and its question before a delete, options, help
and its kitchen page, medals, credits, more games, hiscores, the endless map, an endless game's
start and its finish panel, the story map, the opening comic, a level's start panel, the level, its
pause window, the fail and win panels, the shop, and the hiscores again with the won levels' score.

The game writes what it shows (its shown windows, their rectangles, texts, colours and button
styles) into a file that this script asks for (OSTRAND_WINDOW_TREE); the pixels come from the
window. On every screen it fails on:
- a window partly outside the 800 x 600 frame, or a picture a window draws itself (the level's
  time dial) partly outside that window, which cuts it;
- a control lying over a control of a screen beneath that still shows, without a picture of its
  own screen under it, or a button of a screen beneath showing beside one of the same label on
  top (two OK and Cancel pairs);
- a text cut by its window, a button's label outside its button or not centred on it;
- a control lying over a text of its own screen (the credits' roll counts as text all over its
  window), a control touching the frame's edge or another control, a text lying across the edge of
  a picture it stands on (half on a panel, half off);
- a text whose contrast against the ground it lies on (what lies 3 or 4 pixels from its letters,
  each colour as much as it covers) is below 4.5:1, or 3:1 for large bold text: the windows' texts,
  and the fly texts over a level and the shop ("Walked out", the colour bonus, whose colour is a
  mark beside its words, the bin's penalty, the shop's notice), caught while they fly at full
  strength, and a fly text cut by the frame's edge;
- a screen that cannot be left the way a player would: Escape for the menus and dialogs (their
  Back, Cancel or Quit), the pause window for a level, and the one button of the in-level panels
  and the comic.
On the help page it also fails on a guest without a text under it; in the shop when the tutorial's
panel hides upgrades of the strip it teaches, or its arrow does not end beside the thing its text
names (the cash); and on the hiscore screen, once a score is listed, when a text says there are no
scores or a note's mark ("*") stands on no listed row.
Escape is also pressed where it must do nothing (the win and fail panels).

A screenshot of each screen is kept in SHOTS (default build/e2e-shots/screens).

Usage: xvfb-run -a -s "-screen 0 1280x1024x24" tests/e2e/screencheck.py build/bin/brasswick [SHOTS]
Needs xdotool and xwd (x11-apps); the shared driving is in xgame.py and wholegame.py.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from xgame import (TIMEOUT, Failure, Screenshot, busy_factor, check, click_until, game_environment, log_errors, poll,
                   xdotool)
from wholegame import Game, longest_arrival_gap, make_program_folder

NAME = "Ann"
ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
WIDTH, HEIGHT = 800, 600
# WCAG's least contrast for text, and for large bold text: 14 points bold. A layout's size is its
# line's height; the sample fonts draw their letters at about 0.78 of it, so 14 points (18.7
# pixels) takes a size of 24.
LEAST_CONTRAST, LEAST_CONTRAST_LARGE = 4.5, 3.0
LARGE_BOLD_SIZE = 24
BOLD_FONTS = ("fonts/bold.mvec",)
EDGE_MARGIN = 4  # a control closer than this to the frame's edge or to another control touches it
CONTROLS = ("TButton", "TSlider", "TTextEdit", "TCustomTextEdit")
TEXTS = ("TText", "TTextEdit", "TCustomTextEdit")


# --- What the game shows: its window tree ----------------------------------------------------------

class Tree:
    """The shown windows, in drawing order, each a dict as the game wrote it plus "parent", the
    index of its parent window (None for a modal window)."""

    def __init__(self, lines):
        self.windows = []
        parents = []
        for line in lines:
            window = json.loads(line)
            del parents[window["depth"]:]
            window["parent"] = parents[-1] if parents else None
            parents.append(len(self.windows))
            self.windows.append(window)
        self.top = max((w["modal"] for w in self.windows), default=0)

    def screen(self):
        """The windows of the top modal window: the screen the player is on."""
        return [w for w in self.windows if w["modal"] == self.top]

    def find(self, name):
        return next((w for w in self.screen() if w["name"] == name), None)

    def shows(self, name):
        return self.find(name) is not None

    def ancestors(self, window):
        index = window["parent"]
        while index is not None:
            yield self.windows[index]
            index = self.windows[index]["parent"]

    def layout(self):
        return [(w["name"], w["rect"]) for w in self.screen()]

    def flying(self):
        """The texts the windows draw themselves (the fly texts over a level or the shop), each
        with the modal window of the window that draws it."""
        return [dict(text, modal=w["modal"]) for w in self.windows for text in w.get("texts", [])]


def inside(inner, outer, slack=0):
    return (inner[0] >= outer[0] - slack and inner[1] >= outer[1] - slack and inner[2] <= outer[2] + slack and
            inner[3] <= outer[3] + slack)


def overlap(a, b):
    box = (max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3]))
    return box if box[0] < box[2] and box[1] < box[3] else None


def empty(rect):
    return rect[2] <= rect[0] or rect[3] <= rect[1]


def in_view(window):
    return window is not None and overlap(window["rect"], (0, 0, WIDTH, HEIGHT)) is not None


# --- The checks --------------------------------------------------------------------------------------

def frame_problems(tree):
    """Windows cut by the frame's edge (one wholly outside it is parked there, unseen), and
    pictures a window draws itself (the level's time dial) cut by that window's edge: a window
    draws nothing outside its own rectangle."""
    frame = (0, 0, WIDTH, HEIGHT)
    problems = ["%s lies partly outside the 800 x 600 frame at %s" % (w["name"] or w["class"], w["rect"])
                for w in tree.screen() if not empty(w["rect"]) and overlap(w["rect"], frame) and
                not inside(w["rect"], frame)]
    for w in tree.screen():
        for p in w.get("drawn", []):
            if not empty(p["rect"]) and overlap(p["rect"], frame) and not inside(p["rect"], w["rect"]):
                problems.append("the %s of %s at %s is cut by its window's edge at %s"
                                % (p["name"], w["name"] or w["class"], p["rect"], w["rect"]))
        for text in w.get("texts", []):
            if not empty(text["ink"]) and not inside(text["ink"], w["rect"]):
                problems.append("the text %r flies partly outside %s at %s" % (text["label"], w["name"], text["ink"]))
    return problems


def covered(tree, window, box):
    """Whether a picture of the window's own screen, drawn before it, lies under the whole box."""
    own = tree.screen()
    for other in own[:own.index(window)]:
        if other["class"] == "TImage" and other.get("picture") and inside(box, other["rect"]):
            return True
    return False


def still_shown(window, shot, before, controls):
    """Whether a control of a screen beneath still shows: its pixels, where no control of the top
    screen lies, are mostly those it showed when its own screen was on top (one wholly under the
    top screen's controls is hidden by them)."""
    left, top, right, bottom = overlap(window["rect"], (0, 0, WIDTH, HEIGHT)) or (0, 0, 0, 0)
    points = [(x, y) for y in range(top, bottom, 2) for x in range(left, right, 2)
              if not any(inside((x, y, x, y), c["rect"]) for c in controls)]
    same = sum(max(abs(p - q) for p, q in zip(shot[point], before[point])) <= 8 for point in points)
    return bool(points) and same * 2 >= len(points)


def overlap_problems(tree, shot, seen):
    """Controls lying over the shown controls of the screens beneath (seen: the pictures of those
    screens when they were on top), unless a picture of their own screen lies under them."""
    problems = []
    controls = [w for w in tree.screen() if w["class"] in CONTROLS]
    beneath = [w for w in tree.windows if w["modal"] < tree.top and w["class"] in CONTROLS]
    for b in beneath:
        if b["modal"] in seen and not still_shown(b, shot, seen[b["modal"]], controls):
            continue
        for a in controls:
            box = overlap(a["rect"], b["rect"])
            if box and not covered(tree, a, box):
                problems.append("%s lies over %s of the screen beneath, with nothing of its own under it"
                                % (a["name"], b["name"]))
    return problems


def button_labels(tree, windows):
    """The label of each button among the windows, by the button's index in the tree."""
    labels = {}
    for text in windows:
        parent = text["parent"]
        if text["class"] in TEXTS and parent is not None and tree.windows[parent]["class"] == "TButton":
            labels[parent] = text["label"]
    return labels


def twin_problems(tree, shot, seen):
    """Buttons of a screen beneath that still show beside a button of the same label on top: two
    OK and Cancel pairs, and the player cannot tell which belongs to the question asked."""
    on_top = set(button_labels(tree, tree.screen()).values())
    controls = [w for w in tree.screen() if w["class"] in CONTROLS]
    problems = []
    for index, label in button_labels(tree, [w for w in tree.windows if w["modal"] < tree.top]).items():
        button = tree.windows[index]
        if label in on_top and in_view(button) and (button["modal"] not in seen or
                                                    still_shown(button, shot, seen[button["modal"]], controls)):
            problems.append("the button %s (%r) of the screen beneath still shows beside one of the same label"
                            % (button["name"], label))
    return problems


def label_problems(tree):
    problems = []
    for text in tree.screen():
        if text["class"] not in TEXTS or not text["label"] or empty(text["ink"]):
            continue
        name, ink = text["name"], text["ink"]
        if not inside(ink, text["rect"], slack=1):
            problems.append("the text %s (%r) is cut: it needs %s, its window is %s"
                            % (name, text["label"], ink, text["rect"]))
        button = next((w for w in tree.ancestors(text) if w["class"] == "TButton"), None)
        if button is None:
            continue
        box = button["rect"]
        if not inside(ink, box, slack=1):
            problems.append("the label %r lies outside its button %s" % (text["label"], button["name"]))
        off_x = (ink[0] + ink[2] - box[0] - box[2]) / 2
        off_y = (ink[1] + ink[3] - box[1] - box[3]) / 2
        if abs(off_x) > 4 or abs(off_y) > 4:
            problems.append("the label %r is not centred on its button %s (%+.0f, %+.0f pixels off)"
                            % (text["label"], button["name"], off_x, off_y))
    return problems


def shown_texts(tree):
    return [w for w in tree.screen() if w["class"] in TEXTS and w["label"].strip() and not empty(w["ink"])]


def small_controls(tree):
    """The shown controls of the screen but one as large as the frame, which takes a click anywhere
    (the comic's page)."""
    return [w for w in tree.screen() if w["class"] in CONTROLS and in_view(w) and
            not inside((0, 0, WIDTH, HEIGHT), w["rect"])]


def cover_problems(tree):
    """Controls lying over a text of their own screen other than their own label: the roll of the
    credits, which passes through its whole window, counts as text there."""
    problems = []
    texts = [(t["name"], t["ink"], t) for t in shown_texts(tree)]
    texts += [("the credits", w["rect"], w) for w in tree.screen() if w["class"] == "TCredits"]
    for control in small_controls(tree):
        for name, ink, text in texts:
            if text is not control and control not in tree.ancestors(text) and overlap(control["rect"], ink):
                problems.append("%s lies over the text %s" % (control["name"], name))
    return problems


def edge_problems(tree):
    frame = (EDGE_MARGIN, EDGE_MARGIN, WIDTH - EDGE_MARGIN, HEIGHT - EDGE_MARGIN)
    return ["%s touches the frame's edge at %s" % (w["name"], w["rect"]) for w in small_controls(tree)
            if not inside(w["rect"], frame)]


def gap(a, b):
    """How far apart two rectangles lie: the larger of the gaps across and down, negative when they overlap."""
    return max(a[0] - b[2], b[0] - a[2], a[1] - b[3], b[1] - a[3])


def touch_problems(tree):
    """Controls of the screen lying less than a margin apart, one not inside the other: two buttons
    that touch read as one, and a click between them lands on either."""
    controls = small_controls(tree)
    problems = []
    for k, a in enumerate(controls):
        for b in controls[k + 1:]:
            if a not in tree.ancestors(b) and b not in tree.ancestors(a) and gap(a["rect"], b["rect"]) < EDGE_MARGIN:
                problems.append("%s and %s touch at %s and %s" % (a["name"], b["name"], a["rect"], b["rect"]))
    return problems


def straddle_problems(tree):
    """Texts laid out partly on a picture of their own screen drawn before them and partly off it:
    a bullet half outside its panel."""
    own = tree.screen()
    problems = []
    for text in shown_texts(tree):
        for picture in own[:own.index(text)]:
            if picture["class"] == "TImage" and picture.get("picture") and overlap(text["rect"], picture["rect"]) \
                    and not inside(text["rect"], picture["rect"]):
                problems.append("the text %s (%r) lies across the edge of %s" % (text["name"], text["label"], picture["name"]))
    return problems


def linear(channel):
    c = channel / 255
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


LINEAR = [linear(c) for c in range(256)]


def luminance(rgb):
    return 0.2126 * LINEAR[rgb[0]] + 0.7152 * LINEAR[rgb[1]] + 0.0722 * LINEAR[rgb[2]]


def contrast(a, b):
    light, dark = max(a, b), min(a, b)
    return (light + 0.05) / (dark + 0.05)


def ink_and_ground(shot, box, ink):
    """The pixels of the box drawn in the ink colour, and the luminances of every pixel 3 or 4
    pixels from them: the ground the letters lie on, each colour counted by how much of it they
    cover, past their blended edges and past an outline of a pixel or two, too thin to read them
    by. A ground near the ink's own colour counts as it is: that is what hides the letters."""
    left, top, right, bottom = box
    inked = [(x, y) for y in range(top, bottom) for x in range(left, right)
             if max(abs(p - q) for p, q in zip(shot[x, y], ink)) <= 24]
    within = {(x + dx, y + dy) for x, y in inked for dx in range(-2, 3) for dy in range(-2, 3)}
    ring = {(x + dx, y + dy) for x, y in inked for dx in range(-4, 5) for dy in range(-4, 5)} - within
    ground = [luminance(shot[x, y]) for x, y in ring if 0 <= x < WIDTH and 0 <= y < HEIGHT]
    return inked, ground


def ground_contrast(ink, ground):
    """The contrast the ink reaches against the ground it mostly lies on: the median of its contrasts
    with each pixel of the ground (ground on both sides of the ink's lightness counts as it is)."""
    ink = luminance(ink)
    return sorted(contrast(ink, g) for g in ground)[len(ground) // 2]


def least_contrast(text):
    bold = text.get("bold") or text.get("font") in BOLD_FONTS
    return LEAST_CONTRAST_LARGE if bold and text.get("size", 0) >= LARGE_BOLD_SIZE else LEAST_CONTRAST


FONT_RUN = re.compile(r'<font[^>]*color="#?([0-9a-fA-F]{6})"[^>]*>([^<]*)</font>')


def mark_colours(label):
    """The colours in which the label's markup draws nothing but single characters: marks beside
    the words (the chair's colour of a colour bonus), not texts to read."""
    runs = {}
    for code, characters in FONT_RUN.findall(label):
        colour = tuple(int(code[i:i + 2], 16) for i in (0, 2, 4))
        runs[colour] = runs.get(colour, True) and len(characters.strip()) == 1
    return {colour for colour, single in runs.items() if single}


def contrast_problems(texts, shot):
    """Texts that cannot be read against what lies behind them; a mark needs only to show."""
    problems = []
    for text in texts:
        if not text["label"].strip() or text.get("name", "").endswith("_shadow"):
            continue
        box = overlap(overlap(text["ink"], text.get("rect", text["ink"])) or (0, 0, 0, 0), (0, 0, WIDTH, HEIGHT))
        if not box:
            continue
        name = text.get("name", "flying")
        for colour in text["colours"]:
            if colour[3] * text["alpha"] < 250:
                problems.append("the text %s (%r) is drawn translucent" % (name, text["label"]))
                continue
            inked, ground = ink_and_ground(shot, box, colour[:3])
            if len(inked) < 5 or not ground:
                problems.append("the text %s (%r) does not show" % (name, text["label"]))
                continue
            if tuple(colour[:3]) in mark_colours(text["label"]):
                continue
            ratio = ground_contrast(colour[:3], ground)
            if ratio < least_contrast(text):
                problems.append("the text %s (%r) has a contrast of %.1f:1 against what lies behind it, below %.1f:1"
                                % (name, text["label"], ratio, least_contrast(text)))
    return problems


# --- Driving ------------------------------------------------------------------------------------------

class Screens(Game):
    """The game with its window tree asked for through a file, and the problems seen so far."""

    def __init__(self, program, env, shots, tree_file, problems, looked_at):
        super().__init__(program, env, shots)
        self.tree_file = tree_file
        self.problems, self.looked_at = problems, looked_at
        self.seen = {}  # the picture of each modal window, when it was last looked at on top

    def tree(self):
        """The windows the game shows now: the file is removed, and the game writes it again."""
        if os.path.exists(self.tree_file):
            os.remove(self.tree_file)
        poll("the window tree", lambda: os.path.exists(self.tree_file))
        with open(self.tree_file) as lines:
            return Tree(lines)

    def wait(self, what, probe, timeout=TIMEOUT):
        """The tree once the probe holds and nothing of the screen moves any more (panels slide)."""
        last = [None]

        def settled():
            tree = self.tree()
            if not probe(tree):
                last[0] = None
                return None
            steady = last[0] == tree.layout()
            last[0] = tree.layout()
            return tree if steady else None
        tree = poll(what, settled, timeout)
        time.sleep(0.25)  # the window shows the frame the tree was written after a moment later
        return tree

    def press(self, name, what, probe, timeout=1.5):
        """Clicks the button of that name on the current screen until the probe holds: the first
        click after a screen closed is lost today, and a click while the screen changes may be."""
        button = self.tree().find(name)
        check(button is not None, "no button %s to press for %s" % (name, what))
        left, top, right, bottom = button["rect"]
        for attempt in range(3):
            xdotool("mousemove", "--window", self.window, (left + right) // 2 + attempt, (top + bottom) // 2)
            time.sleep(0.1)  # the rollover look comes first, as with a real pointer
            xdotool("click", 1)
            try:
                return self.wait(what, probe, timeout)
            except Failure:
                pass
        raise Failure("no %s after pressing %s three times" % (what, name))

    def key(self, key, what, probe, timeout=TIMEOUT):
        """Presses a key once (a second Escape would act on the screen the first one opened)."""
        xdotool("key", key)
        return self.wait(what, probe, timeout)

    def look(self):
        return Screenshot(self.window)

    def keep(self, name, shot=None):
        """The screen's picture (a new one unless given), kept under the name."""
        shot = shot or self.look()
        self.looked_at.append(name)
        shot.save_png(os.path.join(self.shots, "%02d-%s.png" % (len(self.looked_at), name)))
        return shot

    def look_at(self, name, tree):
        """Checks the screen as it shows now and keeps its picture."""
        shot = self.keep(name)
        found = (frame_problems(tree) + overlap_problems(tree, shot, self.seen) + twin_problems(tree, shot, self.seen) +
                 label_problems(tree) + cover_problems(tree) + edge_problems(tree) + touch_problems(tree) +
                 straddle_problems(tree) + contrast_problems(shown_texts(tree), shot))
        self.seen[tree.top] = shot
        self.problems += ["%s: %s" % (name, problem) for problem in found]

    def look_at_flying(self, name, text, shot, laid_out):
        """Checks a fly text as the picture shows it, and where its layout puts it."""
        found = contrast_problems([text], shot)
        if not inside(laid_out, (0, 0, WIDTH, HEIGHT)):
            found.append("the text %r flies partly outside the 800 x 600 frame at %s" % (text["label"], laid_out))
        self.problems += ["%s: %s" % (name, problem) for problem in found]

    def back(self, name, button, what, probe, timeout=TIMEOUT):
        """Leaves the screen with Escape, as a player would; a screen without a cancel button has no
        such way back, and is left by clicking the button given, so that the walk goes on."""
        if any(w["class"] == "TButton" and w.get("cancel") for w in self.tree().screen()):
            try:
                return self.key("Escape", what, probe, timeout)
            except Failure:
                self.problems.append("%s: Escape does not go back" % name)
        else:
            self.problems.append("%s: no way back with Escape (no cancel button)" % name)
        return self.press(button, what, probe, timeout)

    def stays(self, name, probe):
        """Escape on a screen where it must do nothing."""
        xdotool("key", "Escape")
        time.sleep(0.5)
        if not probe(self.tree()):
            self.problems.append("%s: Escape left the screen" % name)
            self.key("Escape", "the way back to " + name, probe)  # the pause window's resume


# --- The screens, told apart by a window of their own ---------------------------------------------

def screen(kind):
    """A screen known by the class of its window (the names of buttons recur on other screens)."""
    return lambda tree: any(w["class"] == kind for w in tree.screen())


def named(name):
    return lambda tree: tree.shows(name)


MAIN_MENU, NAME_DIALOG, QUIT, PAUSE = screen("TMainMenu"), named("nameedit"), named("question"), named("paused")
LEVEL = lambda tree: screen("TBWGameLoop")(tree) and tree.shows("pause")
START, WIN, FAIL = screen("TBWPanelStart"), screen("TBWPanelWin"), screen("TBWPanelFail")
ENDLESS_START, ENDLESS_FINISH = screen("TBWEPanelStart"), screen("TBWEPanelFinish")
COMIC = named("page")
MAP = lambda tree: screen("TMap")(tree) and tree.shows("level1")
ENDLESS_MAP = lambda tree: screen("TMap")(tree) and tree.shows("hard")
SHOP = screen("TSHShopLoop")

MENU_SCREENS = [  # the main menu's button, the screen's class and its way back
    ("changeplayer", "TChoosePlayer", "cancel"), ("options", "TOptions", "cancel"), ("help", "THelp4", "back"),
    ("medals", "TMedal", "back"), ("credits", "TCredits", "back"), ("moregames", "TXSellWindow", "back"),
    ("hiscores", "THiscore", "back"),
]


def in_its_window(game, tree):
    """Whether the game draws its frame into its window unscaled: the name dialog's panel has its
    left edge where the tree says. A start whose Alt+Enter came too early stays full screen, which
    an X server without a window manager shows as the frame scaled up inside the same window."""
    left, top, right, bottom = tree.find("panel")["rect"]
    shot = game.look()
    return shot[left + 8, (top + bottom) // 2] != shot[left - 8, (top + bottom) // 2]


def name_player(game):
    tree = game.wait("the name dialog", NAME_DIALOG, 3 * TIMEOUT)
    for attempt in range(3):
        if in_its_window(game, tree):
            break
        xdotool("key", "--window", game.window, "alt+Return")
        time.sleep(1)
    game.look_at("name-dialog", tree)
    for attempt in range(3):  # keys that come before the game reads its input are lost
        xdotool("type", "--delay", 60, NAME)
        try:
            game.wait("the OK button", named("ok"), TIMEOUT / 3)
            break
        except Failure:
            pass
    try:
        game.key("Return", "the main menu", MAIN_MENU)
    except Failure:
        game.problems.append("name-dialog: Enter does not press OK")
        game.press("ok", "the main menu", MAIN_MENU)


def menus(game):
    game.look_at("main-menu", game.wait("the main menu", MAIN_MENU))
    game.look_at("quit", game.back("main-menu", "quit", "the quit window", QUIT))
    game.back("quit", "no", "the main menu", MAIN_MENU)
    for button, window, back in MENU_SCREENS:
        game.look_at(button, game.press(button, "the " + button + " screen", screen(window)))
        if button == "changeplayer":
            player_dialogs(game)
        if button == "help":
            game.problems += ["help: " + problem for problem in caption_problems(game.tree())]
            game.look_at("help-kitchen", game.press("kitchen", "the help's kitchen page", named("helpkitchen")))
            game.back("help-kitchen", "back", "the help's first page", screen("THelp4"))
        game.back(button, back, "the main menu", MAIN_MENU)


def guest_figures():
    """Where the help page stands each guest (its feet), as its script places them."""
    with open(os.path.join(ASSETS, "scripts", "help.lua")) as script:
        return [(int(x), int(y)) for _, x, y in re.findall(r"customer(\d+)x = (\d+), customer\1y = (\d+)", script.read())]


def caption_problems(tree):
    """Guests on the help page with no word of what each is: a text under the feet, across its middle."""
    texts = shown_texts(tree)
    return ["the guest standing at %s has no text under it" % (point,) for point in guest_figures()
            if not any(t["ink"][0] <= point[0] <= t["ink"][2] and point[1] <= t["ink"][1] <= point[1] + 24 for t in texts)]


CHOOSE_PLAYER = screen("TChoosePlayer")
DELETE_QUESTION = named("deleteplayer")


def player_dialogs(game):
    """The name dialog and the question before a delete, each opened over the choose-player screen
    and left with Escape: the player is still there."""
    game.look_at("new-player", game.press("newplayer", "the name dialog", NAME_DIALOG))
    game.back("new-player", "cancel", "the choose-player screen", CHOOSE_PLAYER)
    game.look_at("delete-player", game.press("delete", "the question before deleting", DELETE_QUESTION))
    tree = game.back("delete-player", "cancel", "the choose-player screen", CHOOSE_PLAYER)
    labels = list(button_labels(tree, tree.screen()).values())
    check(NAME in labels, "the player is gone after the delete was cancelled: %s" % labels)


def endless(game):
    game.look_at("endless-map", game.press("endless", "the endless map", ENDLESS_MAP))
    game.back("endless-map", "back", "the main menu", MAIN_MENU)
    game.press("endless", "the endless map", ENDLESS_MAP)
    game.look_at("endless-start", game.press("easy", "an endless game's start", ENDLESS_START, 3 * TIMEOUT))
    game.press("start", "the endless game", LEVEL)
    game.key("Escape", "the pause window", PAUSE)
    game.key("Escape", "the endless game again", LEVEL)
    catch_flying(game, "colour-match", "Colour", every(1, seat_guests(game)), ENDLESS_FINISH)
    catch_flying(game, "walked-out", "Walked out", every(0.2, lambda: xdotool("key", "1")), ENDLESS_FINISH)
    lose_guests(game, "the endless finish panel", ENDLESS_FINISH)
    game.look_at("endless-finish", game.wait("the endless finish panel", ENDLESS_FINISH))
    game.back("endless-finish", "quit", "the main menu", MAIN_MENU, 3 * TIMEOUT)


# --- Fly texts -----------------------------------------------------------------------------------

RAW_PATTIES, BIN = (680, 132), (758, 522)  # where the first restaurant's sample layout puts them
QUEUE_CHESTS = [(60, feet - 45) for feet in (470, 410, 350, 290)]  # a guest waiting at each place by the door
SEATS = [(x, 291) for x in (180, 290, 400, 510)]  # where a guest dragged onto each table is let go
FLOOR_TILES = [(0xd7, 0xc9, 0xa8), (0x9c, 0x8a, 0x6a)]  # the dining room's checkered floor


def full_strength(tree, phrase):
    """The fly text saying the phrase, flying at full strength, or None."""
    return next((t for t in tree.flying() if phrase in t["label"] and t["alpha"] * 255 >= 250), None)


def every(seconds, action):
    """The action, done when asked again only once the seconds have passed since it was last done."""
    last = [0.0]

    def act():
        if time.monotonic() >= last[0] + seconds:
            last[0] = time.monotonic()
            action()
    return act


def drawn_ink(shot, area, colours):
    """The box of the pixels in the area drawn in one of the colours."""
    points = [(x, y) for y in range(area[1], area[3]) for x in range(area[0], area[2])
              if any(max(abs(p - q) for p, q in zip(shot[x, y], colour[:3])) <= 24 for colour in colours)]
    if not points:
        return None
    return (min(x for x, _ in points), min(y for _, y in points), max(x for x, _ in points) + 1, max(y for _, y in points) + 1)


def catch_flying(game, name, phrase, act=lambda: None, until=lambda tree: False, timeout=90):
    """Acts until a fly text saying the phrase flies at full strength, and checks it on a picture
    taken between two views of the window tree that both find it so. A fly text moves: it is
    measured where the picture shows its ink, near where the two views put it and of the size
    they give. One that faded before the second view is let go for the next one; the screen's end
    (until) ends the wait."""
    deadline = time.monotonic() + timeout * busy_factor()
    while time.monotonic() < deadline:
        act()
        tree = game.tree()
        if until(tree):
            break
        before = full_strength(tree, phrase)
        if not before:
            time.sleep(0.05)
            continue
        time.sleep(0.25)  # the window shows the frame the tree was written after a moment later
        shot = game.look()
        after = full_strength(game.tree(), phrase)
        if not after:
            continue
        area = overlap((min(before["ink"][0], after["ink"][0]) - 4, min(before["ink"][1], after["ink"][1]) - 4,
                        max(before["ink"][2], after["ink"][2]) + 4, max(before["ink"][3], after["ink"][3]) + 4),
                       (0, 0, WIDTH, HEIGHT))
        ink = drawn_ink(shot, area, after["colours"]) if area else None
        shown = overlap(after["ink"], (0, 0, WIDTH, HEIGHT)) or (0, 0, 0, 0)
        width, height = shown[2] - shown[0], shown[3] - shown[1]
        if ink and abs(ink[2] - ink[0] - width) <= 4 and ink[3] - ink[1] <= height:
            game.keep(name, shot)
            game.look_at_flying(name, dict(after, ink=ink, rect=ink), shot, after["ink"])
            return
    game.problems.append("%s: no fly text saying %r was seen at full strength" % (name, phrase))


def waiting(shot, chest):
    """Whether a guest waits at the place by the door: its column of pixels from the chest down to
    the feet is not the floor's two tiles."""
    column = [shot[chest[0], y] for y in range(chest[1], chest[1] + 40, 2)]
    return sum(all(max(abs(p - q) for p, q in zip(pixel, tile)) > 24 for tile in FLOOR_TILES) for pixel in column) >= 8


def hue(pixel):
    """The channels that make a strong colour what it is ({red}, {red, green} for yellow...), or
    None for a grey or a dull one: a guest's shirt and a chair of one colour share it."""
    top = max(pixel)
    return None if top - min(pixel) < 60 else frozenset(k for k, c in enumerate(pixel) if c >= top - 50)


def seat_guests(game):
    """Drags a guest waiting by the door onto a free table whose chair has the colour of its shirt,
    slowly as a hand moves: a colour bonus. An empty table's chair stands pulled out, its back left
    of the seat. The developer key S lets the endless game lose five more guests before it ends, so
    that those no chair suits can walk out while the next ones come."""

    def seat():
        xdotool("key", "s")
        shot = game.look()
        chairs = [hue(shot[x - 37, 310]) for x, _ in SEATS]
        for chest in QUEUE_CHESTS:
            shirt = hue(shot[chest])
            if shirt and waiting(shot, chest) and shirt in chairs:
                drag_slowly(game, chest, SEATS[chairs.index(shirt)])
                return
    return seat


def drag_slowly(game, start, end):
    xdotool("mousemove", "--window", game.window, *start)
    time.sleep(0.3)  # the hand comes to rest on the guest
    xdotool("mousedown", 1)
    for step in range(1, 9):
        xdotool("mousemove", "--window", game.window, start[0] + (end[0] - start[0]) * step // 8,
                start[1] + (end[1] - start[1]) * step // 8)
        time.sleep(0.03)
    xdotool("mouseup", 1)


def throw_away(game):
    """Sends the heroine to the raw patties and on to the bin, through the pointer."""
    for point in (RAW_PATTIES, BIN):
        xdotool("mousemove", "--window", game.window, *point)
        time.sleep(0.1)
        xdotool("click", 1)


def lose_guests(game, what, probe):
    """The developer key 1 makes the guests there lose their patience, so that they walk out, one
    after another as the schedule brings them. Each walk-out shows its fly text; the wait fails only
    when none has shown for as long as the next guest may take to come and walk out, so that it ends
    by what the run does, not by the chance of arrivals within a fixed time."""
    per_guest = 2 * longest_arrival_gap() + 3 * TIMEOUT  # the arrival, ten presses, the walk out
    last_seen, shown = time.monotonic(), 0
    while True:
        tree = game.tree()
        if probe(tree):
            return
        now_shown = sum("Walked out" in text["label"] for text in tree.flying())
        if now_shown > shown:
            last_seen = time.monotonic()
        shown = now_shown
        check(time.monotonic() - last_seen < per_guest * busy_factor(),
              "no %s: no guest walked out in %.0f s" % (what, time.monotonic() - last_seen))
        xdotool("key", "1")
        time.sleep(0.2)


def end_level(game, what, probe):
    """The developer keys: T ends the level's time, 1 makes the guests still there lose their
    patience, so that they walk out and the level ends. A tutorial holds the guests: it is
    skipped when it shows."""
    xdotool("key", "t")
    deadline = time.monotonic() + 60 * busy_factor()  # no guest comes once the time is up
    while True:
        tree = game.tree()
        if probe(tree):
            return
        check(time.monotonic() < deadline, "no " + what)
        if in_view(tree.find("skiptutorial")):
            game.press("skiptutorial", "the tutorial skipped", lambda tree: not in_view(tree.find("skiptutorial")))
        xdotool("key", "1")
        time.sleep(0.2)


ARROW_TARGETS = [("Your cash is shown here", "cash")]  # a shop tutorial's text, and the window it names
ARROW_FILL = (0xf8, 0xc0, 0x30)  # the tutorial arrow's body
ARROW_REACH = 12  # an arrow whose body ends further than this from a text points past it (the body
# ends some pixels short of the tip, inside the outline of its point)


def pointed_at(game, phrase, name):
    """Waits for the shop tutorial's text saying the phrase and checks its arrow on the picture: the
    arrow's body ends beside the named window's text, without lying on it."""
    tree = game.wait("the tutorial's text %r" % phrase,
                     lambda tree: phrase in ((tree.find("tutorialtext") or {}).get("label") or ""), 4 * TIMEOUT)
    shot = game.keep("arrow-" + name)
    ink = tree.find(name)["ink"]
    area = overlap((ink[0] - 100, ink[1] - 100, ink[2] + 100, ink[3] + 100), (0, 0, WIDTH, HEIGHT))
    arrow = [(x, y) for y in range(area[1], area[3]) for x in range(area[0], area[2])
             if max(abs(p - q) for p, q in zip(shot[x, y], ARROW_FILL)) <= 24]
    if not arrow:
        game.problems.append("arrow-%s: no arrow near the text %s" % (name, name))
        return
    reach = min(max(ink[0] - x, x - ink[2] + 1, ink[1] - y, y - ink[3] + 1) for x, y in arrow)
    if reach < 0:
        game.problems.append("arrow-%s: the arrow lies on the text %s" % (name, name))
    elif reach > ARROW_REACH:
        game.problems.append("arrow-%s: the arrow ends %d pixels from the text %s, which its text names" % (name, reach, name))


def story(game):
    game.look_at("map", game.press("play", "the map", MAP))
    game.look_at("comic", game.press("play", "the opening comic", COMIC, 3 * TIMEOUT))
    game.press("next", "the comic's second page", lambda tree: COMIC(tree) and tree.find("text1")["label"] != "")
    game.press("next", "the first level's start", START, 3 * TIMEOUT)
    game.look_at("start", game.wait("the start panel", START))
    game.look_at("level", game.press("start", "the level", LEVEL))
    game.look_at("pause", game.key("Escape", "the pause window", PAUSE))
    game.key("Escape", "the level again", LEVEL)
    game.wait("the tutorial", lambda tree: in_view(tree.find("skiptutorial")), 3 * TIMEOUT)
    game.press("skiptutorial", "the tutorial skipped", lambda tree: not in_view(tree.find("skiptutorial")))
    catch_flying(game, "thrown-away", "Thrown away", every(10, lambda: throw_away(game)), FAIL)
    end_level(game, "the fail panel", FAIL)
    game.look_at("fail", game.wait("the fail panel", FAIL))
    game.stays("fail", FAIL)
    game.press("tryagain", "the level's start again", START, 3 * TIMEOUT)
    game.press("start", "the level", LEVEL)
    xdotool("key", "x")  # the developer key giving the level a score far above its goal
    end_level(game, "the win panel", WIN)
    game.look_at("win", game.wait("the win panel", WIN))
    game.stays("win", WIN)
    game.press("continue", "the second level's start", START, 3 * TIMEOUT)
    game.press("start", "the second level", LEVEL)
    xdotool("key", "n")  # the developer key winning the level at once
    catch_flying(game, "shop-notice", "New upgrades", timeout=3 * TIMEOUT)
    shop = game.wait("the shop's tutorial", lambda tree: SHOP(tree) and in_view(tree.find("hintsh")))
    game.look_at("shop", shop)
    if overlap(shop.find("hintsh")["rect"], shop.find("shbuttonspanel")["rect"]):
        game.problems.append("shop: the tutorial's panel hides upgrades of the strip it teaches")
    for phrase, name in ARROW_TARGETS:
        pointed_at(game, phrase, name)
    # The shop's tutorial keeps the ways out hidden until it ends.
    game.press("skiptutorial", "the shop's tutorial skipped", lambda tree: SHOP(tree) and tree.shows("tomainmenu"))
    game.back("shop", "tomainmenu", "the main menu", MAIN_MENU, 4 * TIMEOUT)


FOOTNOTE_MARKS = "*\u2020\u2021"  # marks a note explains where they stand: *, dagger, double dagger
ROW = re.compile(r"^(\d+|name\d+|score\d+)$")  # the texts of the hiscore rows


def footnote_problems(tree):
    """A note's mark (a text holding only "*", or a text starting with one) that no listed row carries:
    the player looks in vain for what the note is about."""
    texts = shown_texts(tree)
    rows = " ".join(t["label"] for t in texts if ROW.match(t["name"]))
    return ["the mark %r of %s stands on no listed row" % (t["label"].strip()[0], t["name"]) for t in texts
            if not ROW.match(t["name"]) and t["label"].strip()[0] in FOOTNOTE_MARKS and
            t["label"].strip()[0] not in rows]


def hiscores_listed(game):
    """The hiscore screen again, the won levels' score listed and waiting to be sent."""
    tree = game.press("hiscores", "the hiscore screen", screen("THiscore"))
    game.look_at("hiscores-listed", tree)
    if not in_view(tree.find("name1")):
        game.problems.append("hiscores-listed: the won levels' score is not listed")
    for text in shown_texts(tree):
        if re.search(r"\bno scores\b", text["label"], re.IGNORECASE):
            game.problems.append("hiscores-listed: the text %s says %r beside a listed score" % (text["name"], text["label"]))
    game.problems += ["hiscores-listed: " + problem for problem in footnote_problems(tree)]
    game.back("hiscores-listed", "back", "the main menu", MAIN_MENU)


def quit_game(game):
    yes = game.press("quit", "the quit window", QUIT).find("yes")
    left, top, right, bottom = yes["rect"]
    click_until(game.window, ((left + right) // 2, (top + bottom) // 2), "the end of the game",
                lambda: game.process.poll() is not None)
    check(game.process.returncode == 0, "the game ended with %d" % game.process.returncode)


def run(program, folder, shots, problems, looked_at):
    game_program = make_program_folder(program, os.path.join(folder, "program"), "http://127.0.0.1:9/")
    tree_file = os.path.join(folder, "windows.jsonl")
    env = dict(game_environment(folder), OSTRAND_WINDOW_TREE=tree_file)
    game = Screens(game_program, env, shots, tree_file, problems, looked_at)
    try:
        game.start()
        name_player(game)
        menus(game)
        endless(game)
        story(game)
        hiscores_listed(game)
        quit_game(game)
    except Failure:
        if game.window and game.process.poll() is None:
            game.look().save_png(os.path.join(shots, "failed.png"))
        raise
    finally:
        game.stop()
    errors = log_errors(os.path.join(folder, "data", "brasswick", "logfile.txt"))
    check(not errors, "the log holds errors:\n" + "".join(errors))


def main():
    program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin/brasswick")
    shots = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else
                            os.path.join(os.path.dirname(program), "..", "e2e-shots", "screens"))
    shutil.rmtree(shots, ignore_errors=True)
    os.makedirs(shots)
    began = time.monotonic()
    problems, looked_at = [], []
    with tempfile.TemporaryDirectory() as folder:
        try:
            run(program, folder, shots, problems, looked_at)
        except (Failure, subprocess.TimeoutExpired) as failure:
            problems.append("stopped: %s" % failure)
    if problems:
        print("screen check: FAILED after %d screens:" % len(looked_at))
        print("\n".join("  " + problem for problem in problems))
        return 1
    print("screen check: %d screens passed in %.0f s" % (len(looked_at), time.monotonic() - began))
    return 0


if __name__ == "__main__":
    sys.exit(main())
