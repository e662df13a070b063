#!/usr/bin/python3
"""The user's pointer, wheel and keys on an X server, through XTest.

    xtest_input.py --display :5

Prints "READY input=xtest", then reads commands from stdin, one a line, each
answered with "OK" once the server has done it ("ERROR <why>" otherwise):

    move X Y        the pointer to X, Y on the screen
    down / up       presses / releases the left button
    rdown / rup     presses / releases the right button
    click           presses and releases the left button
    dclick          two clicks in a row (a double click)
    wheel up|down   one wheel step (button 4 up, button 5 down)
    keydown NAME    presses the key of that keysym name (space, Escape, a, ...)
    keyup NAME      releases it
    key NAME        presses and releases it
"""

import argparse
import sys

from Xlib import X, XK, display as xdisplay
from Xlib.ext import xtest


def keycode_of(disp, name):
    keysym = XK.string_to_keysym(name)
    return disp.keysym_to_keycode(keysym) if keysym else 0


def button(disp, number, press=True, release=True):
    if press:
        xtest.fake_input(disp, X.ButtonPress, number)
    if release:
        xtest.fake_input(disp, X.ButtonRelease, number)


def run(disp, words):
    verb = words[0]
    if verb == "move" and len(words) == 3:
        xtest.fake_input(disp, X.MotionNotify, x=int(words[1]), y=int(words[2]))
    elif verb in ("down", "up", "rdown", "rup") and len(words) == 1:
        number = 3 if verb.startswith("r") else 1
        button(disp, number, press=verb.endswith("down"), release=verb.endswith("up"))
    elif verb == "click" and len(words) == 1:
        button(disp, 1)
    elif verb == "dclick" and len(words) == 1:
        button(disp, 1)
        button(disp, 1)
    elif verb == "wheel" and len(words) == 2 and words[1] in ("up", "down"):
        button(disp, 4 if words[1] == "up" else 5)
    elif verb in ("keydown", "keyup", "key") and len(words) == 2:
        keycode = keycode_of(disp, words[1])
        if not keycode:
            return "no key " + words[1]
        if verb in ("keydown", "key"):
            xtest.fake_input(disp, X.KeyPress, keycode)
        if verb in ("keyup", "key"):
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
