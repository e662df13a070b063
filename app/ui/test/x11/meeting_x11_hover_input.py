#!/usr/bin/python3
"""The user's pointer on an X server, through XTest, for the toolbar's hover.

    meeting_x11_hover_input.py --display :5

Prints "READY input=xtest", then reads commands from stdin, one a line, each
answered with "OK" once the server has done it ("ERROR <why>" otherwise):

    move X Y      the pointer to X, Y on the screen
"""

import argparse
import sys

from Xlib import X, display as xdisplay
from Xlib.ext import xtest


def run(disp, words):
    if words[0] == "move" and len(words) == 3:
        xtest.fake_input(disp, X.MotionNotify, x=int(words[1]), y=int(words[2]))
    else:
        return "unknown command"
    disp.sync()
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--display", required=True)
    args = parser.parse_args()
    disp = xdisplay.Display(args.display)
    if not disp.has_extension("XTEST"):
        print("ERROR the server has no XTEST", flush=True)
        return 1
    print("READY input=xtest", flush=True)
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        why = run(disp, words)
        print("OK" if why is None else "ERROR " + why, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
