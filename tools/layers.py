#!/usr/bin/env python3
"""Fails when a file includes one of a layer above its own.

Usage: layers.py [TOP]   (TOP: the tree's top folder, by default the one above this script)

The rungs below run from the bottom up. A file may include its own folder and the folders of the
rungs below; folders sharing a rung know nothing of each other. A folder's subfolders belong to
it unless they have a rung of their own.
"""
import os
import re
import sys

RUNGS = [
    ["engine/os", "engine/script/lua"],  # below the engine: the platform stand-in, the interpreter
    ["engine/base"],       # strings, maths, colours, random numbers, ciphers
    ["engine/system"],     # process-wide services: settings, log, clocks, tasks
    ["engine/files"],      # file layer, assets, XML
    ["engine/data"],       # preferences, string tables, the game-state store
    ["engine/script"],     # script states and the wrappers the engine binds with
    ["engine/graphics"],
    ["engine/sound"],
    ["engine/ui"],
    ["engine/net"],
    ["engine/uiscript"],   # the window script and the window library
    ["engine/platform"],   # the platform object and the engine runner
    ["game"],
]

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cpp", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def folder_of(path):
    """The layered folder holding path (the longest that does), or None."""
    best = None
    for rung in RUNGS:
        for folder in rung:
            if (path == folder or path.startswith(folder + "/")) and (not best or len(folder) > len(best)):
                best = folder
    return best


def rung_of(folder):
    return next(i for i, rung in enumerate(RUNGS) if folder in rung)


def crossing(source, target):
    """Why source may not include target, or None when it may."""
    own, other = folder_of(source), folder_of(target)
    if other is None or other == own:
        return None
    if rung_of(other) < rung_of(own):
        return None
    where = "beside" if rung_of(other) == rung_of(own) else "above"
    return f"{other} is {where} {own}"


def includes(top, path):
    with open(os.path.join(top, path), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1)


def sources(top):
    for rung in RUNGS:
        for folder in rung:
            for root, _, files in os.walk(os.path.join(top, folder)):
                for name in sorted(files):
                    if name.endswith(SOURCE_SUFFIXES):
                        yield os.path.relpath(os.path.join(root, name), top)


def main():
    top = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    found = 0
    for path in sorted(set(sources(top))):
        for number, target in includes(top, path):
            why = crossing(path, target)
            if why:
                print(f"{path}:{number}: includes {target}: {why}")
                found += 1
    order = " < ".join(" | ".join(rung) for rung in RUNGS)
    if found:
        print(f"{found} includes cross the layers upwards ({order})")
        return 1
    print(f"the layers run one way ({order})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
