#!/usr/bin/python3
"""The user's pointer and wheel on an X server, through XTest.

    meeting_x11_paging_input.py --display :5

Prints "READY input=xtest", then reads commands from stdin, one a line, each
answered with "OK" once the server has done it ("ERROR <why>" otherwise):

    move X Y      the pointer to X, Y on the screen
    wheel N       one notch of the wheel: N 4 (up, away from the user) or 5 (down)
"""

import argparse
import sys

from Xlib import X, display as xdisplay
from Xlib.ext import xtest


def run(disp, words):
    if words[0] == "move" and len(words) == 3:
        xtest.fake_input(disp, X.MotionNotify, x=int(words[1]), y=int(words[2]))
    elif words[0] == "wheel" and len(words) == 2 and words[1] in ("4", "5"):
        button = int(words[1])
        xtest.fake_input(disp, X.ButtonPress, button)
        xtest.fake_input(disp, X.ButtonRelease, button)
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
