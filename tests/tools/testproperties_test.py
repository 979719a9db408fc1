"""The properties CTest gives each unit test: SDL's dummy drivers, so that a bare `ctest` in the build
folder plays no sound and opens no window, and no time limit of the test's own, which would win over
the one tools/setup.sh stretches with the machine's load.

Usage: testproperties_test.py CTEST FOLDER (the build folder of tests/)"""

import json
import os
import subprocess
import sys
import tempfile
import unittest

CTEST, FOLDER = sys.argv[1:3]


def unit_tests():
    # Listed from a folder of its own: a listing writes CTest's log, which the run under way in the
    # build folder is writing.
    with tempfile.TemporaryDirectory() as listing_folder:
        with open(os.path.join(listing_folder, "CTestTestfile.cmake"), "w") as testfile:
            testfile.write("subdirs([==[%s]==])\n" % FOLDER)
        listing = subprocess.run([CTEST, "--test-dir", listing_folder, "--show-only=json-v1"], check=True,
                                 capture_output=True, text=True).stdout
    tests = json.loads(listing)["tests"]
    return [t for t in tests if any(a.startswith("--gtest_filter=") for a in t.get("command", []))]


def environment(properties):
    """The variables a test is given, as CTest makes them from ENVIRONMENT and then
    ENVIRONMENT_MODIFICATION."""
    env = dict(entry.split("=", 1) for entry in properties.get("ENVIRONMENT", []))
    for entry in properties.get("ENVIRONMENT_MODIFICATION", []):
        name, change = entry.split("=", 1)
        operation, _, value = change.partition(":")
        if operation == "set":
            env[name] = value
        elif operation in ("unset", "reset"):
            env.pop(name, None)
        else:
            raise AssertionError("%s: no check knows the operation %r" % (entry, operation))
    return env


def fault(properties):
    env = environment(properties)
    if env.get("SDL_VIDEODRIVER") != "dummy" or env.get("SDL_AUDIODRIVER") != "dummy":
        return "runs with the drivers %r and %r" % (env.get("SDL_VIDEODRIVER"), env.get("SDL_AUDIODRIVER"))
    if "TIMEOUT" in properties:
        return "has a time limit of its own (%s s)" % properties["TIMEOUT"]
    return None


class TestPropertiesTest(unittest.TestCase):
    def test_every_unit_test_runs_headless_without_a_time_limit_of_its_own(self):
        tests = unit_tests()
        self.assertGreater(len(tests), 100, "the unit tests were not found")
        faults = []
        for test in tests:
            properties = {p["name"]: p["value"] for p in test.get("properties", [])}
            wrong = fault(properties)
            if wrong:
                faults.append("%s %s; its properties: %s" % (test["name"], wrong, properties))
        self.assertEqual(faults[:3], [], "%d of %d unit tests are wrong" % (len(faults), len(tests)))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
