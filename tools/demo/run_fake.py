#!/usr/bin/env python3
"""Runs one fake of the demo platform with arguments read from a file.

    run_fake.py ARGV_FILE

ARGV_FILE (in the run's private folder) holds a JSON list: the fake's script
and its arguments. The file is removed once read, and the script runs in this
process as its main program: what the arguments hold (a password among them)
never shows on a command line.
"""

import json
import os
import runpy
import sys


def main():
    if len(sys.argv) != 2:
        print("usage: run_fake.py ARGV_FILE", file=sys.stderr)
        return 2
    path = sys.argv[1]
    with open(path, encoding="utf-8") as f:
        argv = json.load(f)
    os.unlink(path)
    if not isinstance(argv, list) or not argv or not all(isinstance(a, str) for a in argv):
        print("run_fake.py: the file holds no argument list", file=sys.stderr)
        return 2
    sys.argv = argv
    sys.path.insert(0, os.path.dirname(os.path.abspath(argv[0])))
    runpy.run_path(argv[0], run_name="__main__")
    return 0


if __name__ == "__main__":
    sys.exit(main())
