#!/usr/bin/env python3
"""Writes the sample level files under assets/config/levels/.

The five restaurants' packs hold the 50 story levels: each level asks for a little more money in a
little less time than the one before, so the story gets harder from the first cafe to the last.
The minimum goal is 60 % and the expert score 140 % of the goal, rounded to 50. The endless pack
holds the one description every endless game starts from. Run from the project folder:
    python3 tools/levelpacks/levelpacks.py
"""
import os

OUT = os.path.join("assets", "config", "levels")
RESTAURANTS = 5
LEVELS = 10
# A walkable floor for the heroine: columns and rows of the 50 x 37 walk grid, inclusive.
FLOOR_COLUMNS = range(6, 44)
FLOOR_ROWS = range(12, 31)
INTRO_LEVELS = {1: (120, 80), 11: (140, 90), 21: (100, 70), 31: (130, 60), 41: (110, 100)}


def round50(value):
    return int(round(value / 50.0)) * 50


def story_level(number):
    """Time, goal, minimum goal and expert score of story level 1..50."""
    time = 300 - 2 * (number - 1)
    goal = round50(900 + 140 * (number - 1) + 20 * (number - 1) ** 1.3)
    return time, goal, round50(goal * 0.6), round50(goal * 1.4)


def level_element(index, time, goal, min_goal, expert):
    return ('    <level%d level_time="%d" goal="%d" min_goal="%d" expert="%d"/>\n'
            % (index, time, goal, min_goal, expert))


def write(name, text):
    with open(os.path.join(OUT, name), "w", newline="\n") as f:
        f.write(text)


def main():
    os.makedirs(OUT, exist_ok=True)
    for restaurant in range(1, RESTAURANTS + 1):
        body = "".join(level_element(k, *story_level(LEVELS * (restaurant - 1) + k))
                       for k in range(1, LEVELS + 1))
        write("pack%d.xml" % restaurant,
              '<pack restaurant="%d">\n  <levels>\n%s  </levels>\n</pack>\n' % (restaurant, body))
    write("endless_pack.xml",
          '<pack endless="1">\n  <levels>\n%s  </levels>\n</pack>\n' % level_element(1, 0, 0, 0, 0))
    cells = "".join('    <cell x="%d" y="%d"/>\n' % (x, y) for y in FLOOR_ROWS for x in FLOOR_COLUMNS)
    write("path.xml", "<walkgrid>\n  <path>\n%s  </path>\n</walkgrid>\n" % cells)
    pictures = "".join('    <level%d off_x="%d" off_y="%d" path="ui/levelintro/intro%d"/>\n'
                       % (level, x, y, 1 + (level // 10) % 2)
                       for level, (x, y) in sorted(INTRO_LEVELS.items()))
    write("intro.xml", "<intro>\n  <pictures>\n%s  </pictures>\n</intro>\n" % pictures)


if __name__ == "__main__":
    main()
