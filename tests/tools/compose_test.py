"""The music tool's notation, and that each checked-in tune still gives the MIDI file its track was
rendered from."""

import os
import sys
import unittest

sys.dont_write_bytecode = True  # no cache files beside the tool in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools", "music"))
import compose  # noqa: E402

HEAD = "tempo 120\nmeter 4\n"


def notes(body):
    tune = compose.parse(HEAD + body)
    return compose.events(tune)


class ComposeTest(unittest.TestCase):
    def test_each_tune_still_gives_its_midi_file(self):
        for name in compose.tune_names():
            with self.subTest(name):
                tune = compose.read_tune(name)
                data, ticks = compose.midi(tune)
                with open(os.path.join(compose.TUNES, name + ".mid"), "rb") as f:
                    self.assertEqual(data, f.read(), "run: tools/music/compose.py render " + name)
                # A track runs long enough not to be heard looping; a sting or an effect is short.
                if tune.once:
                    self.assertLessEqual(compose.seconds(tune, ticks), 4)
                else:
                    self.assertGreaterEqual(compose.seconds(tune, ticks), 60)

    def test_a_sound_played_once_runs_from_its_first_sound_until_it_dies_away(self):
        # Stereo frames: silence, a loud stretch, a ring decaying by half every 100 frames, silence.
        ring = [int(20000 * 0.5 ** (i / 100)) for i in range(2000)]
        mono = [0] * 300 + [-20000, 20000] * 3000 + ring + [0] * 4000
        frames = compose.one_shot(compose.array("h", (s for s in mono for _ in (0, 1))))
        heard = 6000 + next(i for i, s in enumerate(ring) if s * 100 <= 20000)
        self.assertEqual(len(frames), 2 * heard)
        self.assertEqual(frames[0], -round(0.85 * 32767))
        self.assertEqual(max(frames), round(0.85 * 32767))
        self.assertEqual(frames[-2:].tolist(), [0, 0])
        with self.assertRaises(compose.TuneError):
            compose.one_shot(compose.array("h", [0] * 100))

    def test_notes_chords_and_drums_become_timed_notes(self):
        q = compose.DIVISION  # a beat
        cases = [
            # Lengths and octaves carry on; "#" after a note is a sharp, after a space a comment.
            # A bar's first beat leans louder, an off-beat softer.
            ("part a vel=100 gate=1\nsection s\n chords: C/4\n a: c4/1 d e5/.5 f#/.5 r/1  # end\nplay s",
             [(0, 0, 60, 108, q), (q, 0, 62, 100, q), (2 * q, 0, 76, 100, q // 2),
              (5 * q // 2, 0, 78, 94, q // 2)]),
            # A stacked chord; a line of notes alone carries on the one above.
            ("part a vel=80 gate=1\nsection s\n chords: C/2\n a: c4+e4/1\n    g4/1\nplay s",
             [(0, 0, 60, 88, q), (0, 0, 64, 88, q), (q, 0, 67, 80, q)]),
            # Swung eighths: each beat's second one starts at two thirds of it.
            ("swing 2/3\npart a vel=70 gate=1\nsection s\n chords: C/2\n a: c4/.5 d4 e4 f4\nplay s",
             [(0, 0, 60, 78, 320), (320, 0, 62, 64, 160), (480, 0, 64, 70, 320), (800, 0, 65, 64, 160)]),
            # A part that follows the chords: an arpeggio up to the octave and back.
            ("part p style=arp octave=3 vel=50 gate=1 step=1\nsection s\n chords: Am/4\n p: ~\nplay s",
             [(0, 0, 57, 58, q), (q, 0, 60, 50, q), (2 * q, 0, 64, 50, q), (3 * q, 0, 69, 50, q)]),
            # Held chords stay inside the part's octave: F and G are voiced around C, not above it.
            ("part c style=block octave=4 vel=60 gate=1\nsection s\n chords: C/4 F/4 G/4\n c: ~\nplay s",
             [(b * 4 * q, 0, p, 68, 4 * q)
              for b, chord in enumerate(((60, 64, 67), (60, 65, 69), (62, 67, 71))) for p in chord]),
            # Drums on channel 10, an upper-case step accented; "from" inherits, "-" silences.
            ("part d drums vel=60\npart b style=root octave=2 gate=1\nsection s\n chords: C/4\n d: K.h.\n"
             " b: ~\nsection t from s\n b: -\nplay s t",
             [(0, 9, 36, 93, q), (2 * q, 9, 42, 60, q), (0, 0, 36, 98, 4 * q),
              (4 * q, 9, 36, 93, q), (6 * q, 9, 42, 60, q)]),
        ]
        for text, expected in cases:
            with self.subTest(text):
                got, _ = notes(text)
                self.assertEqual(sorted(got), sorted(expected))

    def test_a_bad_tune_says_what_is_wrong(self):
        cases = [
            ("part a\nsection s\n chords: C/4\n a: c4/3\nplay s", "a runs 3 beats where section 's' runs 4"),
            ("part a\nsection s\n chords: C/4\n a: c4/3 | d4/1\nplay s",
             "a bar of 3 beats where the meter is 4"),
            ("part a\nsection s\n chords: H/4\n a: ~\nplay s", "cannot read chord 'H'"),
            ("part a\nsection s\n chords: C/4\n a: x4/4\nplay s", "cannot read note 'x4'"),
            ("part a\nsection s\n chords: C/4\n b: c4/4\nplay s", "no part named 'b'"),
            ("part a program=200\n", "200 is outside 0..127"),
            ("part a style=swing\n", "unknown style 'swing'"),
            ("part d drums\nsection s\n chords: C/4\n d: k.z.\nplay s", "no drum 'z'"),
            ("part a\nsection s\n chords: C/4\n a: c4/0\nplay s", "a length must be above 0"),
            ("part a\nsection s\n chords: C/4\nplay t", "play names no section 't'"),
            ("part a\nsection s\n chords: C/4\n", "no 'play' line"),
        ]
        for text, message in cases:
            with self.subTest(text):
                with self.assertRaises(compose.TuneError) as caught:
                    notes(text)
                self.assertIn(message, str(caught.exception))

    def test_a_track_is_brought_to_the_music_level_by_its_typical_second(self):
        def track(*seconds):  # a square wave, one level a second
            return compose.array("h", (v * (1 if i % 2 else -1) for v in seconds for i in range(2 * compose.RATE)))
        # One loud second among quiet ones: the quiet ones are the typical second.
        frames = compose.music_level(track(4000, 16000, 4000))
        self.assertAlmostEqual(compose.typical_second(frames), compose.MUSIC_LEVEL, places=1)
        self.assertEqual(max(frames), round(16000 * 10 ** (compose.MUSIC_LEVEL / 20) * 32768 / 4000))
        # A whisper with one loud second is raised only as far as its peak allows.
        self.assertEqual(max(compose.music_level(track(40, 20000, 40))), round(0.85 * 32767))


if __name__ == "__main__":
    unittest.main()
