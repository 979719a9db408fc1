#!/usr/bin/env python3
"""End-to-end check of the game's first screens in a real X server (run it under xvfb-run with a
screen larger than 800 x 600): the game starts with its data folders in a temporary folder and,
as this is its first start, asks for a player's name; a name erased with Delete takes the OK button
with it, the typed name is taken and the main menu opens greeting the player. A second copy is
refused, a window close asks before the game quits, and the game ends with exit code 0 and a log
without errors.

Usage: xvfb-run -a -s "-screen 0 1280x1024x24" tests/e2e/firstscreen.py build/bin/brasswick
Needs xdotool and xwd (x11-apps); the shared driving is in xgame.py.
"""
import os
import subprocess
import sys
import tempfile

from xgame import (TIMEOUT, Failure, Screenshot, check, click_until, count, game_environment, log_errors, near, outcome,
                   poll, send_close, shows, to_window_mode, xdotool)

NAME = "Ann"

# Where the menus and the quit window put things, in game pixels (see assets/scripts and the
# picture descriptions in tools/art).
MAP_LAND = ((20, 40), (52, 72, 40))  # the menus' map in the dusk
NAME_PANEL = ((210, 300), (58, 40, 32))
OK_BUTTON = (320, 386)
OK_FACE = (264, 386)
BUTTON_LOOKS = ((92, 60, 44), (132, 88, 60))  # normal, under the pointer
WELCOME = (200, 40, 700, 80)
TITLE_COLOUR = (255, 230, 153)
QUIT_PANEL = ((130, 300), (64, 40, 28))
YES_BUTTON = (270, 338)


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


def erase_name(window):
    """Left to the name's start, then Delete letter by letter: the OK button goes with the last one."""
    xdotool("key", "--delay", 60, *(["Left"] * len(NAME) + ["Delete"] * len(NAME)))
    poll("the OK button to go with the erased name", lambda: not ok_shown(window), timeout=TIMEOUT / 2)


def run(program, env, log):
    game = subprocess.Popen([program], env=env)
    try:
        pressed = {}
        window = poll("the 800 x 600 window", lambda: to_window_mode(game.pid, pressed), timeout=3 * TIMEOUT)
        xdotool("windowfocus", window)

        shot = poll("the name dialog", lambda: name_dialog(window))
        check(not shows(shot, MAP_LAND), "the main menu opened before a player was named")

        type_name(window)
        erase_name(window)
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
    errors = log_errors(log)
    check(not errors, "the log holds errors:\n" + "".join(errors))


def main():
    program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin/brasswick")

    def played():
        with tempfile.TemporaryDirectory() as folder:
            run(program, game_environment(folder), os.path.join(folder, "data", "brasswick", "logfile.txt"))

    return outcome("first screens", played)


if __name__ == "__main__":
    sys.exit(main())
