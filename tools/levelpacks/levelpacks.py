#!/usr/bin/env python3
"""Writes the sample level files under assets/config/levels/.

The five restaurants' packs hold the 50 story levels. Each level is a little harder than the one
before: its groups come closer together, more of them are pairs and threes (no fewer guests in
all), in a little less time, and its goal asks for a larger share of what its guests would pay for
a dish each at the restaurant's prices. Each restaurant's first level is easier than the tenth of
the one before. The last group comes at least END_MARGIN seconds before the restaurant closes, so
that it can still be served. The first level carries the tutorial: its first guest orders the
cook's dish and a pair comes next, one for each pan, as the tutorial's frames ask; the level's
clock runs while a newcomer reads the tutorial's texts, and the queue lets the later guests in only
once the tutorial is over, so the level is longer than the others and its later guests fit in what
is left after a slow reader's tutorial. The minimum goal is 60 % and the expert score 140 % of the
goal, rounded to 50. Each level names
the stations it adds, its customer places (four, then five, then six, in changing colours from
the first cafe's sixth level on) and its arrival schedule: customer lines whose groups order only
what the level's stations make. The endless pack holds the one description every endless game
starts from. Each restaurant's interior file places the room's pictures, with the name badge
of the street cafe on its third decoration and of the television cafe on its first. Run from the
project folder:
    python3 tools/levelpacks/levelpacks.py
"""
import os
import random
import re
import struct

OUT = os.path.join("assets", "config", "levels")
RESTAURANTS = 5
LEVELS = 10
# A walkable floor for the heroine: columns and rows of the 50 x 37 walk grid, inclusive.
FLOOR_COLUMNS = range(6, 44)
FLOOR_ROWS = range(12, 31)
INTRO_LEVELS = {1: (120, 80), 11: (140, 90), 21: (100, 70), 31: (130, 60), 41: (110, 100)}


def round50(value):
    return int(round(value / 50.0)) * 50


END_MARGIN = 30
# The first level: its time and goal, how long its tutorial takes a newcomer who reads each text for
# a few seconds, and the first three guests the tutorial waits for: the cook's dish, then a pair
# wanting the right and the left pan's meat.
FIRST_LEVEL_TIME, FIRST_LEVEL_GOAL, TUTORIAL_TIME = 420, 450, 200
TUTORIAL_GUESTS = [{"type": 1, "color": -1, "count": 1, "order_1": 1},
                   {"type": 2, "color": -1, "count": 2, "order_2": 5}, {"type": 1, "color": -1, "order_2": 3}]


def level_time(number):
    return FIRST_LEVEL_TIME if number == 1 else 300 - 2 * (number - 1)


def spread(restaurant, k, first, last):
    """A value that goes from `first` at the restaurant's first level to `last` at its tenth."""
    return first + (last - first) * (k - 1) / (LEVELS - 1)


def spacing(restaurant, k):
    """Mean seconds between two groups' arrivals."""
    if restaurant == 1:
        return round(spread(1, k, 15.5, 9.2), 1)
    return round(spread(restaurant, k, 11.5 - 0.33 * (restaurant - 2), 9.0 - 0.3 * (restaurant - 1)), 1)


def group_shares(restaurant, k):
    """From the third level of a restaurant on (the fourth of the first cafe): the share of groups
    that are two or more, and the share of those that are three (from the sixth level on)."""
    first = 4 if restaurant == 1 else 3
    return (0.1 + 0.03 * (k - 3) if k >= first else 0.0), (0.3 if k >= 6 else 0.0)


def goal_share(restaurant, k):
    """The goal as a share of what the level's guests would pay for a dish each."""
    first = 0.40 if restaurant == 1 else 0.4 + 0.25 * (restaurant - 1)  # the first cafe starts gently
    return spread(restaurant, k, first, 0.75 + 0.25 * (restaurant - 1))


def dish_price(restaurant):
    """The restaurant's price of a dish, from its scores file."""
    text = open(os.path.join("assets", "config", str(restaurant), "scores.xml")).read()
    return int(re.search(r'\bdish="(\d+)"', text).group(1))


def goals(goal):
    return goal, round50(goal * 0.6), round50(goal * 1.4)


# Stations the first cafe adds level by level; the later restaurants start with all but the jukebox.
FIRST_STATIONS = [
    ["is_mc_prod1", "is_ml_prod1", "is_main_left_st1", "is_mr_prod1", "is_main_right_st1", "is_snack_bottom"],
    ["is_coffee"], [], ["is_snack_top1"], ["is_smoothie1", "is_fruit1"],
    ["is_ml_prod2", "is_mr_prod2", "is_souse1"], ["is_dessert", "is_mc_prod2"], ["is_snack_top2", "is_fruit2"],
    ["is_ml_prod3", "is_mr_prod3", "is_souse2"], ["is_jukebox"],
]
ENDLESS_STATIONS = ["is_mc_prod1", "is_ml_prod1", "is_mr_prod1", "is_main_left_st1", "is_main_right_st1",
                    "is_snack_bottom", "is_snack_top1", "is_smoothie1", "is_fruit1"]
PLACE_CELLS = [(8, 20), (14, 20), (20, 20), (26, 20), (8, 27), (14, 27)]
# Schedule order numbers by the station that makes them.
COOK_ORDERS = {"is_mc_prod1": 1, "is_mc_prod2": 2}
LEFT_ORDERS = {"is_ml_prod1": 3, "is_ml_prod2": 4, "is_ml_prod3": 13}
RIGHT_ORDERS = {"is_mr_prod1": 5, "is_mr_prod2": 6, "is_mr_prod3": 14}
SAUCE_ORDERS = {"is_souse1": 7, "is_souse2": 8}
SNACK_ORDERS = {"is_snack_bottom": 10, "is_snack_top1": 15, "is_snack_top2": 16, "is_fruit1": 12,
                "is_fruit2": 17}
LINE_LENGTH = 30
# The room's pictures: element, left, top, layer; the wall above the floor, the kitchen furniture
# in front of both, the closed sign over everything. A sprite stands on its picture's centre, so
# the file gets the centre, found from the picture's size.
INTERIOR = [("wall", 0, 0, 1), ("floor", 0, 240, 0), ("cooker_hood_left", 16, 40, 30),
            ("cooker_hood_right", 656, 40, 30), ("center_table01", 320, 160, 35),
            ("center_table_w1", 360, 150, 36), ("center_table_w2", 336, 150, 36),
            ("right_table_raw", 660, 140, 35), ("left_table_raw", 20, 140, 35), ("counter1", 100, 180, 38),
            ("counter2", 460, 180, 38), ("table_fruits", 590, 196, 42), ("interior01", 60, 260, 20),
            ("interior02", 700, 250, 20), ("interior03", 288, 28, 20), ("closed_rest", 153, 75, 290)]
BADGES = {2: ("interior03", "velka_cafe_name", 580, 62), 5: ("interior01", "zibtv_cafe_name", 120, 290)}
# The bought painting hangs beside the name board, on the side free of the name text (restaurant 2)
# and the television (restaurant 5): where it stands, by its centre.
PAINTING = {restaurant: (216 if restaurant in (2, 5) else 592, 84) for restaurant in range(1, RESTAURANTS + 1)}
EXTRA_PARTS = {2: [("background_top01", 0, 0, 7)], 4: [("background_top01", 0, 0, 7)], 5: [("tv", 508, 30, 2)]}


def stations(restaurant, k):
    if restaurant == 1:
        return [name for added in FIRST_STATIONS[:k] for name in added]
    names = [name for added in FIRST_STATIONS[:9] for name in added]
    if k >= 5:
        names.append("is_jukebox")
    if restaurant >= 3 and k >= 3:
        names.append("is_chili")
    return names


def places(restaurant, k):
    count = 4 if k <= 3 else (5 if k <= 7 else 6)
    grey = restaurant == 1 and k <= 5
    return [(x, y, 1 if grey else 2 + (k + i) % 6) for i, (x, y) in enumerate(PLACE_CELLS[:count])]


def pick(table, names):
    return [number for name, number in table.items() if name in names]


def order(rng, names):
    """The order attributes of one customer, from what the stations make."""
    snacks = pick(SNACK_ORDERS, names)
    cook = pick(COOK_ORDERS, names)
    lefts, rights, sauces = pick(LEFT_ORDERS, names), pick(RIGHT_ORDERS, names), pick(SAUCE_ORDERS, names)
    roll = rng.random()
    if snacks and roll < 0.25:
        return {"order_5": rng.choice(snacks)}
    if cook and roll < 0.45:
        return {"order_1": rng.choice(cook)}
    dish = {"order_2": rng.choice(lefts)}
    if rights and rng.random() < 0.6:
        dish["order_3"] = rng.choice(rights)
    if sauces and rng.random() < 0.4:
        dish["order_4"] = rng.choice(sauces)
    if "is_dessert" in names and rng.random() < 0.3:
        dish["order_5"] = 9
    return dish


def schedule(restaurant, k, time, names, seed, opening=()):
    """Customer elements (attribute dictionaries) for a level of `time` seconds: the groups arrive
    `spacing` seconds apart on the whole, the first after one second (as the queue lets it in), the
    last END_MARGIN seconds before the end. `opening` gives the first groups' members as they
    stand, without their times."""
    rng = random.Random(seed)
    types = 2 if restaurant == 1 else 5
    grey = restaurant == 1 and k <= 5
    mean = spacing(restaurant, k)
    count = int((time - END_MARGIN - 1) / mean) + 1
    pairs, threes = group_shares(restaurant, k)
    customers = [dict(entry) for entry in opening]
    heads = [entry for entry in customers if "count" in entry]
    paces = [None] * len(heads)
    while len(heads) < count:
        paces.append(rng.uniform(7.0, 14.0))  # how long this group keeps the others waiting, as a share
        size = 1
        if pairs and rng.random() < pairs:
            size = 3 if k >= 6 and rng.random() < threes else 2
        for member in range(size):
            entry = {"type": rng.randint(1, types), "color": -1 if grey else rng.randint(-1, 5)}
            if member == 0:
                entry["count"] = size
                heads.append(entry)
            entry.update(order(rng, names))
            customers.append(entry)
    # The first group comes after one second whatever its time; the others keep `mean` on the whole
    # (those of the opening at the mean itself).
    drawn = [pace for pace in paces[1:] if pace is not None]
    usual = sum(drawn) / len(drawn)
    gaps = [mean] + [round((pace or usual) * mean / usual, 1) for pace in paces[1:]]
    gaps[-1] = round(gaps[-1] + mean * count - sum(gaps), 1)
    clock = 0.0
    for entry, gap in zip(heads, gaps):
        clock += gap
        entry["time"], entry["abs_time"] = gap, round(clock, 1)
    return customers


def endless_schedule(time, names):
    """The endless game's customer elements: one guest every 7 to 14 seconds."""
    rng = random.Random(0)
    customers, clock = [], 0.0
    while clock < time - 20:
        gap = round(rng.uniform(7.0, 14.0) - 0.2, 1)
        clock += gap
        entry = {"type": rng.randint(1, 5), "color": rng.randint(-1, 5), "count": 1, "time": gap,
                 "abs_time": round(clock, 1)}
        entry.update(order(rng, names))
        customers.append(entry)
    return customers


def customer_lines(customers, indent):
    lines = [customers[i:i + LINE_LENGTH] for i in range(0, len(customers), LINE_LENGTH)]
    text = ""
    for n, line in enumerate(lines, 1):
        text += "%s<line%d>\n" % (indent, n)
        for k, entry in enumerate(line, 1):
            attributes = " ".join('%s="%s"' % item for item in entry.items())
            text += "%s  <customer%d %s/>\n" % (indent, k, attributes)
        text += "%s</line%d>\n" % (indent, n)
    return text


def level_element(index, time, goal, min_goal, expert, names, seats, customers):
    flags = "".join(' %s="1"' % name for name in names)
    cells = "".join('        <place%d x="%d" y="%d" type="%d"/>\n' % (i, x, y, t)
                    for i, (x, y, t) in enumerate(seats, 1))
    return ('    <level%d level_time="%d" goal="%d" min_goal="%d" expert="%d"%s>\n'
            '      <places>\n%s      </places>\n%s    </level%d>\n'
            % (index, time, goal, min_goal, expert, flags, cells, customer_lines(customers, "      "), index))


def top_up(customers, guests, names, seed):
    """Late single guests get company until the level has at least `guests` guests."""
    rng = random.Random(seed)
    at = len(customers) - 1
    while len(customers) < guests and at > 0:
        if customers[at].get("count") == 1:
            customers[at]["count"] = 2
            company = {"type": customers[at]["type"], "color": customers[at]["color"]}
            company.update(order(rng, names))
            customers.insert(at + 1, company)
        at -= 1


def story_elements(restaurant):
    """The restaurant's ten levels: each with no fewer guests than the one before (late guests are
    given company where chance brought too few), each goal above the one before."""
    elements, last_goal, last_guests = [], 0, 0
    for k in range(1, LEVELS + 1):
        number = LEVELS * (restaurant - 1) + k
        time = level_time(number)
        names = stations(restaurant, k)
        if number == 1:
            customers = schedule(restaurant, k, time - TUTORIAL_TIME, names, number, TUTORIAL_GUESTS)
            goal = FIRST_LEVEL_GOAL
        else:
            customers = schedule(restaurant, k, time, names, number)
            if k >= 3:
                top_up(customers, last_guests, names, number)
            goal = max(round50(goal_share(restaurant, k) * len(customers) * dish_price(restaurant)), last_goal + 50)
        elements.append(level_element(k, time, *goals(goal), names, places(restaurant, k), customers))
        last_goal, last_guests = goal, len(customers)
    return "".join(elements)


# The picture an element shows first, where its name differs from the element's.
FIRST_PICTURE = {"wall": "wall01", "floor": "floor01", "cooker_hood_left": "cooker_hood_left01",
                 "cooker_hood_right": "cooker_hood_right01", "interior01": "upgrade01",
                 "interior02": "upgrade02", "interior03": "upgrade03"}


def picture_size(restaurant, name):
    """Width and height of the element's first picture, from its PNG header."""
    path = os.path.join("assets", "restaurants", str(restaurant), "interior", FIRST_PICTURE.get(name, name) + ".png")
    with open(path, "rb") as f:
        header = f.read(24)
    return struct.unpack(">II", header[16:24])


def interior(restaurant):
    """The interior file of a restaurant: one element per room picture."""
    lines = []
    badge = BADGES.get(restaurant)
    for name, left, top, layer in EXTRA_PARTS.get(restaurant, []) + INTERIOR:
        width, height = picture_size(restaurant, name)
        x, y = PAINTING[restaurant] if name == "interior02" else (left + width / 2, top + height / 2)
        text = ""
        if badge and badge[0] == name:
            text = ' text_layer="%d" text="%s" text_pos_x="%d" text_pos_y="%d"' % (layer + 1, badge[1], badge[2], badge[3])
        lines.append('  <%s pos_x="%g" pos_y="%g" layer="%d"%s/>\n' % (name, x, y, layer, text))
    lines.append('  <closed_rest_text pos_x="203" pos_y="118" layer="291"/>\n')
    return "<interior>\n%s</interior>\n" % "".join(lines)


def write(name, text):
    with open(os.path.join(OUT, name), "w", newline="\n") as f:
        f.write(text)


def main():
    os.makedirs(OUT, exist_ok=True)
    for restaurant in range(1, RESTAURANTS + 1):
        write(os.path.join("..", str(restaurant), "interior.xml"), interior(restaurant))
        body = story_elements(restaurant)
        write("pack%d.xml" % restaurant,
              '<pack restaurant="%d">\n  <levels>\n%s  </levels>\n</pack>\n' % (restaurant, body))
    write("endless_pack.xml",
          '<pack endless="1">\n  <levels>\n%s  </levels>\n</pack>\n'
          % level_element(1, 0, 0, 0, 0, ENDLESS_STATIONS, [(x, y, 2 + i) for i, (x, y) in enumerate(PLACE_CELLS[:4])],
                          endless_schedule(400, ENDLESS_STATIONS)))
    cells = "".join('    <cell x="%d" y="%d"/>\n' % (x, y) for y in FLOOR_ROWS for x in FLOOR_COLUMNS)
    write("path.xml", "<walkgrid>\n  <path>\n%s  </path>\n</walkgrid>\n" % cells)
    pictures = "".join('    <level%d off_x="%d" off_y="%d" path="ui/levelintro/intro%d"/>\n'
                       % (level, x, y, 1 + (level // 10) % 2)
                       for level, (x, y) in sorted(INTRO_LEVELS.items()))
    write("intro.xml", "<intro>\n  <pictures>\n%s  </pictures>\n</intro>\n" % pictures)


if __name__ == "__main__":
    main()
