#!/usr/bin/env python3
"""The guests heard over the music: a new player's first level, its tutorial followed, played by sight
(tests/e2e/sightedgame.py) in a real X server while SDL's disk audio driver records everything the game
plays at its default levels. While it plays, the run notes where the recording stands (how much of it
has been written) at each thing a guest does that the game marks with a sound: a group comes in at the
door, a group sits down at a table, a guest pays and leaves happy, and the level's end. Afterwards each
of those moments must have a burst in the recording about it: a stretch whose tenths of a
second stand RISE decibels or more above the music's typical second (the median of the recording's
one-second levels). Moments seen apart take bursts of their own; two sounds that start within a burst's
length of each other (a guest pays as the next one sits down) run into one burst, which then serves both.
So the sound is heard over the music, as a player hears it.

Usage: xvfb-run -a -s "-screen 0 1280x1024x24" tests/e2e/eventsounds.py build/bin/brasswick [SHOTS]
Needs xdotool and xwd (x11-apps); the shared driving is in xgame.py.
"""
import math
import os
import random
import shutil
import sys
import tempfile
from array import array

import sightedgame as S
import wholegame as W
from xgame import TIMEOUT, check, game_environment, outcome, poll

RATE = 44100  # the engine's output: 16-bit stereo at this rate
RISE = 6.0  # decibels over the music's typical second: a burst a player hears at once
GAP = 0.3  # seconds: a burst's dips shorter than this are inside it
READING = (1.0, 1.5)  # a quick reader: the tutorial's texts are not what this run is about
# How far around the look that saw a moment its sound may lie, in seconds before the look before it
# and after the look itself: a guest is seen at the door a few steps after the bell, the sound of a
# seating or of a happy leaving starts as the screen changes, the sting as the end panel opens.
SLACK = {"arrival": (4.0, 0.5), "seating": (1.5, 1.5), "payment": (1.5, 1.5), "end": (2.0, 1.0)}
LEAST = {"arrival": 3, "seating": 3, "payment": 3, "end": 1}  # level 1 has more guests than this


class Recording:
    """The disk audio driver's file, written as the game plays."""

    def __init__(self, path):
        self.path = path

    def now(self):
        """Where the recording stands, in seconds."""
        return os.path.getsize(self.path) / 4.0 / RATE if os.path.exists(self.path) else 0.0

    def levels(self, block=0.01):
        """The level of each block of the recording, in decibels of full scale."""
        samples = array("h")
        with open(self.path, "rb") as f:
            samples.frombytes(f.read())
        if sys.byteorder == "big":
            samples.byteswap()
        size = int(block * RATE) * 2
        return [sum(s * s for s in samples[i:i + size]) / size for i in range(0, len(samples) - size + 1, size)]


def decibels(power):
    return 10 * math.log10(max(power, 1e-3) / 32768 ** 2)


def bursts(powers, block=0.01):
    """The recording's typical second (the median of its one-second levels), and its bursts: each
    run of tenths of a second (taken every block) that stand RISE decibels or more above it, gaps
    shorter than GAP bridged (one sound dips between its notes), as (where the run starts, how far
    its loudest tenth stands above the typical second)."""
    per_second, tenth = round(1 / block), round(0.1 / block)
    running = [0.0]
    for power in powers:
        running.append(running[-1] + power)
    level = lambda i, n: decibels((running[i + n] - running[i]) / n)
    seconds = sorted(level(i, per_second) for i in range(0, len(powers) - per_second + 1, per_second))
    typical = seconds[len(seconds) // 2]
    found, last = [], None  # [start, loudest], and the last tenth of the run so far
    for i in range(len(powers) - tenth + 1):
        rise = level(i, tenth) - typical
        if rise < RISE:
            continue
        if last is None or i - last > GAP / block:
            found.append([i * block, rise])
        found[-1][1] = max(found[-1][1], rise)
        last = i
    return typical, [tuple(burst) for burst in found]


def heard(moments, found):
    """Each moment (kind, from, to) with a burst that starts between `from` and `to`, or None: the
    moments that end first take the first bursts, so that two moments of one stretch (a guest seated
    as the next comes in) take two where there are two. Where there is one, the moments share it: two
    sounds played within one's length of each other fill each other's dips and make one burst."""
    free = sorted(found)
    matched = []
    for kind, start, end in sorted(moments, key=lambda m: m[2]):
        burst = next((b for b in free if start <= b[0] <= end), None)
        if burst:
            free.remove(burst)
        else:
            burst = next((b for b in sorted(found) if start <= b[0] <= end), None)
        matched.append((kind, start, end, burst))
    return matched


class ListeningPlayer(S.Player):
    """The sighted player, noting where the recording stands when a guest's moment shows."""

    def __init__(self, game, pictures, name, reading, recording):
        super().__init__(game, pictures, name, reading)
        self.recording = recording
        self.moments = []
        self.last_look = recording.now()
        self.people = 0
        self.seated = [False] * len(self.tables)
        self.was_paying = [False] * len(self.tables)

    def look(self):
        screen = super().look()
        now = self.recording.now()
        people = sum(size for _, size in screen.queue())
        if people > self.people:
            self.mark("arrival", now)
        self.people = people
        for table in self.tables:
            here = screen.guest(table)
            if here and not self.seated[table.index]:
                self.mark("seating", now)
            if here and screen.paying(table):
                self.was_paying[table.index] = True
            if not here and self.seated[table.index] and self.was_paying[table.index]:
                self.mark("payment", now)
                self.was_paying[table.index] = False
            self.seated[table.index] = here
        if screen.finished() and not any(kind == "end" for kind, _, _ in self.moments):
            self.mark("end", now)
        self.last_look = now
        return screen

    def mark(self, kind, now):
        """One moment a kind a look: two guests of a group sit, or pay, to one sound."""
        before, after = SLACK[kind]
        moment = (kind, self.last_look - before, now + after)
        if moment not in self.moments:
            self.moments.append(moment)
            self.note("%s seen at %.1f s of the recording" % (kind, now))


def run(program, shots):
    pictures = S.Pictures()
    reader = random.Random(71)
    with tempfile.TemporaryDirectory() as folder:
        recording = Recording(os.path.join(folder, "level1.raw"))
        env = dict(game_environment(folder), SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=recording.path)
        game = W.Game(W.make_program_folder(program, W.program_folder(program), developer=False), env, shots)
        hand = S.Hand(game)
        with game.running():
            game.start()
            S.name_player(game, hand)
            S.to_first_level(game, hand)
            game.keep("level1-start", game.wait("the start panel of level 1", W.START_PANEL, 3 * TIMEOUT))
            game.keep("level1-running", hand.press(W.PANEL_BUTTON, "level 1 running", W.LEVEL_RUNNING))
            player = ListeningPlayer(game, pictures, "level1", lambda: reader.uniform(*READING), recording)
            player.last_action = hand.last
            check(player.play(), "level 1 was lost")
            end = recording.now()
            poll("the end's sting in the recording", lambda: recording.now() > end + 3.0, TIMEOUT)
        typical, found = bursts(recording.levels())
    matched = heard(player.moments, found)
    print("the music's typical second: %.1f dB of full scale" % typical)
    for kind, start, end, burst in matched:
        print("  %-8s %6.1f-%6.1f s: %s" % (kind, start, end, "a burst at %.2f s, %+.1f dB" % burst if burst else "none"))
    for kind, least in LEAST.items():
        check(sum(1 for moment in matched if moment[0] == kind) >= least, "fewer than %d moments of %s seen" % (least, kind))
    quiet = ["%s at %.1f-%.1f s" % moment[:3] for moment in matched if not moment[3]]
    check(not quiet, "no burst %.0f dB over the music at: %s" % (RISE, ", ".join(quiet)))


def main():
    program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin/brasswick")
    shots = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else
                            os.path.join(os.path.dirname(program), "..", "e2e-shots", "eventsounds"))
    shutil.rmtree(shots, ignore_errors=True)
    os.makedirs(shots)
    return outcome("event sounds over the music", lambda: run(program, shots))


if __name__ == "__main__":
    sys.exit(main())
