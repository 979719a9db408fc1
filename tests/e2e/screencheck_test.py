"""The screen check's rules (tests/e2e/screencheck.py) on synthetic frames and window trees: the
contrast of a text against the ground it lies on, and the layout of controls."""

import json
import os
import sys
import unittest

sys.dont_write_bytecode = True  # no cache files beside the scripts in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import screencheck as S  # noqa: E402

WHITE, BLACK = (255, 255, 255), (0, 0, 0)
BOX = (100, 100, 200, 130)  # where the text's letters lie


class Frame:
    """An 800 x 600 picture: letters (upright strokes 3 pixels wide, 5 apart, rows 100 to 130) in
    the ink, on a ground of two colours mixed finely, the second on every fourth pixel when it covers
    a quarter of it."""

    def __init__(self, ink, ground, other=WHITE, other_share=0.0, outline=None):
        self.ink, self.ground, self.other, self.outline = ink, ground, other, outline
        self.every = round(1 / other_share) if other_share else 0

    def letter(self, x, y):
        return BOX[0] <= x < BOX[2] and BOX[1] <= y < BOX[3] and (x - BOX[0]) % 8 < 3

    def __getitem__(self, point):
        x, y = point
        if self.letter(x, y):
            return self.ink
        if self.outline and any(self.letter(x + d, y) for d in (-1, 1)):
            return self.outline
        if self.every and (x + y) % self.every == 0:
            return self.other
        return self.ground


def text(ink, size=16, bold=False):
    return {"label": "Colour match", "name": "sample", "ink": BOX, "rect": BOX, "alpha": 1.0,
            "colours": [list(ink) + [255]], "size": size, "bold": bold}


class ContrastTest(unittest.TestCase):
    def test_a_text_is_measured_against_the_ground_it_lies_on(self):
        dark_red, dull_red, cream, brown = (120, 0, 0), (150, 30, 30), (255, 244, 214), (156, 138, 106)
        cases = [  # ink, ground, the other ground and its share, outline, large bold, whether it reads
            (dark_red, dull_red, WHITE, 0.25, None, False, False),  # mostly on a ground near its own colour
            (dark_red, WHITE, dull_red, 0.25, None, False, True),  # mostly on white
            (BLACK, WHITE, WHITE, 0.0, None, False, True),
            ((119, 119, 119), WHITE, WHITE, 0.0, None, False, False),  # 4.48:1
            ((116, 116, 116), WHITE, WHITE, 0.0, None, False, True),  # 4.6:1
            ((150, 150, 150), WHITE, WHITE, 0.0, None, True, False),  # 2.96:1, even large and bold
            ((145, 145, 145), WHITE, WHITE, 0.0, None, True, True),  # 3.1:1, large and bold
            ((145, 145, 145), WHITE, WHITE, 0.0, None, False, False),  # the same, small
            ((255, 255, 0), brown, WHITE, 0.0, cream, False, False),  # a thin cream outline does not save it
            ((72, 0, 0), brown, WHITE, 0.0, cream, False, True),  # dark on the floor's dark tile, outlined
        ]
        for ink, ground, other, share, outline, large, reads in cases:
            with self.subTest(ink=ink, ground=ground, other=other, share=share, outline=outline, large=large):
                frame = Frame(ink, ground, other, share, outline)
                sample = text(ink, 24, True) if large else text(ink)
                problems = S.contrast_problems([sample], frame)
                self.assertEqual(not problems, reads, problems)

    def test_a_colour_mark_beside_the_words_needs_only_to_show(self):
        yellow, brown = (255, 255, 0), (215, 201, 168)
        mark = '<outline color="3a2418"><font color="FFFF00">.</font></outline>'
        cases = [  # the words' ink, the mark's, the label, whether it reads
            (BLACK, yellow, 'Colour match %s +$15' % mark, True),
            (BLACK, yellow, 'Colour match <font color="FFFF00">+$15</font>', False),  # more than a mark
            (yellow, BLACK, '<font color="FFFF00">Colour match</font> <font color="000000">.</font>', False),
        ]
        for words, mark_ink, label, reads in cases:
            with self.subTest(label=label):
                frame = MarkedFrame(words, mark_ink, brown)
                sample = dict(text(words), label=label, ink=(100, 100, 224, 130), rect=(100, 100, 224, 130),
                              colours=[list(words) + [255], list(mark_ink) + [255]])
                problems = S.contrast_problems([sample], frame)
                self.assertEqual(not problems, reads, problems)


class MarkedFrame(Frame):
    """Letters in one ink and, beside them, a square of 9 pixels in another, ringed 2 pixels wide in
    dark brown."""

    def __init__(self, ink, mark, ground):
        super().__init__(ink, ground)
        self.mark = mark

    def __getitem__(self, point):
        x, y = point
        if 211 <= x < 220 and 111 <= y < 120:
            return self.mark
        if 209 <= x < 222 and 109 <= y < 122:
            return (58, 36, 24)
        return super().__getitem__(point)


def tree(*buttons):
    """A window tree: a panel holding buttons, each a name and a rectangle; the last one holds a
    label button of its own."""
    lines = [{"depth": 0, "modal": 0, "class": "TWindow", "name": "panel", "rect": [200, 80, 600, 520]}]
    lines += [{"depth": 1, "modal": 0, "class": "TButton", "name": name, "rect": rect} for name, rect in buttons]
    inner = buttons[-1][1]
    lines.append({"depth": 2, "modal": 0, "class": "TButton", "name": "inner",
                  "rect": [inner[0] + 10, inner[1], inner[2] - 10, inner[3]]})
    return S.Tree(json.dumps(line) for line in lines)


class LayoutTest(unittest.TestCase):
    def test_buttons_that_touch(self):
        cases = [  # the buttons' left edges in a row, 120 pixels wide, and the pairs that touch
            ((220, 340, 460), ["new and rename", "rename and delete"]),  # edge to edge
            ((220, 338, 460), ["new and rename", "rename and delete"]),  # overlapping
            ((214, 340, 466), []),  # 6 pixels apart
            ((220, 344, 466), ["rename and delete"]),  # 4 pixels apart, then 2
        ]
        for lefts, touching in cases:
            with self.subTest(lefts=lefts):
                buttons = [(name, [x, 420, x + 120, 452]) for name, x in zip(("new", "rename", "delete"), lefts)]
                found = [p.split(" touch ")[0] for p in S.touch_problems(tree(*buttons))]
                self.assertEqual(found, touching)


if __name__ == "__main__":
    unittest.main()
