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

    def test_a_track_is_brought_to_the_music_level_by_its_typical_second(self):
        def track(*seconds):  # a square wave, one level a second
            return compose.array("h", (v * (1 if i % 2 else -1) for v in seconds for i in range(2 * compose.RATE)))
        # One loud second among quiet ones: the quiet ones are the typical second.
        frames = compose.music_level(track(4000, 16000, 4000))
        self.assertAlmostEqual(compose.typical_second(frames), compose.MUSIC_LEVEL, places=1)
        self.assertEqual(max(frames), round(16000 * 10 ** (compose.MUSIC_LEVEL / 20) * 32768 / 4000))
        # A whisper with one loud second is raised only as far as its peak allows.
        self.assertEqual(max(compose.music_level(track(40, 20000, 40))), round(0.85 * 32767))
