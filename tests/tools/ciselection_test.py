"""The tests CI's sanitizer stages run, as CTest lists them with the labels .ci/run hands
tools/setup.sh: under AddressSanitizer every test on a machine of four processors, and on one of two
every test but those of the game's simulation and screens (the benchmark runs and the other tests
without a label among them); under ThreadSanitizer the tests of the programs it names, each of
which has some.

Usage: ciselection_test.py CTEST FOLDER (the top build folder)"""

import json
import os
import subprocess
import sys
import tempfile
import unittest

CTEST, FOLDER = sys.argv[1], os.path.abspath(sys.argv[2])
CI_RUN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".ci", "run")


def ci(expression):
    """What a bash expression gives after sourcing .ci/run, which then stops before its stages."""
    return subprocess.run(["bash", "-c", 'source "$1" && ' + expression, "ci", CI_RUN], check=True,
                          capture_output=True, text=True).stdout.strip()


def listed(*selection):
    """The tests CTest would run with these options ({name: its program}); a test without a label
    has the program None."""
    # Listed from a folder of its own: a listing writes CTest's log, which the run under way in the
    # build folder is writing.
    with tempfile.TemporaryDirectory() as listing_folder:
        with open(os.path.join(listing_folder, "CTestTestfile.cmake"), "w") as testfile:
            testfile.write("subdirs([==[%s]==])\n" % FOLDER)
        listing = subprocess.run([CTEST, "--test-dir", listing_folder, "--show-only=json-v1", *selection],
                                 check=True, capture_output=True, text=True).stdout
    tests = {}
    for test in json.loads(listing)["tests"]:
        labels = [p["value"] for p in test.get("properties", []) if p["name"] == "LABELS"]
        tests[test["name"]] = labels[0][0] if labels else None
    return tests


def skip_labels(processors):
    """CTest's options for the labels the stage under AddressSanitizer leaves out."""
    expression = ci("labels_of $(asan_skipped_programs %d)" % processors)
    return ["-LE", expression] if expression else []


class CiSelectionTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.every_test = listed()

    def test_on_two_processors_asan_leaves_out_only_the_simulation_and_screens(self):
        skipped = ("test_game_sim", "test_game_screens")
        for program in skipped + (None,):
            self.assertIn(program, self.every_test.values(), "%s has no tests" % program)
        selected = listed(*skip_labels(2))
        left_out = sorted(name for name, program in self.every_test.items()
                          if name not in selected and program not in skipped)
        run = sorted(name for name, program in selected.items() if program in skipped)
        self.assertEqual(left_out, [], "left out")
        self.assertEqual(run, [], "run")

    def test_on_four_processors_asan_runs_every_test(self):
        self.assertEqual(skip_labels(4), [])

    def test_tsan_runs_the_tests_of_each_program_it_names(self):
        programs = ci("echo $tsan_programs").split()
        selected = listed("-L", ci("labels_of $tsan_programs"))
        expected = {name: program for name, program in self.every_test.items() if program in programs}
        self.assertEqual(selected, expected)
        self.assertEqual(sorted(set(selected.values())), sorted(programs), "a named program has no tests")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
