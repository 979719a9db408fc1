#!/usr/bin/env python3
"""End-to-end run of the game inside a host page, in a real X server (run it under xvfb-run with a
screen larger than 800 x 600): this script is the page. As the README's "Running inside a host
page" says, it starts the game with one end of a connected Unix stream socket pair,
`brasswick -wnd=<fd> -zuv` (then again with -quarv), reads the texts the game sends and sends the
page's events.

A new player plays story level 1 (its score raised by a developer key), pauses it and goes on, and
wins it by running its clock out; level 2 is lost the same way. The page must hear the session
start, the story mode as each level starts, the score, the break after level 1, the game over
after level 2 and, from a Quarv game, the game's own pause and its end. Then the page starts a new
game (Zuv: event 7) or asks for a restart (Quarv: event 8), and level 2 must start again; with
level 2 running it asks for the menu (event 1), and the main menu must show with the player's
progress saved. A Zuv page lets the game go on (event 5) after each report that pauses it.

What the game shows is read from the window tree it writes (OSTRAND_WINDOW_TREE); a screenshot
of each step is kept in SHOTS (default build/e2e-shots/hosted).

Usage: xvfb-run -a -s "-screen 0 1280x1024x24" tests/e2e/hosted.py build/bin/brasswick [SHOTS]
Needs xdotool and xwd (x11-apps); the shared driving is in xgame.py, wholegame.py and
screencheck.py.
"""
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading

import screencheck as S
import wholegame as W
from xgame import TIMEOUT, Failure, check, game_environment, game_window, outcome, poll, xdotool

USER_MESSAGE = 0x400
RECORD = struct.Struct("<IIQQ")  # the message number, four zero bytes, the two parameters
EVENT_MENU, EVENT_GO_ON, EVENT_NEW_GAME, EVENT_RESTART = 1, 5, 7, 8
# The reports after which a Zuv game waits for the page.
PAUSING = ("GameReady", "GameBreak", "GameEnd")
STORY_MODE = 'GameReady("<data><mode>brasswick_story</mode></data>")'
# A loaded machine may take its time over a level's pictures and its fades.
SLOW = 6 * TIMEOUT


class Page:
    """The page's end of the socket. A thread reads the game's messages and pieces their 8-byte
    parts together into texts; the page starts the game once the session is ready and, for a Zuv
    game, lets it go on after each report that pauses it, as a page does once its advertisement
    is over."""

    def __init__(self, line, zuv):
        self.line, self.zuv = line, zuv
        self.texts, self.lock = [], threading.Lock()
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        pending, text = b"", b""
        while True:
            try:
                data = self.line.recv(4096)
            except OSError:
                return
            if not data:
                return
            pending += data
            while len(pending) >= RECORD.size:
                number, _, first, second = RECORD.unpack_from(pending)
                pending = pending[RECORD.size:]
                if number != USER_MESSAGE:
                    continue
                text += struct.pack("<II", first & 0xFFFFFFFF, second & 0xFFFFFFFF)
                if b"\0" in text:
                    self.heard(text.split(b"\0")[0].decode(errors="replace"))
                    text = b""

    def heard(self, text):
        with self.lock:
            self.texts.append(text)
        if text.startswith("SessionReady"):
            self.send(EVENT_NEW_GAME)
        elif self.zuv and text.startswith(PAUSING):
            self.send(EVENT_GO_ON)

    def send(self, event):
        self.line.sendall(RECORD.pack(USER_MESSAGE, 0, event, 0))

    def mark(self):
        with self.lock:
            return len(self.texts)

    def heard_since(self, mark):
        with self.lock:
            return self.texts[mark:]

    def expect(self, what, text, mark, pattern=False):
        """Waits for the text (or a text matching the pattern) among those heard since the mark."""
        matches = (lambda t: re.fullmatch(text, t)) if pattern else (lambda t: t == text)
        try:
            return poll(what, lambda: next((t for t in self.heard_since(mark) if matches(t)), None), SLOW)
        except Failure:
            raise Failure("the page never heard %s; since then it heard %s" % (what, self.heard_since(mark)))


class HostedGame(S.Screens):
    """The game started by the page with the socket's other end as its host window; the page
    gives it an area of the frame's own size."""

    def __init__(self, program, env, shots, tree_file, mode):
        super().__init__(program, env, shots, tree_file, [], [])
        self.mode = mode

    def start(self, saved_windowed=False):
        line, game_end = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
        self.page = Page(line, self.mode == "-zuv")
        self.process = subprocess.Popen([self.program, "-wnd=%x" % game_end.fileno(), self.mode],
                                        env=self.env, pass_fds=(game_end.fileno(),))
        game_end.close()
        windows = poll("the game's window", lambda: xdotool("search", "--onlyvisible", "--pid", self.process.pid),
                       3 * TIMEOUT)
        xdotool("windowsize", windows[-1], 800, 600)
        self.window = poll("the 800 x 600 window", lambda: game_window(self.process.pid), 3 * TIMEOUT)
        xdotool("windowfocus", self.window)

    def keep(self, name, shot=None):
        self.looked_at.append(name)
        name = "%s%02d-%s.png" % (self.mode[1:], len(self.looked_at), name)
        (shot or self.look()).save_png(os.path.join(self.shots, name))


def score_shown(score):
    return lambda tree: S.LEVEL(tree) and tree.find("score") is not None and tree.find("score")["label"] == score


def level_start(number):
    """The start panel of the story level of that number."""
    label = "Level %d" % number
    return lambda tree: S.START(tree) and not S.FAIL(tree) and tree.find("level")["label"] == label


def press(game, name, what, probe):
    """Presses the button of that name once it shows (a panel shows its button once it has slid in)."""
    game.wait("the button " + name, lambda tree: tree.shows(name), SLOW)
    return game.press(name, what, probe, SLOW)


def read_comic(game):
    """The opening comic, page by page, by its Continue button. A page takes no click while it fades
    in: the button is pressed once the page's veil has gone."""
    tree = game.wait("the opening comic", S.COMIC, SLOW)
    while S.COMIC(tree):
        text = tree.find("text1")["label"]
        game.wait("the page clear", lambda t: not S.COMIC(t) or not t.shows("veil"), SLOW)
        tree = game.press("next", "the next page", lambda t: not S.COMIC(t) or t.find("text1")["label"] != text, SLOW)


def name_player(game):
    game.wait("the name dialog", S.NAME_DIALOG, SLOW)
    for attempt in range(3):  # keys that come before the game reads its input are lost
        xdotool("type", "--delay", 60, S.NAME)
        try:
            game.wait("the name typed", lambda tree: S.NAME in tree.find("nameedit")["label"], SLOW)
            break
        except Failure:
            pass
    game.key("Return", "the main menu", S.MAIN_MENU, SLOW)


def first_level(game):
    page = game.page
    page.expect("the session ready", 'SessionReady("<data></data>")', 0)
    name_player(game)
    press(game, "play", "the map", S.MAP)
    mark = page.mark()
    press(game, "play", "the opening comic", S.COMIC)
    read_comic(game)
    game.wait("the first level's start", level_start(1), SLOW)
    page.expect("the story mode as level 1 starts", STORY_MODE, mark)
    game.keep("level1-start")
    press(game, "start", "level 1", S.LEVEL)

    mark = page.mark()
    game.key("x", "the score of 1,000,000", score_shown("1000000"), SLOW)  # a developer key
    page.expect("the score", r'ScoreBroadcast\("<game><score>1000000</score><time>\d+</time></game>"\)', mark, True)
    pause_and_go_on(game)

    mark = page.mark()
    S.end_level(game, "the won panel", S.WIN)
    game.keep("level1-won")
    page.expect("the break after level 1", 'GameBreak("<data><breakpoint>1</breakpoint></data>")', mark)


def pause_and_go_on(game):
    """Escape opens the game's pause window and presses its resume button; a Quarv page hears both."""
    page, mark = game.page, game.page.mark()
    game.key("Escape", "the pause window", S.PAUSE, SLOW)
    game.keep("paused")
    game.key("Escape", "the level going on", S.LEVEL, SLOW)
    if not page.zuv:
        page.expect("the game's pause", 'GamePause("<data>true</data>")', mark)
        page.expect("the game going on", 'GamePause("<data>false</data>")', mark)


def lost_level_started_again(game):
    page, mark = game.page, game.page.mark()
    press(game, "continue", "level 2's start", level_start(2))
    page.expect("the story mode as level 2 starts", STORY_MODE, mark)
    press(game, "start", "level 2", S.LEVEL)
    mark = page.mark()
    S.end_level(game, "the failed panel", S.FAIL)
    game.keep("level2-failed")
    page.expect("the game over", 'GameEnd("<gamedata></gamedata>")', mark)

    mark = page.mark()
    page.send(EVENT_NEW_GAME if page.zuv else EVENT_RESTART)
    game.wait("level 2 started again", level_start(2), SLOW)
    game.keep("level2-again")
    page.expect("the story mode as level 2 starts again", STORY_MODE, mark)


def to_menu(game, program_folder):
    press(game, "start", "level 2", S.LEVEL)
    game.page.send(EVENT_MENU)
    game.wait("the main menu", S.MAIN_MENU, SLOW)
    game.keep("menu")
    # An embedded game keeps its player's data in its program's folder.
    player = W.read_prefs(os.path.join(program_folder, "prefs.dat"), W.Blowfish(W.ENCRYPTION_KEY))[1]
    check(player.get("highlevel") == "2" and player.get("curlevel") == "2",
          "the progress was not kept: highest level %s, current level %s" % (player.get("highlevel"),
                                                                             player.get("curlevel")))


def run(program, folder, shots, mode):
    here = os.path.join(folder, "program")
    game_program = W.make_program_folder(program, here)
    tree = os.path.join(folder, "windows.jsonl")
    env = dict(game_environment(folder), OSTRAND_WINDOW_TREE=tree)
    game = HostedGame(game_program, env, shots, tree, mode)
    with game.running():
        game.start()
        first_level(game)
        lost_level_started_again(game)
        to_menu(game, here)


def main():
    program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin/brasswick")
    shots = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else
                            os.path.join(os.path.dirname(program), "..", "e2e-shots", "hosted"))
    shutil.rmtree(shots, ignore_errors=True)
    os.makedirs(shots)
    failed = 0
    for mode in ("-zuv", "-quarv"):
        def played():
            with tempfile.TemporaryDirectory() as folder:
                run(program, folder, shots, mode)
        failed |= outcome("hosted game " + mode, played)
    return failed


if __name__ == "__main__":
    sys.exit(main())
