#!/usr/bin/env python3
"""End-to-end check, in a real X server, that a player's saves survive what ends or damages the
game from outside, and that damaged data stops clearly:
- SIGTERM and SIGINT (a desktop's logout or shutdown, Ctrl+C in a terminal) end the game at once,
  with exit code 0 and without the quit question, and the player is there at the next start;
- SIGHUP (the terminal or the session closing) ends it so as well;
- two installations sharing the data folder, running at once and ended at the same moment, keep
  each other's players;
- a damaged prefs.dat: a notice in the game says so, the file is kept as prefs.dat.bad, and the
  player whose records could be read is greeted; a second damage, a flipped bit inside a group key,
  is told too and kept as prefs.dat.bad.1 beside the first copy, and the player under that key is
  greeted still;
- a screen script with a syntax error: a message box names the file, and the game ends with a
  failure code once the box is closed; SIGTERM while the box shows ends the game too, and a game
  killed while the box shows leaves no process behind that would refuse the next start;
- a configuration file cut short, or an empty one: the game does not start on part of its data,
  but names the file in a box.

Usage: xvfb-run -a -s "-screen 0 1280x1024x24" tests/e2e/damage.py build/bin/brasswick
Needs xdotool and xwd (x11-apps); the shared driving is in xgame.py, the first screens' probes in
firstscreen.py.
"""
import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile

from firstscreen import NAME_PANEL, OK_BUTTON, QUIT_PANEL, main_menu, name_dialog, type_name
from xgame import (TIMEOUT, Failure, Screenshot, check, click_until, game_environment, game_window, open_display,
                   outcome, poll, shows, to_window_mode, xdotool)

NOTICE_OK = (400, 338)  # scripts/notice.lua: its OK button, below the panel's text


def ends_by_itself(game, what):
    try:
        return game.wait(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        raise Failure("the game did not end " + what)


def start(program, env, windowed):
    """The game and its 800 x 600 window; a first start goes there from full screen."""
    game = subprocess.Popen([program], env=env)
    pressed = {}
    probe = (lambda: game_window(game.pid)) if windowed else (lambda: to_window_mode(game.pid, pressed))
    try:
        window = poll("the 800 x 600 window", probe, timeout=3 * TIMEOUT)
    except Failure:
        stop(game)
        raise
    xdotool("windowfocus", window)
    return game, window


def stop(game):
    """Ends a game left running by a failed check, and any process it started, which would
    otherwise keep the run's output open."""
    if game.poll() is None:
        for child in children(game.pid):
            os.kill(child, signal.SIGKILL)
        game.kill()
        game.wait()


def signals(program, env):
    """A first player is named; a second start meanwhile says on stderr that the game runs and
    ends with 0; then SIGTERM ends the game; the next start greets the player and SIGINT ends it
    too, and so does SIGHUP (the terminal or the session closing) at the start after."""
    game, window = start(program, env, windowed=False)
    try:
        poll("the name dialog", lambda: name_dialog(window))
        type_name(window)
        click_until(window, OK_BUTTON, "the main menu greeting the player", lambda: main_menu(window))
        second = subprocess.run([program], env=env, capture_output=True, text=True, timeout=2 * TIMEOUT)
        check(second.returncode == 0 and "is running already" in second.stderr,
              "a second start ended with %d saying %r" % (second.returncode, second.stderr))
        game.send_signal(signal.SIGTERM)
        check(ends_by_itself(game, "on SIGTERM") == 0, "SIGTERM ended the game with %d" % game.returncode)
    finally:
        stop(game)
    for number, name in ((signal.SIGINT, "SIGINT"), (signal.SIGHUP, "SIGHUP")):
        game, window = start(program, env, windowed=True)
        try:
            shot = poll("the main menu greeting the player", lambda: main_menu(window))
            check(not shows(shot, NAME_PANEL), "the player named before was lost")
            game.send_signal(number)
            check(ends_by_itself(game, "on " + name) == 0, "%s ended the game with %d" % (name, game.returncode))
        finally:
            stop(game)


def damaged_prefs(program, env, data):
    """The last chunk of prefs.dat is damaged: the player is told, and the records before it are
    all there."""
    prefs = os.path.join(data, "prefs.dat")
    damaged = bytearray(open(prefs, "rb").read())
    damaged[-1] ^= 0x10
    open(prefs, "wb").write(damaged)
    game, window = start(program, env, windowed=True)
    try:
        poll("the notice", lambda: shows(Screenshot(window), QUIT_PANEL))
        click_until(window, NOTICE_OK, "the main menu greeting the player", lambda: main_menu(window))
        check(open(prefs + ".bad", "rb").read() == damaged, "prefs.dat.bad is not the damaged file")
        game.send_signal(signal.SIGTERM)
        check(ends_by_itself(game, "on SIGTERM") == 0, "the game ended with %d" % game.returncode)
    finally:
        stop(game)


def damaged_group_key(program, env, data):
    """One bit flipped inside the installation's group key, a block before the chunk's last, so the
    chunk keeps its shape: the player is told, the file is kept as prefs.dat.bad.1 beside the copy
    kept before, and the players under the damaged key, the only installation's in the file, are
    still this installation's: the player is greeted, in the window the game was left in."""
    prefs = os.path.join(data, "prefs.dat")
    earlier = open(prefs + ".bad", "rb").read()
    damaged = bytearray(open(prefs, "rb").read())
    group = 8 + int.from_bytes(damaged[4:8], "little")  # the second chunk: the first group's key
    check(damaged[group:group + 4] == b"IKEY" and int.from_bytes(damaged[group + 4:group + 8], "little") > 8,
          "prefs.dat does not begin with a group key of more than one block")
    damaged[group + 8 + 3] ^= 0x04
    open(prefs, "wb").write(damaged)
    game, window = start(program, env, windowed=True)
    try:
        poll("the notice", lambda: shows(Screenshot(window), QUIT_PANEL))
        click_until(window, NOTICE_OK, "the main menu greeting the player", lambda: main_menu(window))
        check(open(prefs + ".bad.1", "rb").read() == damaged, "prefs.dat.bad.1 is not the damaged file")
        check(open(prefs + ".bad", "rb").read() == earlier, "the copy kept before was written over")
        game.send_signal(signal.SIGTERM)
        check(ends_by_itself(game, "on SIGTERM") == 0, "the game ended with %d" % game.returncode)
    finally:
        stop(game)


class TextProperty(ctypes.Structure):
    _fields_ = [("value", ctypes.c_void_p), ("encoding", ctypes.c_ulong), ("format", ctypes.c_int),
                ("nitems", ctypes.c_ulong)]


def top_windows():
    """(id, name) of the X server's top-level windows, ids in decimal as xdotool gives them. Asked
    of Xlib itself: SDL's message box names itself in UTF-8 only, which xdotool does not read."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                               ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                               ctypes.POINTER(ctypes.c_uint)]
    x11.XGetWMName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(TextProperty)]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = open_display(x11)
    root, parent, count = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_uint()
    children = ctypes.POINTER(ctypes.c_ulong)()
    windows = []
    if x11.XQueryTree(display, x11.XDefaultRootWindow(display), ctypes.byref(root), ctypes.byref(parent),
                      ctypes.byref(children), ctypes.byref(count)):
        for i in range(count.value):
            name = TextProperty()
            if x11.XGetWMName(display, children[i], ctypes.byref(name)) and name.value:
                windows.append((str(children[i]), ctypes.string_at(name.value, name.nitems).decode(errors="replace")))
                x11.XFree(name.value)
        x11.XFree(children)
    x11.XCloseDisplay(display)
    return windows


def message_box(pid):
    """The game's message box: a window of its title that is not one of the game's own."""
    own = set(xdotool("search", "--pid", pid))
    for window, name in top_windows():
        if name == "Brasswick" and window not in own:
            return window
    return None


def children(pid):
    """The processes the game started (its message box is shown by one)."""
    found = []
    try:
        for thread in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/children" % (pid, thread)) as listed:
                found += [int(child) for child in listed.read().split()]
    except OSError:
        pass
    return found


def ended(pids):
    def gone(pid):
        try:
            with open("/proc/%d/stat" % pid) as stat:
                return stat.read().rsplit(")", 1)[1].split()[0] == "Z"
        except OSError:
            return True
    return all(gone(pid) for pid in pids)


def box_up(copy, folder):
    """A start of the broken copy up to its message box; the player is kept from the first start."""
    game, window = start(copy, game_environment(folder), windowed=True)
    box = poll("the message box", lambda: message_box(game.pid), timeout=3 * TIMEOUT)
    return game, box


def installed_copy(program, folder):
    """A copy of the program and its assets in `folder`/program: another installation."""
    program_folder = os.path.join(folder, "program")
    shutil.copytree(os.path.join(os.path.dirname(program), "assets"), os.path.join(program_folder, "assets"))
    copy = os.path.join(program_folder, "brasswick")
    shutil.copy2(program, copy)
    return copy


def two_installations(program, folder):
    """Two installations (the program at two paths) share one data folder and run at once: each
    names its first player while the other runs, both are ended at the same moment, neither save
    loses what the other saved, and the next start of each greets its player."""
    copy = installed_copy(program, folder)
    env = game_environment(folder)
    games = []
    try:
        for path in (program, copy):
            game, window = start(path, env, windowed=False)
            games.append((game, window))
            poll("the name dialog", lambda: name_dialog(window))
        for game, window in reversed(games):
            xdotool("windowraise", window)
            xdotool("windowfocus", window)
            type_name(window)
            click_until(window, OK_BUTTON, "the main menu greeting the player", lambda: main_menu(window))
        # Both at once, as a logout ends them: their quit-time saves meet.
        for game, window in games:
            game.send_signal(signal.SIGTERM)
        for game, window in games:
            check(ends_by_itself(game, "on SIGTERM") == 0, "SIGTERM ended the game with %d" % game.returncode)
    finally:
        for game, window in games:
            stop(game)
    for path in (program, copy):
        game, window = start(path, env, windowed=True)
        try:
            shot = poll("the first screen", lambda: main_menu(window) or name_dialog(window))
            check(not shows(shot, NAME_PANEL), "the player of %s was lost" % path)
            game.send_signal(signal.SIGTERM)
            check(ends_by_itself(game, "on SIGTERM") == 0, "SIGTERM ended the game with %d" % game.returncode)
        finally:
            stop(game)


def broken_script(program, folder):
    """The main menu's script does not compile: once the first player is named, a box names the
    script. SIGTERM while the box shows ends the game and the box; after a kill -9 the box goes
    with the game, and the next start is not refused; closing the box ends the game with a failure
    code. A copy of the program is another installation, whose players are its own, so it starts
    as on a fresh machine."""
    copy = installed_copy(program, folder)
    with open(os.path.join(os.path.dirname(copy), "assets", "scripts", "mainmenu.lua"), "a") as menu:
        menu.write("\nMakeDialog{ = }\n")
    game, window = start(copy, game_environment(folder), windowed=False)
    try:
        poll("the name dialog", lambda: name_dialog(window))
        type_name(window)
        click_until(window, OK_BUTTON, "the message box", lambda: message_box(game.pid), timeout=TIMEOUT)
        check(game.poll() is None, "the game ended before its message box was closed")
        helpers = children(game.pid)
        game.send_signal(signal.SIGTERM)
        check(ends_by_itself(game, "on SIGTERM while its message box showed") == 1,
              "the game ended with %d" % game.returncode)
        poll("the message box's process to end", lambda: ended(helpers))
    finally:
        stop(game)

    game, box = box_up(copy, folder)
    try:
        helpers = children(game.pid)
        check(helpers, "the message box has no process of its own")
        game.kill()
        game.wait()
        poll("the message box's process to end with the game", lambda: ended(helpers))
    finally:
        stop(game)

    game, box = box_up(copy, folder)
    try:
        xdotool("windowfocus", box)
        xdotool("key", "Return")
        check(ends_by_itself(game, "when its message box was closed") == 1,
              "the game ended with %d" % game.returncode)
    finally:
        stop(game)
    log = open(os.path.join(folder, "data", "brasswick", "logfile.txt"), errors="replace").read()
    check("The game's data is damaged: assets/scripts/mainmenu.lua" in log, "the log does not name the file")


def main():
    program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin/brasswick")

    def run():
        with tempfile.TemporaryDirectory() as folder:
            env = game_environment(folder)
            signals(program, env)
            damaged_prefs(program, env, os.path.join(folder, "data", "brasswick"))
            damaged_group_key(program, env, os.path.join(folder, "data", "brasswick"))
            broken_script(program, folder)
            # The items every level reads, cut in half; the first restaurant's levels, emptied.
            refused_configuration(program, folder, "config/items.xml", lambda whole: whole[:len(whole) // 2],
                                  "ends inside an element")
            refused_configuration(program, folder, "config/levels/pack1.xml", lambda whole: b"",
                                  "is empty (it holds no element)")
        with tempfile.TemporaryDirectory() as folder:
            two_installations(program, folder)

    return outcome("damage", run)


def refused_configuration(program, folder, name, damage, fault):
    """The configuration file `name` damaged as `damage` does to its bytes: the game does not start
    on part of its data. A box names the file, the game ends with a failure code once the box is
    closed, and the log names the file and its fault too. Another installation, as for the broken
    script."""
    program_folder = os.path.join(folder, "damaged-" + os.path.basename(name))
    shutil.copytree(os.path.join(os.path.dirname(program), "assets"), os.path.join(program_folder, "assets"))
    copy = os.path.join(program_folder, "brasswick")
    shutil.copy2(program, copy)
    path = os.path.join(program_folder, "assets", name)
    damaged = damage(open(path, "rb").read())
    open(path, "wb").write(damaged)
    data = program_folder + "-data"
    game = subprocess.Popen([copy], env=game_environment(data))
    try:
        box = poll("the message box", lambda: message_box(game.pid), timeout=3 * TIMEOUT)
        xdotool("windowfocus", box)
        xdotool("key", "Return")
        check(ends_by_itself(game, "when its message box was closed") == 1, "the game ended with %d" % game.returncode)
    finally:
        stop(game)
    log = open(os.path.join(data, "data", "brasswick", "logfile.txt"), errors="replace").read()
    check("ERROR: assets/%s %s" % (name, fault) in log, "the log does not say why %s is refused" % name)
    check("The game's data is damaged: assets/%s" % name in log, "the log does not name %s" % name)


if __name__ == "__main__":
    sys.exit(main())
