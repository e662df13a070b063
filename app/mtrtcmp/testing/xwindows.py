#!/usr/bin/python3
"""Windows of known colours on an X server, for the screen capture tests.

    xwindows.py --display :5 X,Y,W,H,RRGGBB [X,Y,W,H,RRGGBB ...]

Opens one override-redirect window per argument (it stands exactly where
asked, with no window manager), filled with the colour, waits until every
window is mapped, then prints

    READY windows=0x200001,0x200003

(the ids in the order given) and reads commands from stdin, one a line, each
answered with "OK" once the server has done it ("ERROR <why>" otherwise):

    warp X Y          the pointer to X, Y on the screen
    move ID X Y       a window to X, Y
    raise ID          a window above the others
    hide ID           unmaps a window
    show ID           maps it again
    shape ID [X Y W H ...]
                      sets a window's bounding shape (Shape extension) to
                      the rectangles (positions within the window; none: the
                      window shows nowhere); the rest of it shows what lies
                      beneath

The windows stay until stdin closes.
"""

import argparse
import sys

from Xlib import X, display as xdisplay
from Xlib.ext import shape


def parse_window(text):
    parts = text.split(",")
    if len(parts) != 5:
        raise argparse.ArgumentTypeError("X,Y,W,H,RRGGBB expected: " + text)
    x, y, w, h = (int(p) for p in parts[:4])
    if w <= 0 or h <= 0:
        raise argparse.ArgumentTypeError("a window needs a size: " + text)
    return x, y, w, h, int(parts[4], 16)


def wait_mapped(disp, windows):
    """Reads events until every window has its MapNotify."""
    waiting = set(w.id for w in windows)
    while waiting:
        event = disp.next_event()
        if event.type == X.MapNotify:
            waiting.discard(event.window.id)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--display", required=True)
    parser.add_argument("windows", nargs="+", type=parse_window)
    args = parser.parse_args()

    disp = xdisplay.Display(args.display)
    screen = disp.screen()
    colormap = screen.default_colormap
    windows = []
    by_id = {}
    for x, y, w, h, rgb in args.windows:
        pixel = colormap.alloc_color(((rgb >> 16) & 0xFF) * 257, ((rgb >> 8) & 0xFF) * 257,
                                     (rgb & 0xFF) * 257).pixel
        window = screen.root.create_window(
            x, y, w, h, 0, screen.root_depth, X.InputOutput, X.CopyFromParent,
            background_pixel=pixel, override_redirect=True, event_mask=X.StructureNotifyMask | X.ExposureMask)
        window.map()
        windows.append(window)
        by_id[window.id] = window
    disp.flush()
    wait_mapped(disp, windows)
    disp.sync()
    print("READY windows=" + ",".join("0x%x" % w.id for w in windows), flush=True)

    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        try:
            command, values = words[0], [int(v, 0) for v in words[1:]]
            if command == "warp" and len(values) == 2:
                screen.root.warp_pointer(values[0], values[1])
            elif command in ("move", "raise", "hide", "show", "shape") and values and values[0] in by_id:
                window = by_id[values[0]]
                if command == "move" and len(values) == 3:
                    window.configure(x=values[1], y=values[2])
                elif command == "raise" and len(values) == 1:
                    window.configure(stack_mode=X.Above)
                elif command == "hide" and len(values) == 1:
                    window.unmap()
                elif command == "shape" and len(values) % 4 == 1:
                    rects = [tuple(values[i:i + 4]) for i in range(1, len(values), 4)]
                    window.shape_rectangles(shape.SO.Set, shape.SK.Bounding, X.Unsorted, 0, 0, rects)
                elif command == "show" and len(values) == 1:
                    window.map()
                    disp.flush()
                    wait_mapped(disp, [window])
                else:
                    raise ValueError("bad arguments")
            else:
                raise ValueError("unknown command or window")
            disp.sync()
            print("OK", flush=True)
        except ValueError as e:
            print("ERROR %s: %s" % (line.strip(), e), flush=True)


if __name__ == "__main__":
    main()
