#!/usr/bin/env python3
"""End-to-end check of full screen in a real X server without a window manager (run it under
xvfb-run; CI runs it at 1024 x 768 and at 1920 x 1080): a first start, with fresh data folders and
no key pressed, covers the whole screen and shows the 800 x 600 game scaled to fit with its aspect
kept, the rest black. The name dialog is drawn whole and centred at the scaled size; a player is
named with the pointer and the keyboard; the main menu follows, the pointer shows the game's cursor
where it points, and a menu button is clicked where the scaled menu shows it. The options' full-screen
button and Alt+Enter each switch to an 800 x 600 window centred on the screen and back. Left in its
window, the game starts again in its window, centred.

Usage: xvfb-run -a -s "-screen 0 1920x1080x24" tests/e2e/fullscreen.py build/bin/brasswick
Needs xdotool and xwd (x11-apps); the shared driving is in xgame.py.
"""
import contextlib
import os
import subprocess
import sys
import tempfile
import time

from xgame import (TIMEOUT, Failure, Screenshot, check, click_until, count, game_environment, log_errors, near, outcome,
                   poll, send_close, xdotool)

NAME = "Ann"

# Where the screens put things, in game pixels (see assets/scripts and tools/art).
PANEL = (58, 40, 32)
NAME_DIALOG = (200, 150, 600, 450)
NAME_FIELD = (300, 265)
NAME_OK = (320, 386)
BUTTON_LOOKS = ((92, 60, 44), (132, 88, 60))  # normal, under the pointer
MAP_LAND = ((20, 40), (52, 72, 40))  # the menus' map in the dusk
WELCOME = (200, 40, 700, 80)
TITLE_COLOUR = (255, 230, 153)
MENU_OPTIONS = (400, 280)
OPTIONS_FULLSCREEN = (290, 236)
OPTIONS_OK = (320, 406)
CURSOR_FILL = (250, 246, 232)  # the arrow, hot spot at its tip
QUIT_PANEL = ((130, 300), (64, 40, 28))
QUIT_YES = (270, 338)


def screen_size():
    width, height = map(int, xdotool("getdisplaygeometry"))
    return width, height


def fit(width, height):
    """Where the 800 x 600 frame lands on a drawable: as large as fits, centred (left, top, scale)."""
    scale = min(width / 800, height / 600)
    shown_width, shown_height = int(800 * scale + 0.5), int(600 * scale + 0.5)
    return (width - shown_width) // 2, (height - shown_height) // 2, scale


class View:
    """The window's pixels read at game coordinates, through the fit of the frame in the window."""

    def __init__(self, window):
        self.shot = Screenshot(window)
        self.left, self.top, self.scale = fit(self.shot.width, self.shot.height)

    def at(self, point):
        x, y = point
        return self.left + int((x + 0.5) * self.scale), self.top + int((y + 0.5) * self.scale)

    def __getitem__(self, point):
        return self.shot[self.at(point)]


def geometry(window):
    fields = dict(item.split("=") for item in xdotool("getwindowgeometry", "--shell", window))
    return tuple(int(fields.get(key, -1)) for key in ("X", "Y", "WIDTH", "HEIGHT"))


def visible_window(pid, shape):
    """The game's visible window once it has the shape (x, y, width, height)."""
    for window in xdotool("search", "--onlyvisible", "--pid", pid):
        if geometry(window) == shape:
            return window
    return None


def wait_shape(pid, shape, what):
    return poll(what, lambda: visible_window(pid, shape), timeout=3 * TIMEOUT)


def full_screen(pid):
    width, height = screen_size()
    return wait_shape(pid, (0, 0, width, height), "the window covering the %d x %d screen" % (width, height))


def centred_window(pid):
    width, height = screen_size()
    return wait_shape(pid, ((width - 800) // 2, (height - 600) // 2, 800, 600), "the centred 800 x 600 window")


def seen(window, probe):
    view = View(window)
    return view if probe(view) else None


def wait(window, what, probe, timeout=TIMEOUT):
    return poll(what, lambda: seen(window, probe), timeout)


def click(window, point, what, probe):
    """Clicks a game point where the window shows it, until the effect shows (a click right on top
    of the window's activation is dropped by the game), three times at most."""
    for attempt in range(3):
        x, y = View(window).at(point)
        xdotool("mousemove", "--window", window, x + attempt, y)  # a new point makes a new move
        time.sleep(0.05)  # the rollover look comes first, as with a real pointer
        xdotool("click", 1)  # through XTEST: a click sent to the window would be marked synthetic
        try:
            return poll(what, lambda: seen(window, probe), timeout=TIMEOUT / 3)
        except Failure:
            pass
    raise Failure("no " + what + " after three clicks")


def name_dialog(view):
    return near(view[(210, 300)], PANEL)


def main_menu(view):
    return near(view[MAP_LAND[0]], MAP_LAND[1]) and count(view, WELCOME, TITLE_COLOUR) > 50


def options(view):
    return count(view, (205, 160, 595, 200), PANEL) > 2000


def check_dialog_whole_and_centred(view):
    """Across a plain row of the name dialog (game y 350) the panel runs from game x 201 to 598;
    shown scaled, its ends lie there times the scale, and its middle in the window's middle."""
    shot, scale = view.shot, view.scale
    row = view.at((0, 350))[1]
    panel = [x for x in range(shot.width) if near(shot[x, row], PANEL, 6)]
    check(panel, "no name dialog across its middle row")
    left, right = panel[0], panel[-1]
    slack = scale + 2
    check(abs(left - (view.left + 201 * scale)) <= slack and abs(right - (view.left + 599 * scale - 1)) <= slack,
          "the name dialog spans %d to %d, not %.0f to %.0f" % (left, right, view.left + 201 * scale,
                                                                view.left + 599 * scale - 1))
    check(abs((left + right + 1) / 2 - shot.width / 2) <= 2, "the name dialog is not centred")
    # The bars beside or above the frame are black, and the frame reaches the screen's other edges.
    for x, y in ((0, 0), (shot.width - 1, shot.height - 1), (view.left - 1, view.top - 1)):
        if x >= 0 and y >= 0 and (x < view.left or y < view.top):
            check(shot[x, y] == (0, 0, 0), "the bar at (%d, %d) is not black" % (x, y))


def type_name(window):
    """Takes the pointer to the name field, then types until the dialog takes the name: its OK
    button shows once the field holds one. Keys that come before the game reads its input are lost."""
    x, y = View(window).at(NAME_FIELD)
    xdotool("mousemove", "--window", window, x, y)
    xdotool("click", 1)
    for attempt in range(3):
        xdotool("type", "--delay", 60, NAME)
        try:
            return poll("the OK button", lambda: any(near(View(window)[(264, 386)], look) for look in BUTTON_LOOKS),
                        timeout=TIMEOUT / 3)
        except Failure:
            pass
    raise Failure("the name dialog took no keys")


def check_cursor(window):
    """The game draws its own arrow where the pointer is, at the frame's scale."""
    tip = (40, 60)
    x, y = View(window).at(tip)
    xdotool("mousemove", "--window", window, x, y)
    arrow = (tip[0], tip[1], tip[0] + 12, tip[1] + 20)
    view = wait(window, "the arrow at the pointer", lambda v: count(v, arrow, CURSOR_FILL, 8) > 40)
    check(count(view, (200, 400, 260, 460), CURSOR_FILL, 8) == 0, "an arrow away from the pointer")


def alt_enter(window):
    xdotool("windowfocus", window)
    xdotool("key", "--window", window, "alt+Return")


@contextlib.contextmanager
def started(program, env):
    """The game running, killed on the way out if it has not ended by then."""
    game = subprocess.Popen([program], env=env)
    try:
        yield game
    finally:
        if game.poll() is None:
            game.kill()
            game.wait()


def first_start(program, env):
    """A first start full screen, a player named, the screen switched both ways; left in a window."""
    with started(program, env) as game:
        window = full_screen(game.pid)
        view = wait(window, "the name dialog", name_dialog)
        check_dialog_whole_and_centred(view)

        type_name(window)
        click(window, NAME_OK, "the main menu greeting the player", main_menu)
        check_cursor(window)

        click(window, MENU_OPTIONS, "the options", options)
        click(window, OPTIONS_FULLSCREEN, "the options in a window", lambda v: v.scale == 1 and options(v))
        check(centred_window(game.pid) == window, "the options' button made another window")
        click(window, OPTIONS_FULLSCREEN, "the options full screen", lambda v: v.scale > 1 and options(v))
        full_screen(game.pid)
        click(window, OPTIONS_OK, "the main menu", main_menu)

        alt_enter(window)
        centred_window(game.pid)
        wait(window, "the main menu in a window", lambda v: v.scale == 1 and main_menu(v))
        alt_enter(window)
        full_screen(game.pid)
        wait(window, "the main menu full screen", lambda v: v.scale > 1 and main_menu(v))

        alt_enter(window)
        centred_window(game.pid)
        send_close(window)
        wait(window, "the quit window", lambda v: near(v[QUIT_PANEL[0]], QUIT_PANEL[1]))
        click_until(window, QUIT_YES, "the end of the game", lambda: game.poll() is not None)
        check(game.returncode == 0, "the game ended with %d" % game.returncode)


def run(program, env, log):
    def check_log():
        errors = log_errors(log)
        check(not errors, "the log holds errors:\n" + "".join(errors))

    first_start(program, env)
    check_log()
    # Left in a window, the game keeps to it at the next start.
    with started(program, env) as game:
        window = centred_window(game.pid)
        wait(window, "the main menu in a window at the next start", lambda v: v.scale == 1 and main_menu(v),
             timeout=3 * TIMEOUT)
    check_log()


def main():
    program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin/brasswick")
    width, height = screen_size()

    def played():
        with tempfile.TemporaryDirectory() as folder:
            run(program, game_environment(folder), os.path.join(folder, "data", "brasswick", "logfile.txt"))

    return outcome("full screen at %dx%d" % (width, height), played)


if __name__ == "__main__":
    sys.exit(main())
