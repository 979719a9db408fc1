"""The game's share of one core while a level runs, in its 800 x 600 window and full screen, under an
X server without a window manager (Xvfb). A new player is named, the first level started from the
map through the pointer, and the game's own CPU time (user and system, from /proc) is read over a
stretch of play with nothing clicked: customers come, wait and leave.

    xvfb-run -a -s "-screen 0 1280x1024x24" python3 bench/cpu_level.py build/bin/brasswick [SECONDS]

Then the level is paused (Escape): a screen where nothing changes.
Targets: at most 20 % of a core in the window, 35 % full screen at 1280 x 1024; under 2 % paused."""
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from xgame import Failure, game_environment, poll, xdotool  # noqa: E402
import wholegame  # noqa: E402


def cpu_seconds(pid):
    """User and system time of the process so far."""
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def share(pid, seconds):
    """The process's CPU time over `seconds` of wall time, as a share of one core."""
    cpu, wall = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    return (cpu_seconds(pid) - cpu) / (time.monotonic() - wall)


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
        game = wholegame.Game(game_program, game_environment(folder), shots)
        try:
            game.start()
            wholegame.name_player(game)
            game.click(wholegame.MENU_PLAY, "the map", wholegame.disc(1, wholegame.DISC_ON))
            game.click(wholegame.MAP_PLAY, "the opening comic", wholegame.COMIC_PAGE_1, 3 * wholegame.TIMEOUT)
            game.click(wholegame.COMIC_CONTINUE, "the comic's second page", wholegame.COMIC_PAGE_2)
            game.click(wholegame.COMIC_CONTINUE, "the first level", wholegame.START_PANEL, 3 * wholegame.TIMEOUT)
            wholegame.start_level(game, "level1")
            xdotool("mousemove", "--window", game.window, 790, 590)  # the pointer out of the way
            time.sleep(2)
            windowed = share(game.process.pid, seconds)
            print("in a level, 800 x 600 window: %.1f %% of a core (target at most 20 %%); machine load %.2f"
                  % (100 * windowed, load()))
            xdotool("key", "--window", game.window, "alt+Return")
            screen = screen_size()
            poll("the game full screen at " + screen, lambda: screen in window_sizes(game.process.pid))
            time.sleep(2)
            full = share(game.process.pid, seconds)
            print("in a level, full screen at %s: %.1f %% of a core (target at most 35 %% at 1280x1024); "
                  "machine load %.2f" % (screen, 100 * full, load()))
            xdotool("key", "Escape")  # the pause window: nothing on the screen changes
            time.sleep(2)
            paused = share(game.process.pid, seconds)
            print("the level paused, full screen: %.1f %% of a core (target under 2 %%); machine load %.2f"
                  % (100 * paused, load()))
        except Failure as failure:
            print("cpu_level: FAILED:", failure)
            return 1
        finally:
            game.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
