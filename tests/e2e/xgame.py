"""Driving the game's window in an X server without a window manager (Xvfb): injected input through
xdotool, the window's pixels through xwd, and the close request a window manager would send.
Shared by the end-to-end scripts of this folder. Needs xdotool and xwd (x11-apps)."""
import ctypes
import os
import struct
import subprocess
import time
import zlib

TIMEOUT = 5.0


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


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
        self.data = self.read(window)
        header = struct.unpack(">25I", self.data[:100])
        self.width, self.height = header[4], header[5]
        self.line, colours = header[12], header[19]
        self.start = header[0] + colours * 12
        self.order = "<I" if header[7] == 0 else ">I"

    @staticmethod
    def read(window):
        """xwd's dump of the window; a window being mapped again or resized (a switch between full
        screen and a window) cannot be read for a moment, so a failed read is tried again."""
        for attempt in range(20):
            dump = subprocess.run(["xwd", "-silent", "-id", window], capture_output=True)
            if dump.returncode == 0:
                return dump.stdout
            time.sleep(0.1)
        raise Failure("the window %s cannot be read: %s" % (window, dump.stderr.decode(errors="replace").strip()))

    def __getitem__(self, point):
        x, y = point
        word = struct.unpack_from(self.order, self.data, self.start + y * self.line + x * 4)[0]
        return (word >> 16) & 255, (word >> 8) & 255, word & 255

    def save_png(self, path):
        """Writes the pixels as an 8-bit RGB PNG."""
        words = "<" if self.order == "<I" else ">"
        rows = bytearray()
        for y in range(self.height):
            line = struct.unpack_from(words + "%dI" % self.width, self.data, self.start + y * self.line)
            rows.append(0)  # no filter
            for word in line:
                rows += bytes(((word >> 16) & 255, (word >> 8) & 255, word & 255))

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as png:
            png.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 6))
                      + chunk(b"IEND", b""))


def near(pixel, colour, slack=3):
    return all(abs(a - b) <= slack for a, b in zip(pixel, colour))


def count(shot, box, colour, slack=3):
    left, top, right, bottom = box
    return sum(near(shot[x, y], colour, slack) for y in range(top, bottom) for x in range(left, right))


def shows(shot, point_colour):
    point, colour = point_colour
    return near(shot[point], colour)


def click(window, point):
    """Moves the pointer onto the point and presses and releases the button there, as a player does
    (through XTEST: a click sent to the window would be marked synthetic). A hand comes to rest on
    a button before it presses: the game sees the pointer arrive a few frames before the press."""
    xdotool("mousemove", "--window", window, *point)
    time.sleep(0.08)
    xdotool("click", 1)


def click_until(window, point, what, effect, timeout=TIMEOUT):
    """Clicks once and waits for the effect to show."""
    click(window, point)
    return poll(what, effect, timeout=timeout)


def focus_elsewhere_and_back(window):
    """Takes the keyboard focus from every window, as a switch to another program does, and gives
    it back to the window as the keyboard or a window manager does (no click)."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
    x11.XFlush.argtypes = x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        raise Failure("cannot open the X display")
    x11.XSetInputFocus(display, 0, 0, 0)  # None, RevertToNone, CurrentTime
    x11.XFlush(display)
    x11.XCloseDisplay(display)
    time.sleep(0.5)  # the game sees itself go inactive
    xdotool("windowfocus", "--sync", window)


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


def game_environment(folder):
    """The environment of a game whose data folders lie in `folder`, with SDL's dummy sound."""
    runtime = os.path.join(folder, "run")
    os.makedirs(runtime, 0o700, exist_ok=True)
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(folder, "data"), XDG_RUNTIME_DIR=runtime,
               XDG_DESKTOP_DIR=os.path.join(folder, "desktop"), SDL_AUDIODRIVER="dummy")
    env.pop("SDL_VIDEODRIVER", None)
    return env


def outcome(name, run):
    """Runs an end-to-end run and prints how it went; answers its exit code."""
    began = time.monotonic()
    try:
        run()
    except (Failure, subprocess.TimeoutExpired, OSError) as failure:
        print("%s: FAILED: %s" % (name, failure))
        return 1
    print("%s: passed in %.0f s" % (name, time.monotonic() - began))
    return 0


def log_errors(log):
    return [line for line in open(log, errors="replace") if "error" in line.lower()]
