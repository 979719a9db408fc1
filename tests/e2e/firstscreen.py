#!/usr/bin/env python3
"""End-to-end check of the game's first screens in a real X server (run it under xvfb-run with a
screen larger than 800 x 600): the game starts with its data folders in a temporary folder and,
as this is its first start, asks for a player's name; the typed name is taken and the main menu
opens greeting the player. A second copy is refused, a window close asks before the game quits, and the game ends
with exit code 0 and a log without errors.

Usage: xvfb-run -a -s "-screen 0 1280x1024x24" tests/e2e/firstscreen.py build/bin/brasswick
Needs xdotool and xwd (x11-apps).
"""
import ctypes
import os
import struct
import subprocess
import sys
import tempfile
import time

TIMEOUT = 5.0
NAME = "Ann"

# Where the menus and the quit window put things, in game pixels (see assets/scripts and the
# picture descriptions in tools/art).
MAP_LAND = ((20, 40), (130, 182, 100))
NAME_PANEL = ((210, 300), (58, 40, 32))
OK_BUTTON = (320, 386)
OK_FACE = (264, 386)
BUTTON_LOOKS = ((92, 60, 44), (132, 88, 60))  # normal, under the pointer
WELCOME = (200, 40, 700, 80)
TITLE_COLOUR = (255, 230, 153)
QUIT_PANEL = ((130, 300), (64, 40, 28))
YES_BUTTON = (270, 338)


class Failure(Exception):
    pass


def poll(what, probe, timeout=TIMEOUT):
    """Calls probe until it returns something true; fails after the timeout."""
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(0.05)


def xdotool(*args):
    result = subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True)
    return result.stdout.split() if result.returncode == 0 else []


def game_window(pid):
    """The game's visible window, once it has its windowed 800 x 600 size."""
    for window in xdotool("search", "--onlyvisible", "--pid", pid):
        if xdotool("getwindowgeometry", "--shell", window)[3:5] == ["WIDTH=800", "HEIGHT=600"]:
            return window
    return None


def to_window_mode(pid, pressed):
    """A first start tries full screen, which an X server without a window manager leaves at the
    window's first size; Alt+Enter brings the game into its window. The window seen first may still
    be replaced while the display starts, and a key that comes before the game reads its input is
    lost, so each window gets the key again only when nothing changed for a while (a second press
    that came through would go back to full screen). `pressed` maps windows to their last press."""
    windows = xdotool("search", "--onlyvisible", "--pid", pid)
    if windows and time.monotonic() - pressed.get(windows[-1], 0) > TIMEOUT / 2:
        pressed[windows[-1]] = time.monotonic()
        xdotool("windowfocus", windows[-1])
        xdotool("key", "--window", windows[-1], "alt+Return")
    return game_window(pid)


class Screenshot:
    """The window's pixels, read from xwd's ZPixmap dump as they are asked for."""

    def __init__(self, window):
        self.data = subprocess.run(["xwd", "-silent", "-id", window], capture_output=True, check=True).stdout
        header = struct.unpack(">25I", self.data[:100])
        self.line, colours = header[12], header[19]
        self.start = header[0] + colours * 12
        self.order = "<I" if header[7] == 0 else ">I"

    def __getitem__(self, point):
        x, y = point
        word = struct.unpack_from(self.order, self.data, self.start + y * self.line + x * 4)[0]
        return (word >> 16) & 255, (word >> 8) & 255, word & 255


def near(pixel, colour, slack=3):
    return all(abs(a - b) <= slack for a, b in zip(pixel, colour))


def count(shot, box, colour):
    left, top, right, bottom = box
    return sum(near(shot[x, y], colour) for y in range(top, bottom) for x in range(left, right))


def shows(shot, point_colour):
    point, colour = point_colour
    return near(shot[point], colour)


def name_dialog(window):
    """The window's pixels once the name dialog's panel shows."""
    shot = Screenshot(window)
    return shot if shows(shot, NAME_PANEL) else None


def main_menu(window):
    """The window's pixels once the main menu's map shows and greets the player."""
    shot = Screenshot(window)
    return shot if shows(shot, MAP_LAND) and count(shot, WELCOME, TITLE_COLOUR) > 50 else None


def ok_shown(window):
    pixel = Screenshot(window)[OK_FACE]
    return any(near(pixel, look) for look in BUTTON_LOOKS)


def type_name(window):
    """Types the name until the dialog takes it: its OK button shows once the field holds a name.
    Keys that come before the game reads its input are lost; a retyped name only grows longer."""
    for attempt in range(3):
        xdotool("type", "--delay", 60, NAME)
        try:
            return poll("the OK button", lambda: ok_shown(window), timeout=TIMEOUT / 3)
        except Failure:
            pass
    raise Failure("the name dialog took no keys")


def click_until(window, point, what, effect):
    """Clicks until the effect shows: the game drops a click that comes right on top of the
    activation of its window, and the test cannot see when that guard has passed."""
    x, y = point
    for attempt in range(3):
        xdotool("mousemove", "--window", window, x + attempt, y)  # a new point makes a new move
        time.sleep(0.05)  # the rollover look comes first, as with a real pointer
        xdotool("click", 1)  # through XTEST: a click sent to the window would be marked synthetic
        try:
            return poll(what, effect, timeout=TIMEOUT / 3)
        except Failure:
            pass
    raise Failure("no " + what + " after three clicks")


def send_close(window):
    """Asks the window to close as a window manager would (WM_DELETE_WINDOW)."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        raise Failure("cannot open the X display")

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]

    event = ClientMessage(type=33, window=int(window), format=32,
                          message_type=x11.XInternAtom(display, b"WM_PROTOCOLS", 0))
    event.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(display, int(window), 0, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)


def check(condition, what):
    if not condition:
        raise Failure(what)


def run(program, env, log):
    game = subprocess.Popen([program], env=env)
    try:
        pressed = {}
        window = poll("the 800 x 600 window", lambda: to_window_mode(game.pid, pressed), timeout=3 * TIMEOUT)
        xdotool("windowfocus", window)

        shot = poll("the name dialog", lambda: name_dialog(window))
        check(not shows(shot, MAP_LAND), "the main menu opened before a player was named")

        type_name(window)
        shot = click_until(window, OK_BUTTON, "the main menu greeting the player", lambda: main_menu(window))
        check(not shows(shot, NAME_PANEL), "the name dialog stayed")

        second = subprocess.run([program], env=env, timeout=TIMEOUT)
        check(second.returncode == 0, "a second start ended with %d" % second.returncode)
        check(game.poll() is None, "the first copy ended when the second started")

        send_close(window)
        poll("the quit window", lambda: shows(Screenshot(window), QUIT_PANEL))
        check(game.poll() is None, "the game ended without asking")
        click_until(window, YES_BUTTON, "end of the game", lambda: game.poll() is not None)
        check(game.returncode == 0, "the game ended with %d" % game.returncode)
    finally:
        if game.poll() is None:
            game.kill()
            game.wait()
    errors = [line for line in open(log, errors="replace") if "error" in line.lower()]
    check(not errors, "the log holds errors:\n" + "".join(errors))


def main():
    program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin/brasswick")
    with tempfile.TemporaryDirectory() as folder:
        runtime = os.path.join(folder, "run")
        os.mkdir(runtime, 0o700)
        env = dict(os.environ, XDG_DATA_HOME=os.path.join(folder, "data"), XDG_RUNTIME_DIR=runtime,
                   XDG_DESKTOP_DIR=os.path.join(folder, "desktop"), SDL_AUDIODRIVER="dummy")
        env.pop("SDL_VIDEODRIVER", None)
        try:
            run(program, env, os.path.join(folder, "data", "brasswick", "logfile.txt"))
        except (Failure, subprocess.TimeoutExpired) as failure:
            print("first screens: FAILED:", failure)
            return 1
    print("first screens: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
