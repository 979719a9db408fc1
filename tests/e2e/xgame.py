"""Driving the game's window in an X server without a window manager (Xvfb): injected input through
xdotool, the window's pixels through xwd, and the close request a window manager would send.
Shared by the end-to-end scripts of this folder. Needs xdotool and xwd (x11-apps).

Waits hold on a busy machine: a deadline stretches with the machine's load (busy_factor), so a
check fails when its condition stays false, not when the machine is slow.

Xvfb without a window manager was once taken to drop the first pointer events a new window gets.
The first pointer move onto each window is watched from a connection of this process, so that
this cause is told apart from the others: a move for which the X server delivers the window no
event at all ends the run with an exit code of its own, POINTER_NOT_SEEN, which tests/e2e/run.sh
answers with a second run, said out loud; any other failure is a failure."""
import ctypes
import json
import os
import shutil
import struct
import subprocess
import sys
import time
import zlib

TIMEOUT = 5.0
# The exit code of a run whose window got no event from the first pointer move onto it (sysexits'
# EX_TEMPFAIL: a failure that another try may not meet).
POINTER_NOT_SEEN = 75


class Failure(Exception):
    pass


class PointerNotSeen(Failure):
    """The X server delivered no event to the window for the first pointer move onto it."""


def check(condition, what):
    if not condition:
        raise Failure(what)


def busy_factor():
    """How many times slower than on a quiet machine a wait may take now: the runnable tasks (the
    load average over a minute) a processor this run may use, at least 1. Only a wait whose
    condition stays false runs to its deadline, so a long one costs a passing run nothing."""
    return max(1.0, os.getloadavg()[0] / len(os.sched_getaffinity(0)))


def poll(what, probe, timeout=TIMEOUT):
    """Calls probe until it returns something true; fails when the timeout, stretched by the
    machine's load at the time, has passed. A probe can take long on a busy machine (a screenshot
    read and counted): only one that began after the timeout fails the wait, as one that began
    before may have looked before the condition came true."""
    began = time.monotonic()
    while True:
        probed = time.monotonic()
        result = probe()
        if result:
            return result
        waited = time.monotonic() - began
        if probed - began > timeout * busy_factor():
            raise Failure("timed out waiting for %s (%.1f s, machine load %.1f)" % (what, waited, os.getloadavg()[0]))
        time.sleep(0.05)


def xdotool(*args):
    """Runs xdotool; answers its output's words, none when it failed. The first pointer move onto a
    window (mousemove --window) is watched: see first_pointer_move."""
    if args[:2] == ("mousemove", "--window") and str(args[2]) not in pointer_seen:
        first_pointer_move(str(args[2]), *args[3:5])
        return []
    result = subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True)
    return result.stdout.split() if result.returncode == 0 else []


# --- The first pointer move onto a window ---------------------------------------------------------

pointer_seen = set()  # windows that have had an event from a pointer move


class XEvent(ctypes.Structure):
    """The leading fields of an X event of an extension (a generic event), padded to the size of
    the event union."""
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("extension", ctypes.c_int), ("evtype", ctypes.c_int),
                ("pad", ctypes.c_long * 20)]


class XIEventMask(ctypes.Structure):
    _fields_ = [("deviceid", ctypes.c_int), ("mask_len", ctypes.c_int), ("mask", ctypes.POINTER(ctypes.c_ubyte))]


GENERIC_EVENT = 35
XI_ALL_MASTER_DEVICES, XI_MOTION, XI_ENTER = 1, 6, 7
IS_VIEWABLE = 2


def xlib():
    """libX11 and libXi with the prototypes used here, and an error handler that ignores errors (a
    window that went away meanwhile), in place of Xlib's, which ends the process."""
    if not hasattr(xlib, "x11"):
        x11, xi = ctypes.CDLL("libX11.so.6"), ctypes.CDLL("libXi.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XPending.argtypes = x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x11.XQueryExtension.argtypes = [ctypes.c_void_p, ctypes.c_char_p] + [ctypes.c_void_p] * 3
        x11.XQueryPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
        x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
        xi.XIQueryVersion.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p]
        xi.XISelectEvents.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p, ctypes.c_int]
        xlib.handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, error: 0)
        x11.XSetErrorHandler(xlib.handler)
        xlib.x11, xlib.xi = x11, xi
    return xlib.x11, xlib.xi


def open_display(x11):
    """A new connection to the X server. Xvfb often hangs up a connection made just after another
    one closed, before answering its set-up (a fifth to a third of quick reconnections here); one
    made a moment later is answered. So the opening is tried three times, 200 ms apart, as the game
    opens its own, and a try that was hung up is said."""
    for attempt in range(3):
        display = x11.XOpenDisplay(None)
        if display:
            return display
        print("-- the X server hung up a new connection before answering it (try %d of 3)" % (attempt + 1),
              file=sys.stderr)
        time.sleep(0.2)
    raise Failure("cannot open the X display (three tries, 200 ms apart)")


def listen_for_pointer(x11, xi, display, window):
    """Asks for the window's pointer motions and crossings through the input extension (version
    2), as SDL does: the server gives each of its clients that asked the event, and a window whose
    client asked that way gets no core pointer events for others. Answers the extension's opcode."""
    opcode, first_event, first_error = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
    if not x11.XQueryExtension(display, b"XInputExtension", *map(ctypes.byref, (opcode, first_event, first_error))):
        raise Failure("the X server has no input extension")
    major, minor = ctypes.c_int(2), ctypes.c_int(0)
    xi.XIQueryVersion(display, ctypes.byref(major), ctypes.byref(minor))
    bits = (ctypes.c_ubyte * 4)(1 << XI_MOTION | 1 << XI_ENTER)
    mask = XIEventMask(XI_ALL_MASTER_DEVICES, len(bits), bits)
    xi.XISelectEvents(display, int(window), ctypes.byref(mask), 1)
    x11.XSync(display, 0)
    return opcode.value


def pointer_on_window(x11, display, window):
    """True when the window is shown and the pointer stands on it, no other window over it there."""
    attributes = (ctypes.c_int * 64)()  # XWindowAttributes, whose map_state is its 24th int
    if not x11.XGetWindowAttributes(display, int(window), attributes) or attributes[23] != IS_VIEWABLE:
        return False
    root, child = ctypes.c_ulong(), ctypes.c_ulong()
    numbers = [ctypes.c_int() for _ in range(5)]
    x11.XQueryPointer(display, int(window), ctypes.byref(root), ctypes.byref(child), *map(ctypes.byref, numbers))
    # Asked of the root window, the child is the top-level window under the pointer.
    return bool(x11.XQueryPointer(display, root.value, ctypes.byref(root), ctypes.byref(child),
                                  *map(ctypes.byref, numbers))) and child.value == int(window)


def first_pointer_move(window, x, y):
    """Moves the pointer onto the window's point (through XTEST), as xdotool's mousemove --window
    does, while this process listens for the pointer events the X server delivers to the window (a
    pointer motion goes to every client that asked for it alike). Once one arrives the window takes
    pointer events, and later moves are plain ones. None arriving while the pointer stands on the
    shown window raises PointerNotSeen; a window not shown, or gone, is left to the caller's checks."""
    x11, xi = xlib()
    display = open_display(x11)
    try:
        opcode = listen_for_pointer(x11, xi, display, window)
        # A move to where the pointer already is makes no event: the pointer comes from a point beside it.
        for point in ((int(x) + 1, int(y)), (int(x), int(y))):
            subprocess.run(["xdotool", "mousemove", "--window", window, *map(str, point)], capture_output=True)
        event, began = XEvent(), time.monotonic()
        while time.monotonic() - began < TIMEOUT * busy_factor():
            while x11.XPending(display):
                x11.XNextEvent(display, ctypes.byref(event))
                # Asked of this window alone: any motion or crossing is this window's.
                if event.type == GENERIC_EVENT and event.extension == opcode and event.evtype in (XI_MOTION, XI_ENTER):
                    pointer_seen.add(window)
                    return
            time.sleep(0.02)
        if pointer_on_window(x11, display, window):
            raise PointerNotSeen("the window %s got no event when the pointer moved onto it (%.1f s, machine load %.1f)"
                                 % (window, time.monotonic() - began, os.getloadavg()[0]))
    finally:
        x11.XCloseDisplay(display)


def shown_windows():
    """The X server's own account of what shows, for telling a failure's cause: the shown top-level windows, the
    topmost first, each as (id, x, y, width, height), and the window with the keyboard focus (0 for none, 1 for the
    one under the pointer)."""
    x11, _ = xlib()
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 4
    x11.XGetInputFocus.argtypes = [ctypes.c_void_p] + [ctypes.c_void_p] * 2
    x11.XFree.argtypes = [ctypes.c_void_p]
    display = open_display(x11)
    try:
        root, parent, children, number = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.POINTER(ctypes.c_ulong)(), \
            ctypes.c_uint()
        windows = []
        if x11.XQueryTree(display, x11.XDefaultRootWindow(display), *map(ctypes.byref, (root, parent, children,
                                                                                         number))):
            ids = [children[i] for i in range(number.value)]  # the bottom one first
            x11.XFree(children)
            for window in reversed(ids):
                attributes = (ctypes.c_int * 64)()  # XWindowAttributes: x, y, width, height first, map_state 24th
                if x11.XGetWindowAttributes(display, window, attributes) and attributes[23] == IS_VIEWABLE:
                    windows.append((window, *attributes[:4]))
        focus, revert = ctypes.c_ulong(), ctypes.c_int()
        x11.XGetInputFocus(display, ctypes.byref(focus), ctypes.byref(revert))
        return windows, focus.value
    finally:
        x11.XCloseDisplay(display)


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
    lost, so each window gets the key again only when nothing changed for a while, longer on a busy
    machine (a second press that came through would go back to full screen). `pressed` maps
    windows to their last press."""
    windows = xdotool("search", "--onlyvisible", "--pid", pid)
    if windows and time.monotonic() - pressed.get(windows[-1], 0) > TIMEOUT / 2 * busy_factor():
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
    take_focus()
    time.sleep(0.5)  # the game sees itself go inactive
    xdotool("windowfocus", "--sync", window)


def take_focus():
    """Takes the keyboard focus from every window, as a switch to another program does."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
    x11.XFlush.argtypes = x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = open_display(x11)
    x11.XSetInputFocus(display, 0, 0, 0)  # None, RevertToNone, CurrentTime
    x11.XFlush(display)
    x11.XCloseDisplay(display)


def x_server_pid():
    """The process of the Xvfb serving this script's display, or None."""
    display = os.environ.get("DISPLAY", "").split(".")[0]
    for entry in os.listdir("/proc"):
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as cmdline:
                words = cmdline.read().split(b"\0")
        except OSError:
            continue
        if os.path.basename(words[0]) == b"Xvfb" and len(words) > 1 and words[1].decode() == display:
            return int(entry)
    return None


def before_other_work(pids):
    """Puts every thread of the processes before the machine's other work (nice -10); answers
    whether it could (only the superuser may raise a priority)."""
    try:
        for pid in pids:
            for thread in os.listdir("/proc/%d/task" % pid):
                os.setpriority(os.PRIO_PROCESS, int(thread), -10)
    except PermissionError:
        return False
    return True


def send_close(window):
    """Asks the window to close as a window manager would (WM_DELETE_WINDOW)."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = open_display(x11)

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
    """Runs an end-to-end run and prints how it went; answers its exit code: 0 passed,
    POINTER_NOT_SEEN when a window got no event from the first pointer move onto it, 1 failed."""
    began = time.monotonic()
    try:
        run()
    except PointerNotSeen as failure:
        print("%s: THE FIRST POINTER EVENT WAS NOT SEEN: %s" % (name, failure))
        return POINTER_NOT_SEEN
    except (Failure, subprocess.TimeoutExpired, OSError) as failure:
        print("%s: FAILED: %s" % (name, failure))
        return 1
    print("%s: passed in %.0f s" % (name, time.monotonic() - began))
    return 0


def describe_game(process, env, lines=20):
    """Prints, for a run that failed while its game was up, what the screenshot cannot show: whether
    the game still runs, the end of its log, the windows it shows (from the window tree it writes
    when OSTRAND_WINDOW_TREE names a file: a game whose main loop stopped writes none) and, with
    gdb installed, where each of its threads stands."""
    running = process.poll() is None
    if not running:
        print("-- the game had ended, with %d" % process.returncode)
    log = os.path.join(env["XDG_DATA_HOME"], "brasswick", "logfile.txt")
    try:
        tail = open(log, errors="replace").readlines()[-lines:]
    except OSError as error:
        tail = ["(no log: %s)\n" % error]
    print("-- the end of the game's log:\n" + "".join("   " + line for line in tail), end="")
    tree = env.get("OSTRAND_WINDOW_TREE")
    if running and tree:
        if os.path.exists(tree):
            os.remove(tree)
        began = time.monotonic()
        while not os.path.exists(tree) and time.monotonic() - began < 10:
            time.sleep(0.1)
        if os.path.exists(tree):
            windows = [json.loads(line) for line in open(tree, errors="replace") if line.strip()]
            print("-- the modal windows and the windows in them, as the game last drew them:")
            for w in windows:
                if w["depth"] <= 2:
                    print("   %s%s %s %s" % ("  " * w["depth"], w["class"], w["name"], w["rect"]))
        else:
            print("-- the game wrote no window tree in 10 s: its main loop does not come round")
    if running and shutil.which("gdb"):
        try:
            stacks = subprocess.run(["gdb", "-batch", "-nx", "-p", str(process.pid), "-ex", "thread apply all bt 8"],
                                    capture_output=True, text=True, timeout=60).stdout
        except (subprocess.TimeoutExpired, OSError) as error:
            stacks = "Thread stacks not read: %s" % error
        frames = [line for line in stacks.splitlines() if line.startswith(("Thread ", "#"))]
        print("-- the game's threads:\n" + "\n".join("   " + line[:150] for line in frames))
    sys.stdout.flush()


def log_errors(log):
    return [line for line in open(log, errors="replace") if "error" in line.lower()]
