"""The game's share of one core while a level runs, in its 800 x 600 window and full screen, under an
X server without a window manager (Xvfb). A new player is named, the first level started from the
map through the pointer and its tutorial skipped, and the game's own CPU time (user and system,
from /proc) is read over a stretch of play that moves: guests arrive and are dragged onto the
tables, and the heroine is sent walking between the far ends of the restaurant.

    xvfb-run -a -s "-screen 0 1280x1024x24" python3 bench/cpu_level.py build/bin/brasswick [SECONDS]

Then the level is paused (Escape): a screen where nothing changes, measured on a quiet machine and
again with a busy loop on every core. Every click and drag goes to the game point's place in the
window: full screen, the 800 x 600 frame is scaled to fit the screen with its shape kept, bars
beside or above it.
Targets: at most 20 % of a core in the window, 35 % full screen at 1280 x 1024; under 2 % paused."""
import multiprocessing
import os
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from xgame import Failure, click, game_environment, poll, xdotool  # noqa: E402
import frames  # noqa: E402
import wholegame  # noqa: E402

QUEUE_HEAD = (60, 425)  # the guest waiting at the door
SEATS = [(180, 291), (290, 291), (400, 291), (510, 291)]  # where a dragged guest is let go at a table


class Fit:
    """Where the window shows each game point: the frame scaled to fit the window, centred."""

    def __init__(self, window):
        self.window = window
        width, height = frames.geometry(window)[2:]
        self.left, self.top, self.scale = frames.fit(width, height)

    def __call__(self, point):
        x, y = point
        return self.left + int((x + 0.5) * self.scale), self.top + int((y + 0.5) * self.scale)


def seat_guest(fit, seat):
    """Drags the guest at the door onto a table, as a hand moves."""
    xdotool("mousemove", "--window", fit.window, *fit(QUEUE_HEAD))
    xdotool("mousedown", 1)
    for step in range(1, 9):
        xdotool("mousemove", "--window", fit.window, *fit((QUEUE_HEAD[0] + (seat[0] - QUEUE_HEAD[0]) * step // 8,
                                                            QUEUE_HEAD[1] + (seat[1] - QUEUE_HEAD[1]) * step // 8)))
        time.sleep(0.03)
    xdotool("mouseup", 1)


class Play:
    """Keeps the level moving while the game's time is read: a guest seated now and then, the
    heroine sent across the restaurant every second and a half."""

    def __init__(self, game):
        self.fit, self.stop = Fit(game.window), threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)

    def run(self):
        turn = 0
        while not self.stop.is_set():
            if turn % 4 == 0:
                seat_guest(self.fit, SEATS[(turn // 4) % len(SEATS)])
            click(self.fit.window, self.fit(frames.WALKS[turn % len(frames.WALKS)]))
            turn += 1
            self.stop.wait(1.5)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stop.set()
        self.thread.join()


def busy():
    while True:
        pass


def cpu_seconds(pid):
    """User and system time of the process so far."""
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def switches(pid):
    """Context switches of all the process's threads so far: each wake-up makes at least one."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, task)) as status:
                total += sum(int(line.split()[1]) for line in status if "ctxt_switches" in line)
        except OSError:
            pass  # a thread that ended meanwhile
    return total


def share(pid, seconds, wakes=None):
    """The process's CPU time over `seconds` of wall time, as a share of one core; `wakes`, when
    given, gets the threads' wake-ups a second."""
    cpu, wall, switched = cpu_seconds(pid), time.monotonic(), switches(pid)
    time.sleep(seconds)
    elapsed = time.monotonic() - wall
    if wakes is not None:
        wakes.append((switches(pid) - switched) / elapsed)
    return (cpu_seconds(pid) - cpu) / elapsed


def load():
    with open("/proc/loadavg") as average:
        return float(average.read().split()[0])


def window_sizes(pid):
    """The sizes of the game's visible windows, as WIDTHxHEIGHT."""
    sizes = []
    for window in xdotool("search", "--onlyvisible", "--pid", pid):
        shell = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window) if "=" in line)
        sizes.append("%sx%s" % (shell.get("WIDTH"), shell.get("HEIGHT")))
    return sizes


def screen_size():
    size = xdotool("getdisplaygeometry")
    return "%sx%s" % (size[0], size[1]) if len(size) == 2 else "unknown"


def main():
    program = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 20
    with tempfile.TemporaryDirectory() as folder:
        game_program = wholegame.make_program_folder(program, os.path.join(folder, "program"), "http://127.0.0.1:9")
        shots = os.path.join(folder, "shots")
        os.makedirs(shots)
        tree_file = os.path.join(folder, "tree")
        count_file = os.path.join(folder, "presents")
        env = dict(game_environment(folder), OSTRAND_WINDOW_TREE=tree_file, OSTRAND_PRESENT_COUNT=count_file)
        shown = lambda: frames.read_count(count_file)
        game = wholegame.Game(game_program, env, shots)
        try:
            game.start()
            wholegame.name_player(game)
            game.click(wholegame.MENU_PLAY, "the map", wholegame.disc(1, wholegame.DISC_ON))
            game.click(wholegame.MAP_PLAY, "the opening comic", wholegame.COMIC_PAGE_1, 3 * wholegame.TIMEOUT)
            game.click(wholegame.COMIC_CONTINUE, "the comic's second page", wholegame.COMIC_PAGE_2)
            game.click(wholegame.COMIC_CONTINUE, "the first level", wholegame.START_PANEL, 3 * wholegame.TIMEOUT)
            wholegame.start_level(game, "level1")
            frames.skip_tutorial(game, tree_file)
            time.sleep(2)
            with Play(game):
                before = shown()
                windowed = share(game.process.pid, seconds)
                rate = (shown() - before) / seconds
            print("in a moving level (%.0f frames a second), 800 x 600 window: %.1f %% of a core (target at most "
                  "20 %%); machine load %.2f" % (rate, 100 * windowed, load()))
            xdotool("key", "--window", game.window, "alt+Return")
            screen = screen_size()
            poll("the game full screen at " + screen, lambda: screen in window_sizes(game.process.pid))
            time.sleep(2)
            with Play(game):
                before = shown()
                full = share(game.process.pid, seconds)
                rate = (shown() - before) / seconds
            print("in a moving level (%.0f frames a second), full screen at %s: %.1f %% of a core (target at most "
                  "35 %% at 1280x1024); machine load %.2f" % (rate, screen, 100 * full, load()))
            xdotool("key", "Escape")  # the pause window: nothing on the screen changes
            time.sleep(2)
            wakes = []
            paused = share(game.process.pid, seconds, wakes)
            print("the level paused, full screen: %.1f %% of a core (target under 2 %%), %.0f wake-ups a second; "
                  "machine load %.2f" % (100 * paused, wakes[0], load()))
            workers = [multiprocessing.Process(target=busy, daemon=True) for _ in range(os.cpu_count() or 1)]
            for worker in workers:
                worker.start()
            try:
                time.sleep(2)
                loaded = share(game.process.pid, seconds)
                print("the level paused, full screen, a busy loop on each of %d cores: %.1f %% of a core "
                      "(target under 2 %%); machine load %.2f" % (len(workers), 100 * loaded, load()))
            finally:
                for worker in workers:
                    worker.terminate()
        except Failure as failure:
            print("cpu_level: FAILED:", failure)
            return 1
        finally:
            game.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
