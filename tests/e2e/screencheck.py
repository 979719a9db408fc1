#!/usr/bin/env python3
"""End-to-end look at every screen of the game in a real X server (run it under xvfb-run with a
screen larger than 800 x 600), as a new player meets them: the name dialog, the main menu and its
quit window, change player with its name dialog and its question before a delete, options, help,
medals, credits, more games, hiscores, the endless map, an endless game's start and its finish
panel, the story map, the opening comic, a level's start panel, the level, its pause window, the
fail and win panels and the shop.

The game writes what it shows (its shown windows, their rectangles, texts, colours and button
styles) into a file that this script asks for (OSTRAND_WINDOW_TREE); the pixels come from the
window. On every screen it fails on:
- a window partly outside the 800 x 600 frame, or a picture a window draws itself (the level's
  time dial) partly outside that window, which cuts it;
- a control lying over a control of a screen beneath that still shows, without a picture of its
  own screen under it, or a button of a screen beneath showing beside one of the same label on
  top (two OK and Cancel pairs);
- a text cut by its window, a button's label outside its button or not centred on it;
- a text whose contrast against what lies behind it is below 3:1 (the medals not yet earned are
  faint on purpose);
- a screen that cannot be left the way a player would: Escape for the menus and dialogs (their
  Back, Cancel or Quit), the pause window for a level, and the one button of the in-level panels
  and the comic.
In the shop it also fails when the tutorial's panel hides upgrades of the strip it teaches.
Escape is also pressed where it must do nothing (the win and fail panels).

A screenshot of each screen is kept in SHOTS (default build/e2e-shots/screens).

Usage: xvfb-run -a -s "-screen 0 1280x1024x24" tests/e2e/screencheck.py build/bin/brasswick [SHOTS]
Needs xdotool and xwd (x11-apps); the shared driving is in xgame.py and wholegame.py.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

from xgame import TIMEOUT, Failure, Screenshot, check, click_until, game_environment, log_errors, poll, xdotool
from wholegame import Game, make_program_folder

NAME = "Ann"
WIDTH, HEIGHT = 800, 600
LEAST_CONTRAST = 3.0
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
    """The pixels of the box drawn in the ink colour, and the luminances of those plainly not ink
    and not beside ink (the edges of the letters blend the two)."""
    left, top, right, bottom = box
    near_ink = set()
    inked = 0
    for y in range(top, bottom):
        for x in range(left, right):
            if max(abs(p - q) for p, q in zip(shot[x, y], ink)) <= 24:
                inked += 1
                near_ink.update((x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1))
    ground = [luminance(shot[x, y]) for y in range(top, bottom) for x in range(left, right)
              if (x, y) not in near_ink and max(abs(p - q) for p, q in zip(shot[x, y], ink)) > 48]
    return inked, sorted(ground)


def contrast_problems(tree, shot, faint_allowed):
    problems = []
    for text in tree.screen():
        if text["class"] not in TEXTS or not text["label"].strip() or text["name"].endswith("_shadow"):
            continue
        box = overlap(overlap(text["ink"], text["rect"]) or (0, 0, 0, 0), (0, 0, WIDTH, HEIGHT))
        if not box:
            continue
        if text["alpha"] < 1 and faint_allowed:
            continue
        for colour in text["colours"]:
            if colour[3] * text["alpha"] < 250:
                problems.append("the text %s (%r) is drawn translucent" % (text["name"], text["label"]))
                continue
            inked, ground = ink_and_ground(shot, box, colour[:3])
            if inked < 5 or not ground:
                problems.append("the text %s (%r) does not show" % (text["name"], text["label"]))
                continue
            ratio = contrast(luminance(colour[:3]), ground[len(ground) // 2])
            if ratio < LEAST_CONTRAST:
                problems.append("the text %s (%r) has a contrast of %.1f:1 against what lies behind it"
                                % (text["name"], text["label"], ratio))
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

    def look_at(self, name, tree, faint_allowed=False):
        """Checks the screen as it shows now and keeps its picture."""
        shot = self.look()
        self.looked_at.append(name)
        shot.save_png(os.path.join(self.shots, "%02d-%s.png" % (len(self.looked_at), name)))
        found = (frame_problems(tree) + overlap_problems(tree, shot, self.seen) + twin_problems(tree, shot, self.seen) +
                 label_problems(tree) + contrast_problems(tree, shot, faint_allowed))
        self.seen[tree.top] = shot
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

MENU_SCREENS = [  # the main menu's button, the screen's class, its way back, and whether faint texts are meant
    ("changeplayer", "TChoosePlayer", "cancel", False), ("options", "TOptions", "cancel", False),
    ("help", "THelp4", "back", False), ("medals", "TMedal", "back", True), ("credits", "TCredits", "back", False),
    ("moregames", "TXSellWindow", "back", False), ("hiscores", "THiscore", "back", False),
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
    for button, window, back, faint in MENU_SCREENS:
        game.look_at(button, game.press(button, "the " + button + " screen", screen(window)), faint)
        if button == "changeplayer":
            player_dialogs(game)
        game.back(button, back, "the main menu", MAIN_MENU)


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
    lose_guests(game, "the endless finish panel", ENDLESS_FINISH)
    game.look_at("endless-finish", game.wait("the endless finish panel", ENDLESS_FINISH))
    game.back("endless-finish", "quit", "the main menu", MAIN_MENU, 3 * TIMEOUT)


def lose_guests(game, what, probe):
    """The developer key 1 makes the guests there lose their patience, so that they walk out."""
    deadline = time.monotonic() + 90
    while not probe(game.tree()):
        check(time.monotonic() < deadline, "no " + what)
        xdotool("key", "1")
        time.sleep(0.2)


def end_level(game, what, probe):
    """The developer keys: T ends the level's time, 1 makes the guests still there lose their
    patience, so that they walk out and the level ends. A tutorial holds the guests: it is
    skipped when it shows."""
    xdotool("key", "t")
    deadline = time.monotonic() + 60
    while True:
        tree = game.tree()
        if probe(tree):
            return
        check(time.monotonic() < deadline, "no " + what)
        if in_view(tree.find("skiptutorial")):
            game.press("skiptutorial", "the tutorial skipped", lambda tree: not in_view(tree.find("skiptutorial")))
        xdotool("key", "1")
        time.sleep(0.2)


def story(game):
    game.look_at("map", game.press("play", "the map", MAP))
    game.look_at("comic", game.press("play", "the opening comic", COMIC, 3 * TIMEOUT))
    game.press("next", "the comic's second page", lambda tree: COMIC(tree) and tree.find("text1")["label"] != "")
    game.press("next", "the first level's start", START, 3 * TIMEOUT)
    game.look_at("start", game.wait("the start panel", START))
    game.look_at("level", game.press("start", "the level", LEVEL))
    game.look_at("pause", game.key("Escape", "the pause window", PAUSE))
    game.key("Escape", "the level again", LEVEL)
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
    game.key("n", "the shop", SHOP, 3 * TIMEOUT)  # the developer key winning the level at once
    shop = game.wait("the shop's tutorial", lambda tree: SHOP(tree) and in_view(tree.find("hintsh")))
    game.look_at("shop", shop)
    if overlap(shop.find("hintsh")["rect"], shop.find("shbuttonspanel")["rect"]):
        game.problems.append("shop: the tutorial's panel hides upgrades of the strip it teaches")
    # The shop's tutorial keeps the ways out hidden until it ends.
    game.press("skiptutorial", "the shop's tutorial skipped", lambda tree: SHOP(tree) and tree.shows("tomainmenu"))
    game.back("shop", "tomainmenu", "the main menu", MAIN_MENU, 4 * TIMEOUT)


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
