#!/usr/bin/python3
"""The user's pointer and keys on an X server, through XTest.

    screenshot_xinput.py --display :5

Prints "READY input=xtest", then reads commands from stdin, one a line, each
answered with "OK" once the server has done it ("ERROR <why>" otherwise):

    move X Y      the pointer to X, Y on the screen
    down / up     presses / releases the left button
    rdown / rup   presses / releases the right button
    key NAME      presses and releases the key of that keysym name (Escape, a, ...)
"""

import argparse
import sys

from Xlib import X, XK, display as xdisplay
from Xlib.ext import xtest


def run(disp, words):
    if words[0] == "move" and len(words) == 3:
        xtest.fake_input(disp, X.MotionNotify, x=int(words[1]), y=int(words[2]))
    elif words[0] in ("down", "up", "rdown", "rup") and len(words) == 1:
        button = 3 if words[0].startswith("r") else 1
        kind = X.ButtonPress if words[0].endswith("down") else X.ButtonRelease
        xtest.fake_input(disp, kind, button)
    elif words[0] == "key" and len(words) == 2:
        keysym = XK.string_to_keysym(words[1])
        keycode = disp.keysym_to_keycode(keysym) if keysym else 0
        if not keycode:
            return "no key " + words[1]
        xtest.fake_input(disp, X.KeyPress, keycode)
        xtest.fake_input(disp, X.KeyRelease, keycode)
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
