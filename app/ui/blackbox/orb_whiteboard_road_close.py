#!/usr/bin/env python3
"""Presses the close button of a window as a window manager does: a
WM_DELETE_WINDOW client message (WM_PROTOCOLS) to every top-level window of
$DISPLAY whose title (_NET_WM_NAME, else WM_NAME) is the given one.

    orb_whiteboard_road_close.py TITLE

Exit status 0 when at least one window took the message, 1 when no window of
that title takes WM_DELETE_WINDOW, 2 for a usage error.
"""

import sys

from Xlib import X, display  # python3-xlib
from Xlib.protocol import event


def title_of(dpy, window):
    try:
        utf8 = dpy.intern_atom("UTF8_STRING")
        name = window.get_full_property(dpy.intern_atom("_NET_WM_NAME"), utf8)
        if name is not None and name.value:
            value = name.value
            return value.decode("utf-8", "replace") if isinstance(value, bytes) else str(value)
        name = window.get_wm_name()
        if isinstance(name, bytes):
            return name.decode("latin-1")
        return name or ""
    except Exception:  # noqa: BLE001 - a window that went away
        return ""


def candidates(root):
    """The root's children and their children (a reparenting manager's frames hold the clients)."""
    out = []
    try:
        for child in root.query_tree().children:
            out.append(child)
            try:
                out.extend(child.query_tree().children)
            except Exception:  # noqa: BLE001
                pass
    except Exception:  # noqa: BLE001
        pass
    return out


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    wanted = sys.argv[1]
    dpy = display.Display()
    protocols = dpy.intern_atom("WM_PROTOCOLS")
    delete = dpy.intern_atom("WM_DELETE_WINDOW")
    sent = 0
    for window in candidates(dpy.screen().root):
        if title_of(dpy, window) != wanted:
            continue
        try:
            offered = window.get_wm_protocols() or []
        except Exception:  # noqa: BLE001
            offered = []
        if delete not in offered:
            continue
        message = event.ClientMessage(window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(message, event_mask=X.NoEventMask)
        sent += 1
    dpy.flush()
    dpy.close()
    if sent == 0:
        print(f"no window titled {wanted!r} takes WM_DELETE_WINDOW", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
