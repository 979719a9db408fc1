"""The sighted player's reading of the screen (tests/e2e/sightedgame.py), on frames drawn from the
sample pictures where the game's data puts them: what the heroine holds, one thing a hand (two of a
kind are two), and how many markers stand over an object."""

import os
import struct
import sys
import unittest
import xml.etree.ElementTree as ElementTree

sys.dont_write_bytecode = True  # no cache files beside the scripts in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sightedgame as S  # noqa: E402

CONFIG = os.path.join(S.ASSETS, "config")
FLOOR = (214, 196, 160)


def element(path, name):
    root = ElementTree.parse(os.path.join(CONFIG, path)).getroot()
    return root if root.tag == name else root.find(".//" + name)


def number(node, name):
    return float(node.get(name, 0))


class Shot:
    """A window's pixels as xwd lays them out, which the player's View reads."""

    width, height, line, start, order = 800, 600, 800 * 4, 0, "<I"

    def __init__(self, rows):
        self.data = b"".join(struct.pack("<%dI" % self.width, *((r << 16) | (g << 8) | b for r, g, b in row))
                             for row in rows)

    def __getitem__(self, point):
        word = struct.unpack_from(self.order, self.data, self.start + point[1] * self.line + point[0] * 4)[0]
        return (word >> 16) & 255, (word >> 8) & 255, word & 255


class Frame:
    """An 800 x 600 window drawn on."""

    def __init__(self):
        self.rows = [[FLOOR] * Shot.width for _ in range(Shot.height)]

    def draw(self, name, centre, frame_width=None, reg=None):
        """A sample picture (its first frame) with its registration point, its middle unless given, at
        the point; edges blended as the game's drawing blends them."""
        width, height, pixels = S.read_png(os.path.join(S.ASSETS, name + ".png"))
        width = frame_width or width
        reg_x, reg_y = reg or (width // 2, height // 2)
        for y in range(height):
            for x in range(width):
                r, g, b, a = pixels[y][x]
                at_x, at_y = round(centre[0]) - reg_x + x, round(centre[1]) - reg_y + y
                if a and 0 <= at_x < Shot.width and 0 <= at_y < Shot.height:
                    under = self.rows[at_y][at_x]
                    self.rows[at_y][at_x] = tuple((c * a + u * (255 - a)) // 255 for c, u in zip((r, g, b), under))

    def view(self):
        return S.View(Shot(self.rows))


# What each of the player's codes is drawn as, in restaurant 1: pictures and their offsets on a plate.
ITEMS = "restaurants/1/items/"
PLATE_PICTURE = "restaurants/common/items/empty_plate01"
SINGLES = {S.DIRTY: "restaurants/common/items/dirty_plate01", S.DONUT: ITEMS + "snack_bottom01",
           S.COOK_DISH: ITEMS + "mc_item01", S.RAW_MEAT["left"]: ITEMS + "ml_item_raw01",
           S.RAW_MEAT["right"]: ITEMS + "mr_item_raw01", S.BURNT: ITEMS + "mr_item_bad01"}
PARTS = [(1, S.LEFT_PART, ITEMS + "ml_item01"), (2, S.RIGHT_PART, ITEMS + "mr_item01")]


def draw_heroine(frame, position, hands):
    """The heroine standing with her feet at the position, as c_zib.xml and items.xml place her body,
    her hands and the parts of a dish on its plate."""
    zib = element("c_zib.xml", "zib")
    stand = zib.find("stand")
    held = sum(1 for item in hands if item)
    body = (position[0], position[1] + number(zib, "center_pos_off_y"))
    frame.draw("zib/" + ("stand", "stand1", "stand2")[held], body, frame_width=40, reg=(20, 32))
    items = element("items.xml", "items")
    for item, multiplier in zip(hands, (number(stand, "right_hand_pos_off_x"), number(stand, "left_hand_pos_off_x"))):
        at = (position[0] + multiplier * number(zib, "hand_pos_off_x"), position[1] + number(zib, "hand_pos_off_y"))
        if item in SINGLES:
            frame.draw(SINGLES[item], at)
        elif item:
            frame.draw(PLATE_PICTURE, at)
            for layer, part, picture in PARTS:
                if not S.part_free(item, part):
                    frame.draw(picture, (at[0] + number(items, "item_%d_off_x" % layer),
                                         at[1] + number(items, "item_%d_off_y" % layer)))


def seen(hands, position=(392, 200)):
    frame = Frame()
    draw_heroine(frame, position, hands)
    return S.Screen(frame.view(), PICTURES, []).hands()


PICTURES = S.Pictures()


class HandsTest(unittest.TestCase):
    def test_two_of_a_kind_are_two(self):
        self.assertEqual(seen([S.DIRTY, S.DIRTY]), [S.DIRTY, S.DIRTY])
        self.assertEqual(seen([S.RAW_MEAT["left"], S.RAW_MEAT["left"]]), [S.RAW_MEAT["left"]] * 2)

    def test_a_dish_of_two_parts_is_told_from_its_parts_on_two_plates(self):
        self.assertEqual(seen([S.BOTH_DISH, 0]), [S.BOTH_DISH, 0])
        self.assertEqual(seen([S.RIGHT_DISH, S.DISH]), [S.RIGHT_DISH, S.DISH])
        self.assertEqual(seen([S.BOTH_DISH, S.DISH]), [S.BOTH_DISH, S.DISH])

    def test_each_thing_she_carries_is_read_in_either_hand(self):
        for item in [S.DONUT, S.COOK_DISH, S.RAW_MEAT["right"], S.BURNT, S.DISH, S.RIGHT_DISH]:
            with self.subTest(item=item):
                self.assertEqual(seen([item, 0]), [item, 0])
                self.assertEqual(seen([S.DIRTY, item]), [S.DIRTY, item])

    def test_empty_hands_hold_nothing(self):
        self.assertEqual(seen([0, 0]), [0, 0])

    def test_she_is_found_at_a_table_as_in_the_kitchen(self):
        self.assertEqual(seen([S.DIRTY, S.DONUT], position=(136, 328)), [S.DIRTY, S.DONUT])


def markers(point, drawn):
    frame = Frame()
    for offset in drawn:
        frame.draw("restaurants/pointer", (point[0] + offset[0], point[1] + offset[1]))
    return S.Screen(frame.view(), PICTURES, []).markers(point)


def pointers(path, name):
    node = element(path, name)
    return [(number(node, "pointer%d_off_x" % k), number(node, "pointer%d_off_y" % k)) for k in (1, 2)]


class MarkersTest(unittest.TestCase):
    def test_one_marker_and_two_are_told_apart(self):
        objects = [(S.RAW["left"], pointers("1/o_main_left.xml", "unready_item101")),
                   (S.COUNTER, pointers("1/o_main_center.xml", "unready_item101")),
                   (S.PAN["right"], pointers("1/o_main_right.xml", "common")),
                   (S.Table(2).tray, pointers("c_customer_places.xml", "customer_places"))]
        for point, offsets in objects:
            with self.subTest(point=point):
                self.assertEqual(markers(point, []), 0)
                self.assertEqual(markers(point, offsets[:1]), 1)
                self.assertEqual(markers(point, offsets), 2)

    def test_a_pans_markers_are_not_the_meat_beside_it(self):
        pan = pointers("1/o_main_left.xml", "common")
        frame = Frame()
        for offset in pan:
            frame.draw("restaurants/pointer", (S.PAN["left"][0] + offset[0], S.PAN["left"][1] + offset[1]))
        self.assertEqual(S.Screen(frame.view(), PICTURES, []).markers(S.RAW["left"]), 0)


if __name__ == "__main__":
    unittest.main()
