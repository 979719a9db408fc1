#!/usr/bin/env python3
"""End-to-end look at how the game's window shows its frames, in a real X server without a window
manager (run it under xvfb-run with a screen larger than 800 x 600):
- another program's window laid over the game and taken away leaves none of its pixels behind, in
  the game's window and full screen: the game shows again what the uncovered part must show; full
  screen, the keyboard focus leaving the game meanwhile leaves the other window over it;
- right after Alt+Enter takes the game full screen, with the pointer left where it was, the game's
  own arrow stands at the pointer;
- while the heroine walks through a running level, the game's window in front, the window shows
  at least 50 frames a second in every walk: the game counts what it presents into a file this
  script names (OSTRAND_PRESENT_COUNT). A busy machine keeps the game waiting for a processor, and
  its X server too (the present waits for the server): for the walks the two are put before the
  machine's other work (a higher priority, where this script may give one), and the kernel counts
  what they waited all the same (/proc/PID/schedstat). A walk in which they waited over a tenth of
  its time says little of the game and is walked again, up to a dozen walks; one in which they
  waited less has lost at most a tenth of its frames to the machine, so it must reach the rate
  itself. The output gives each walk's presents, the waits and the machine's load.

Usage: xvfb-run -a -s "-screen 0 1280x1024x24" tests/e2e/frames.py build/bin/brasswick [SHOTS]
Needs xdotool, xwd and xlogo (x11-apps); the shared driving is in xgame.py and wholegame.py.
"""
import json
import os
import subprocess
import sys
import tempfile
import time

import wholegame as W
from xgame import (TIMEOUT, Failure, Screenshot, before_other_work, check, click, count, game_environment, outcome,
                   poll, shown_windows, take_focus, x_server_pid, xdotool)

COVER = (255, 0, 255)  # the covering window's background: a colour no screen of the game shows
CURSOR_FILL = (250, 246, 232)  # the game's arrow, hot spot at its tip
LEAST_FRAME_RATE = 50
# Places the heroine walks between, far apart in the restaurant: the donut tray by the kitchen's
# left wall and the bin in the dining room's far corner.
WALKS = [(758, 522), (112, 168), (758, 522), (112, 168)]
# Walks that decide the rate, and the most walked to find them on a busy machine.
DECIDING_WALKS, MOST_WALKS = 4, 12


def geometry(window):
    fields = dict(item.split("=") for item in xdotool("getwindowgeometry", "--shell", window) if "=" in item)
    return tuple(int(fields.get(key, -1)) for key in ("X", "Y", "WIDTH", "HEIGHT"))


def fit(width, height):
    """Where the 800 x 600 frame lands in a window of that size: (left, top, scale)."""
    scale = min(width / 800, height / 600)
    return (width - int(800 * scale + 0.5)) // 2, (height - int(600 * scale + 0.5)) // 2, scale


def covered_pixels(window, box=None):
    """The covering window's pixels the game's window shows, in the box or the whole window."""
    shot = Screenshot(window)
    return count(shot, box or (0, 0, shot.width, shot.height), COVER, 2)


def what_shows(game, cover, place):
    """Says what the X server shows when the covering window does not show over the game: whether the
    covering program still runs, which windows show, the topmost first, and which has the focus."""
    if cover.poll() is not None:
        return "the covering program ended, with %d" % cover.returncode
    windows, focus = shown_windows()

    def name(window, *box):
        return "%#x %dx%d+%d+%d%s" % (window, *box[2:], *box[:2], " (the game's)" if window == int(game) else
                                      " (the covering one's place)" if tuple(box) == place else "")

    return "the X server shows, the topmost first: %s; the keyboard focus is on %s" % (
        ", ".join(name(*shown) for shown in windows) or "no window",
        next((name(*shown) for shown in windows if shown[0] == focus), "%#x" % focus))


def cover_and_uncover(window, what, focus_leaves=False):
    """Maps a window of another program over part of the game's, then takes it away: the game's
    window must show none of its pixels a moment later. With focus_leaves, the keyboard focus leaves
    the game meanwhile, as when the player turns to the other program: the game, inactive now, must
    leave the other window over it."""
    x, y, width, height = geometry(window)
    place = (x + width // 4, y + height // 4, width // 2, height // 2)
    cover = subprocess.Popen(["xlogo", "-geometry", "%dx%d+%d+%d" % (place[2:] + place[:2]),
                              "-bg", "#%02x%02x%02x" % COVER, "-fg", "#00a000"])
    # Counted where the covering window lies: a whole full-screen shot takes seconds to count on a busy machine.
    inside = (width // 4, height // 4, width // 4 + width // 2, height // 4 + height // 2)
    covered = lambda: covered_pixels(window, inside) > width * height // 64
    try:
        poll("the covering window over the game " + what, covered)
        if focus_leaves:
            take_focus()
            time.sleep(0.5)  # the game sees itself go inactive
            check(covered(), "the game came over the covering window when the focus left it")
            xdotool("windowfocus", "--sync", window)
    except Failure as failure:
        raise Failure("%s; %s" % (failure, what_shows(window, cover, place)))
    finally:
        cover.kill()
        cover.wait()
    try:
        poll("the game's window shown again " + what, lambda: covered_pixels(window) == 0)
    except Failure:
        raise Failure("%d pixels of the covering window left in the game's window %s"
                      % (covered_pixels(window), what))


def arrow_pixels(shot, tip, scale):
    """The arrow's light fill in the box below and right of its tip."""
    x, y = tip
    box = (max(x, 0), max(y, 0), min(x + int(12 * scale), shot.width), min(y + int(20 * scale), shot.height))
    return count(shot, box, CURSOR_FILL, 8)


def pointer():
    fields = dict(item.split(":") for item in xdotool("getmouselocation") if ":" in item)
    return int(fields.get("x", -1)), int(fields.get("y", -1))


def cursor_after_switch(game):
    """The pointer rests over the game's window, over the menus' plain map; Alt+Enter takes the
    game full screen, and with no move of the mouse since, the game's arrow stands where the
    pointer now is, and none where the pointer's game point was before the switch."""
    point = (700, 150)
    xdotool("mousemove", "--window", game.window, *point)
    time.sleep(0.3)
    screen = tuple(int(v) for v in xdotool("getdisplaygeometry"))
    xdotool("key", "--window", game.window, "alt+Return")
    poll("the game full screen", lambda: geometry(game.window) == (0, 0) + screen)
    left, top, scale = fit(*screen)
    old = (left + int(point[0] * scale), top + int(point[1] * scale))

    def arrow_at_pointer():
        shot = Screenshot(game.window)
        return shot if arrow_pixels(shot, pointer(), scale) > 40 else None

    # "Right after" is the pointer's: it has not moved since the switch, however long the switch took.
    shot = poll("the arrow at the pointer right after the switch", arrow_at_pointer)
    check(arrow_pixels(shot, old, scale) == 0, "an arrow where the pointer's game point was before the switch")


def read_count(path):
    try:
        with open(path) as counted:
            return int(counted.read().strip() or 0)
    except (OSError, ValueError):
        return 0


def shown_window(tree_file, name):
    """The rectangle of the shown window of that name within the frame, from the window tree the game writes when
    its file is missing (OSTRAND_WINDOW_TREE); None when no such window shows."""
    if os.path.exists(tree_file):
        os.remove(tree_file)
    poll("the window tree", lambda: os.path.exists(tree_file))
    with open(tree_file) as lines:
        for line in lines:
            window = json.loads(line)
            left, top, right, bottom = window["rect"]
            if window["name"] == name and left < 800 and top < 600 and right > 0 and bottom > 0:
                return window["rect"]
    return None


def skip_tutorial(game, tree_file):
    """The first level's tutorial holds the guests until a player skips it. Its board slides in,
    and a click while it moves may be lost: the button is pressed again until the board goes."""
    for attempt in range(5):
        rect = poll("the tutorial's skip button", lambda: shown_window(tree_file, "skiptutorial"), 3 * TIMEOUT)
        left, top, right, bottom = rect
        xdotool("mousemove", "--window", game.window, (left + right) // 2 + attempt, (top + bottom) // 2)
        time.sleep(0.2)  # the rollover look comes first, as with a real pointer
        xdotool("click", 1)
        try:
            return poll("the tutorial skipped", lambda: shown_window(tree_file, "skiptutorial") is None, TIMEOUT / 3)
        except Failure:
            pass
    raise Failure("the tutorial's skip button took no click")


def waited_for_processor(pid):
    """Seconds the process's main thread has spent ready to run but waiting for a processor."""
    try:
        with open("/proc/%d/schedstat" % pid) as stat:
            return int(stat.read().split()[1]) / 1e9
    except (OSError, IndexError, ValueError):
        return 0.0


class Walk:
    """One second of the heroine walking: the presents, the wall time, and the time the game and
    its X server were kept waiting for a processor meanwhile."""

    def __init__(self, presents, seconds, waited):
        self.presents, self.seconds, self.waited = presents, seconds, waited

    def decides(self):
        return self.waited <= self.seconds / 10

    def rate(self):
        return self.presents / self.seconds

    def __str__(self):
        return "%d presents in %.2f s, %.0f a second; the game and its X server waited %.2f s for a processor%s" % (
            self.presents, self.seconds, self.rate(), self.waited,
            "" if self.decides() else " (held back by the machine: not deciding)")


def standing(count_file):
    """True once the screen has all but stopped: she has arrived, and nothing else moves much."""
    before = read_count(count_file)
    time.sleep(0.5)
    return read_count(count_file) - before < LEAST_FRAME_RATE / 10


def walk(game, count_file, target, waiters):
    """Sends the heroine to the target and counts the presents over a second of her walk. The
    game queues a click made while she walks behind her walk, so she is first let arrive where she
    was sent (some five seconds from end to end): a click at the end she stands at would not move
    her. Going on after a while is harmless when the screen keeps moving (guests coming in): she
    walks on after the queued walk all the same."""
    settled = time.monotonic() + 2 * TIMEOUT
    while time.monotonic() < settled and not standing(count_file):
        pass
    click(game.window, target)
    time.sleep(0.3)  # she sets out
    waited = lambda: sum(waited_for_processor(pid) for pid in waiters)
    before, waited_before, began = read_count(count_file), waited(), time.monotonic()
    time.sleep(1.0)
    return Walk(read_count(count_file) - before, time.monotonic() - began, waited() - waited_before)


def frame_rate_while_walking(game, count_file):
    """Every deciding walk reaches the least frame rate; walks the machine held back are walked
    again, up to MOST_WALKS. Answers the deciding walks."""
    waiters = [game.process.pid] + [pid for pid in [x_server_pid()] if pid]
    if not before_other_work(waiters):
        print("the game and its X server keep their priority: raising it needs the superuser")
    deciding = []
    for number in range(MOST_WALKS):
        result = walk(game, count_file, WALKS[number % len(WALKS)], waiters)
        print("walk %d, machine load %.1f: %s" % (number + 1, os.getloadavg()[0], result))
        if result.decides():
            if result.rate() < LEAST_FRAME_RATE:
                game.keep("slow-walk")
            check(result.rate() >= LEAST_FRAME_RATE, "fewer than %d frames a second while the heroine walks: %s"
                  % (LEAST_FRAME_RATE, result))
            deciding.append(result)
        if len(deciding) == DECIDING_WALKS:
            break
    return deciding


def run(program, folder, shots):
    count_file = os.path.join(folder, "presents")
    game_program = W.make_program_folder(program, os.path.join(folder, "program"))
    tree_file = os.path.join(folder, "tree")
    env = dict(game_environment(folder), OSTRAND_PRESENT_COUNT=count_file, OSTRAND_WINDOW_TREE=tree_file)
    game = W.Game(game_program, env, shots)
    with game.running():
        game.start()
        W.name_player(game)
        cover_and_uncover(game.window, "in its window")
        cursor_after_switch(game)
        cover_and_uncover(game.window, "full screen", focus_leaves=True)
        xdotool("key", "--window", game.window, "alt+Return")
        poll("the game in its window again", lambda: geometry(game.window)[2:] == (800, 600))
        game.wait("the main menu", W.MAIN_MENU)
        game.click(W.MENU_PLAY, "the map", W.disc(1, W.DISC_ON))
        game.click(W.MAP_PLAY, "the opening comic", W.COMIC_PAGE_1, 3 * TIMEOUT)
        game.click(W.COMIC_CONTINUE, "the comic's second page", W.COMIC_PAGE_2)
        game.click(W.COMIC_CONTINUE, "the first level", W.START_PANEL, 3 * TIMEOUT)
        W.start_level(game, "level1")
        skip_tutorial(game, tree_file)
        xdotool("windowfocus", game.window)
        deciding = frame_rate_while_walking(game, count_file)
        if deciding:
            print("frames a second while the heroine walks: "
                  + ", ".join("%.0f" % result.rate() for result in deciding))
        else:
            print("FRAME RATE NOT DECIDED: the machine kept the game waiting for a processor over a tenth of each "
                  "of %d walks" % MOST_WALKS)


def main():
    program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin/brasswick")
    shots = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "build/e2e-shots/frames")
    os.makedirs(shots, exist_ok=True)

    def played():
        with tempfile.TemporaryDirectory() as folder:
            run(program, folder, shots)

    return outcome("frames", played)


if __name__ == "__main__":
    sys.exit(main())
