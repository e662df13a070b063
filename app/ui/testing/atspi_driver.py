#!/usr/bin/env python3
"""Drives an application's windows from outside, as a user would: through
the accessibility bus (AT-SPI, pyatspi) and X input (XTest, xdotool).

One JSON object per line on stdin, one JSON object per line on stdout
({"ok": true, ...} or {"ok": false, "error": text}); "READY" first, once the
accessibility bus answers. Controls are found by what the user sees: their
visible text (the accessible name, or the text of a text field) and role.

    atspi_driver.py [--app NAME]          (default app "orb")

A match ("match" in every command that takes one):
    {"name": "登录",          the visible text, exactly
     "contains": "正在呼叫",  or a part of it
     "role": "push button",   an AT-SPI role name, or a list of them
     "state": "focused",      an AT-SPI state the object has
     "showing": true,         only showing objects (default true)
     "window": true,          only top-level windows (the application's
                              children: frame, dialog, filler...)
     "in_window_of": {...},   only inside the top-level window that holds
                              the first object of this match
     "near": {...},           the matches ordered by how close they sit to
                              the first object of this match (the deepest
                              common ancestor first)
     "largest": true,         the matches ordered by their area on the
                              screen, the largest first
     "index": 0,              the n-th of the matches, in tree order
                              (-1: the last)
     "app": "orb"}            the application (default --app)

Commands ("cmd"):
    wait     match [timeout=20]   waits until the match is there; answers
                                  its "role", "name", "text", "states",
                                  "extents" [x, y, w, h] (screen) and
                                  "description"
    gone     match [timeout=20]   waits until no object matches
    click    match [via="action"|"xtest"] [clicks=1] [action] [timeout=20]
                                  AT-SPI: the object's press, click, toggle
                                  or activate action (with "action": that
                                  one, by its name, e.g. "toggle"); XTest: a
                                  left click in its middle (for objects
                                  without an action), `clicks` times in a
                                  row (2: a double click)
    type     match text [via="xtest"|"atspi"] [timeout=20]
                                  XTest: clicks the field, selects its text
                                  (Ctrl+A) and types `text`; AT-SPI: sets the
                                  field's text contents
    key      keys                 XTest key names ("Return", "ctrl+a")
    texts    [app]                every showing object's role, name, text
    frames   [app]                the application's top-level windows:
                                  "role", "name", "showing", "extents"
    actions  [role="push button"] [app]
                                  every showing object of that role (a
                                  role name or a list): "role", "name",
                                  "states", "actions" (its AT-SPI action
                                  names) and "window" (its top-level
                                  window's name)
    apps     [name count] [timeout=20]
                                  the applications on the bus (with name and
                                  count: once that many of that name are)
    watch    id match             from now on notes the first showing object
                                  that matches (checked on every
                                  accessibility event, for what shows only
                                  briefly; a name change counts by the new
                                  name it carries)
    seen     id [timeout=20]      waits until the watch has seen its object;
                                  answers it under "seen"
    listen   on                   with false, the driver stops listening to
                                  the application's accessibility events
                                  (nobody then asks the application for
                                  them, as with no screen reader attached;
                                  waits check every 100 ms and watches see
                                  nothing); true listens again
    quit                          ends the driver

Waits are bounded: the condition is checked again on every accessibility
event that arrives and at least every 100 ms, until the timeout.
"""

import argparse
import json
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True

try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import GLib  # noqa: E402
    import pyatspi  # noqa: E402
except (ImportError, ValueError) as e:  # pragma: no cover - reported to the test
    print(json.dumps({"ok": False, "error": f"pyatspi is missing: {e}"}), flush=True)
    sys.exit(1)

DEFAULT_TIMEOUT = 20.0
# The longest a wait goes without checking its condition again.
RECHECK_MS = 100
# The longest a click waits for its window to stand where the toolkit has it.
PLACE_WAIT_S = 5.0
# Objects visited per search at most (a runaway tree).
MAX_NODES = 20000


class DriverError(Exception):
    pass


class Waiter:
    """Wakes waits on accessibility events, and on a short timer."""

    def __init__(self):
        self.context = GLib.MainContext.default()
        self.events = 0
        self.on_event = None  # the driver's watches
        self.listening = False
        self.listen(True)

    KINDS = ("object:children-changed", "object:state-changed", "object:property-change:accessible-name",
             "object:text-changed", "window:create", "window:destroy", "window:activate")

    def listen(self, on):
        """Registers the driver for the events (or takes it off the bus's list)."""
        if on == self.listening:
            return
        self.listening = on
        for kind in self.KINDS:
            try:
                if on:
                    pyatspi.Registry.registerEventListener(self._on_event, kind)
                else:
                    pyatspi.Registry.deregisterEventListener(self._on_event, kind)
            except Exception:  # noqa: BLE001 - an event kind the bus does not know
                pass

    def _on_event(self, event):
        self.events += 1
        if self.on_event is not None:
            self.on_event(event)

    def until(self, check, timeout):
        """check() until it gives something true; None when timeout passes first."""
        deadline = time.monotonic() + timeout
        while True:
            result = check()
            if result:
                return result
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            fired = []
            source = GLib.timeout_add(min(RECHECK_MS, max(1, int(left * 1000))), lambda: fired.append(1) or False)
            seen = self.events
            while not fired and self.events == seen:
                self.context.iteration(True)
            if not fired:
                GLib.source_remove(source)


def role_name(acc):
    try:
        return acc.getRoleName()
    except Exception:  # noqa: BLE001 - the object went away
        return ""


def text_of(acc):
    try:
        t = acc.queryText()
        return t.getText(0, t.characterCount)
    except Exception:  # noqa: BLE001 - no text interface
        return ""


def states_of(acc):
    try:
        return sorted(pyatspi.stateToString(s) for s in acc.getState().getStates())
    except Exception:  # noqa: BLE001
        return []


def extents_of(acc):
    try:
        e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return [e.x, e.y, e.width, e.height]
    except Exception:  # noqa: BLE001
        return None


def is_showing(acc):
    try:
        return acc.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:  # noqa: BLE001
        return False


def applications(name):
    desktop = pyatspi.Registry.getDesktop(0)
    found = []
    for i in range(desktop.childCount):
        try:
            app = desktop.getChildAtIndex(i)
        except Exception:  # noqa: BLE001
            continue
        if app is not None and (name is None or app.name == name):
            found.append(app)
    return found


def walk(root, only_showing):
    """The objects under root in tree order (root's children first)."""
    stack = [root]
    visited = 0
    while stack:
        acc = stack.pop()
        visited += 1
        if visited > MAX_NODES:
            return
        if acc is not root:
            if only_showing and not is_showing(acc):
                continue
            yield acc
        try:
            count = acc.childCount
        except Exception:  # noqa: BLE001
            continue
        children = []
        for i in range(count):
            try:
                child = acc.getChildAtIndex(i)
            except Exception:  # noqa: BLE001
                child = None
            if child is not None:
                children.append(child)
        stack.extend(reversed(children))


def top_levels(app, only_showing):
    out = []
    try:
        count = app.childCount
    except Exception:  # noqa: BLE001
        return out
    for i in range(count):
        try:
            acc = app.getChildAtIndex(i)
        except Exception:  # noqa: BLE001
            continue
        if acc is not None and (not only_showing or is_showing(acc)):
            out.append(acc)
    return out


def ancestors(acc):
    """acc's ancestors, the application first, then acc."""
    chain = [acc]
    node = acc
    for _ in range(200):
        try:
            node = node.parent
        except Exception:  # noqa: BLE001
            break
        if node is None:
            break
        chain.append(node)
    chain.reverse()
    return chain


def shared_depth(a, b):
    depth = 0
    for x, y in zip(a, b):
        if x != y:
            break
        depth += 1
    return depth


def top_level_of(acc):
    """The application's child (a top-level window) that holds acc."""
    node = acc
    for _ in range(200):
        try:
            parent = node.parent
        except Exception:  # noqa: BLE001
            return node
        if parent is None or role_name(parent) == "application":
            return node
        node = parent
    return node


def describe(acc):
    try:
        description = acc.description or ""
    except Exception:  # noqa: BLE001 - an object that went away
        description = ""
    return {"role": role_name(acc), "name": acc.name or "", "text": text_of(acc), "states": states_of(acc),
            "extents": extents_of(acc), "description": description}


class Driver:
    def __init__(self, app):
        self.app = app
        self.waiter = Waiter()
        # id -> {"match", "seen" (a description or None)}
        self.watches = {}
        self.waiter.on_event = self._check_watches

    def _object_matches(self, acc, match):
        roles = match.get("role")
        if isinstance(roles, str):
            roles = [roles]
        if roles and role_name(acc) not in roles:
            return False
        texts = [acc.name or "", text_of(acc)]
        if match.get("name") is not None and match["name"] not in texts:
            return False
        if match.get("contains") is not None and not any(match["contains"] in t for t in texts):
            return False
        return is_showing(acc)

    def _check_watches(self, event):
        """Every watch not seen yet, against what the event names: its
        object, a child it added, and for a window or a showing change the
        objects under it."""
        pending = [w for w in self.watches.values() if w["seen"] is None]
        if not pending:
            return
        objects = []
        try:
            source = event.source
            kind = event.type or ""
        except Exception:  # noqa: BLE001 - the object went away
            return
        # A new name carries its text: what a window shows for a few
        # milliseconds only may be gone before the object can be asked.
        data = getattr(event, "any_data", None)
        if kind.startswith("object:property-change:accessible-name") and isinstance(data, str):
            for w in pending:
                m = w["match"]
                if (m.get("name") is not None and data == m["name"]) or (
                        m.get("contains") is not None and m["contains"] in data):
                    roles = m.get("role")
                    role = role_name(source) if source is not None else ""
                    if roles and role and role not in ([roles] if isinstance(roles, str) else roles):
                        continue
                    w["seen"] = {"role": role, "name": data, "text": "", "states": [], "extents": None,
                                 "from": "name change"}
        if source is not None:
            objects.append(source)
            if kind.startswith("window:") or kind.startswith("object:state-changed:showing"):
                objects.extend(walk(source, True))
        child = getattr(event, "any_data", None)
        if kind.startswith("object:children-changed") and child is not None and hasattr(child, "childCount"):
            objects.append(child)
            objects.extend(walk(child, True))
        for acc in objects:
            for w in pending:
                if w["seen"] is None:
                    try:
                        if self._object_matches(acc, w["match"]):
                            w["seen"] = describe(acc)
                    except Exception:  # noqa: BLE001 - the object went away meanwhile
                        pass

    def cmd_watch(self, req):
        watch_id = req.get("id", "")
        match = req.get("match", {})
        if not watch_id or not isinstance(match, dict):
            raise DriverError("watch needs an id and a match")
        found = self.matches(match)
        self.watches[watch_id] = {"match": match, "seen": describe(found[0]) if found else None}
        return {}

    def cmd_seen(self, req):
        watch = self.watches.get(req.get("id", ""))
        if watch is None:
            raise DriverError("no such watch")
        timeout = req.get("timeout", DEFAULT_TIMEOUT)

        def check():
            # The events' catch, or (for an object that showed without an
            # event of its own) a look at the whole tree.
            if watch["seen"] is None:
                found = self.matches(watch["match"])
                if found:
                    watch["seen"] = describe(found[0])
            return watch["seen"] is not None

        if self.waiter.until(check, timeout) is None:
            raise DriverError(f"{json.dumps(watch['match'], ensure_ascii=False)} was not seen within {timeout} s")
        return {"seen": watch["seen"]}

    def matches(self, match):
        app_name = match.get("app", self.app)
        roles = match.get("role")
        if isinstance(roles, str):
            roles = [roles]
        name = match.get("name")
        part = match.get("contains")
        showing = match.get("showing", True)
        windows_only = match.get("window", False)
        # An AT-SPI state the object must have ("focused", "checked", ...).
        state = match.get("state")
        roots = None
        if "in_window_of" in match:
            anchors = self.matches(match["in_window_of"])
            if not anchors:
                return []
            roots = [top_level_of(anchors[0])]
        found = []
        for app in (roots if roots is not None else applications(app_name)):
            if roots is not None:
                objects = [app] + list(walk(app, showing))
            else:
                objects = top_levels(app, showing) if windows_only else walk(app, showing)
            for acc in objects:
                if roles and role_name(acc) not in roles:
                    continue
                if state is not None and state not in states_of(acc):
                    continue
                if name is None and part is None:
                    found.append(acc)
                    continue
                texts = [acc.name or "", text_of(acc)]
                if name is not None and name in texts:
                    found.append(acc)
                elif part is not None and any(part in t for t in texts):
                    found.append(acc)
        if "near" in match and found:
            anchors = self.matches(match["near"])
            if not anchors:
                return []
            chain = ancestors(anchors[0])
            found.sort(key=lambda acc: -shared_depth(chain, ancestors(acc)))
        if match.get("largest", False):
            def area(acc):
                e = extents_of(acc)
                return e[2] * e[3] if e else 0
            found.sort(key=lambda acc: -area(acc))
        return found

    def find(self, match, timeout):
        index = match.get("index", 0)

        def check():
            found = self.matches(match)
            if -len(found) <= index < len(found):
                return found[index]
            return None

        acc = self.waiter.until(check, timeout)
        if acc is None:
            raise DriverError(f"nothing matches {json.dumps(match, ensure_ascii=False)} within {timeout} s")
        return acc

    def cmd_wait(self, req):
        return describe(self.find(req.get("match", {}), req.get("timeout", DEFAULT_TIMEOUT)))

    def cmd_gone(self, req):
        match = req.get("match", {})
        timeout = req.get("timeout", DEFAULT_TIMEOUT)
        if self.waiter.until(lambda: not self.matches(match), timeout) is None:
            raise DriverError(f"{json.dumps(match, ensure_ascii=False)} is still there after {timeout} s")
        return {}

    def cmd_click(self, req):
        acc = self.find(req.get("match", {}), req.get("timeout", DEFAULT_TIMEOUT))
        if req.get("via", "action") == "xtest":
            clicks = req.get("clicks", 1)
            if not isinstance(clicks, int) or isinstance(clicks, bool) or not 1 <= clicks <= 3:
                raise DriverError("clicks: 1, 2 or 3")
            self.xtest_click(acc, clicks)
            return {"via": "xtest", "clicks": clicks}
        # The object found may be gone by the time its action is asked for
        # (a page rebuilt its controls on a busy machine): it is looked up
        # again, a few times, before the click counts as impossible.
        for attempt in range(3):
            try:
                action = acc.queryAction()
                names = [action.getName(i).lower() for i in range(action.nActions)]
                break
            except Exception as e:  # noqa: BLE001
                if attempt == 2:
                    raise DriverError(f"{acc.name!r} has no action: use via xtest") from e
                acc = self.find(req.get("match", {}), req.get("timeout", DEFAULT_TIMEOUT))
        if req.get("action") is not None:
            wanted = str(req["action"]).lower()
            if wanted not in names:
                raise DriverError(f"{acc.name!r} has no action {wanted!r}: {names}")
            action.doAction(names.index(wanted))
            return {"via": "action", "action": wanted}
        for wanted in ("press", "click", "toggle", "activate"):
            if wanted in names:
                action.doAction(names.index(wanted))
                return {"via": "action", "action": wanted}
        if names:
            action.doAction(0)
            return {"via": "action", "action": names[0]}
        raise DriverError(f"{acc.name!r} has no action: use via xtest")

    def window_in_place(self, acc):
        """True once the window holding acc stands on the screen where the application places it: right after a
        window shows or moves, the toolkit may still count it at its former place, and every place it gives for
        its objects is off by as much (a click there lands on a neighbour)."""
        top = top_level_of(acc)
        want = extents_of(top)
        try:
            pid = top.parent.get_process_id()
        except Exception:  # noqa: BLE001 - no application above it
            return True
        if not want or pid <= 0:
            return True
        listed = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, timeout=20, check=False)
        for wid in listed.stdout.decode().split():
            info = subprocess.run(["xwininfo", "-id", wid], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  timeout=20, check=False).stdout.decode()
            place = {}
            for key, label in (("x", "Absolute upper-left X:"), ("y", "Absolute upper-left Y:"), ("w", "Width:"),
                               ("h", "Height:")):
                at = info.find(label)
                if at >= 0:
                    place[key] = int(info[at + len(label):].split()[0])
            if [place.get("x"), place.get("y"), place.get("w"), place.get("h")] == want:
                return True
        return False

    def xtest_click(self, acc, clicks=1):
        # Where the window really stands first (bounded: a window the screen never shows where the toolkit has
        # it is clicked where the toolkit says).
        if self.waiter.until(lambda: self.window_in_place(acc), PLACE_WAIT_S) is None:
            print(f"atspi_driver: the window of {acc.name!r} does not stand where the toolkit has it", file=sys.stderr,
                  flush=True)
        extents = extents_of(acc)
        if not extents or extents[2] <= 0 or extents[3] <= 0:
            raise DriverError(f"{acc.name!r} has no place on the screen")
        x = extents[0] + extents[2] // 2
        y = extents[1] + extents[3] // 2
        if clicks == 1:
            xdotool(["mousemove", str(x), str(y), "click", "1"])
        else:
            # Within the toolkit's double-click interval.
            xdotool(["mousemove", str(x), str(y), "click", "--repeat", str(clicks), "--delay", "80", "1"])

    def cmd_type(self, req):
        acc = self.find(req.get("match", {}), req.get("timeout", DEFAULT_TIMEOUT))
        text = req.get("text", "")
        if req.get("via", "xtest") == "atspi":
            try:
                acc.queryEditableText().setTextContents(text)
            except Exception as e:  # noqa: BLE001
                raise DriverError(f"{acc.name!r} takes no text") from e
            return {"via": "atspi"}
        self.xtest_click(acc)
        xdotool(["key", "--clearmodifiers", "ctrl+a"])
        if text:
            xdotool(["type", "--clearmodifiers", "--delay", "1", "--", text])
        else:
            xdotool(["key", "--clearmodifiers", "BackSpace"])
        return {"via": "xtest"}

    def cmd_key(self, req):
        keys = req.get("keys", "")
        if not keys:
            raise DriverError("no keys")
        xdotool(["key", "--clearmodifiers", keys])
        return {}

    def cmd_texts(self, req):
        out = []
        for app in applications(req.get("app", self.app)):
            for acc in walk(app, True):
                d = describe(acc)
                del d["states"]
                out.append(d)
        return {"objects": out}

    def cmd_frames(self, req):
        out = []
        for app in applications(req.get("app", self.app)):
            for i in range(app.childCount):
                try:
                    acc = app.getChildAtIndex(i)
                except Exception:  # noqa: BLE001
                    continue
                if acc is None:
                    continue
                out.append({"role": role_name(acc), "name": acc.name or "", "showing": is_showing(acc),
                            "extents": extents_of(acc)})
        return {"frames": out}

    def cmd_actions(self, req):
        roles = req.get("role", "push button")
        if isinstance(roles, str):
            roles = [roles]
        out = []
        for app in applications(req.get("app", self.app)):
            for acc in walk(app, True):
                if role_name(acc) not in roles:
                    continue
                try:
                    action = acc.queryAction()
                    names = [action.getName(i) for i in range(action.nActions)]
                except Exception:  # noqa: BLE001 - no action interface
                    names = []
                out.append({"role": role_name(acc), "name": acc.name or "", "states": states_of(acc),
                            "actions": names, "window": top_level_of(acc).name or ""})
        return {"objects": out}

    def cmd_listen(self, req):
        on = req.get("on")
        if not isinstance(on, bool):
            raise DriverError("on: true or false")
        self.waiter.listen(on)
        return {}

    def cmd_apps(self, req):
        """The applications' names; with "name" and "count", once that many
        of that name are on the bus (an application that leaves is gone
        from the list a moment later)."""
        if "name" in req and "count" in req:
            want = req["count"]
            if self.waiter.until(lambda: len(applications(req["name"])) == want,
                                 req.get("timeout", DEFAULT_TIMEOUT)) is None:
                raise DriverError(f"not {want} applications {req['name']!r}: {[a.name for a in applications(None)]}")
        return {"apps": [a.name for a in applications(None)]}


def xdotool(args):
    run = subprocess.run(["xdotool"] + args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=20,
                         check=False)
    if run.returncode != 0:
        raise DriverError(f"xdotool {' '.join(args)}: {run.stdout.decode('utf-8', 'replace').strip()}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--app", default="orb", help="the application's accessible name")
    args = parser.parse_args()
    driver = Driver(args.app)
    loop = GLib.MainLoop()
    pending = bytearray()

    def run(line):
        began = time.monotonic()
        try:
            req = json.loads(line)
            if not isinstance(req, dict):
                raise DriverError("a command is a JSON object")
            cmd = req.get("cmd", "")
            if cmd == "quit":
                print(json.dumps({"ok": True}), flush=True)
                loop.quit()
                return
            handler = getattr(driver, "cmd_" + cmd, None) if isinstance(cmd, str) and cmd.isidentifier() else None
            if handler is None:
                raise DriverError(f"unknown command {cmd!r}")
            answer = {"ok": True}
            answer.update(handler(req))
        except (DriverError, ValueError, subprocess.SubprocessError) as e:
            answer = {"ok": False, "error": str(e)}
        except Exception as e:  # noqa: BLE001 - the bus or an object went away
            answer = {"ok": False, "error": f"{type(e).__name__}: {e}"}
        print(json.dumps(answer, ensure_ascii=False), flush=True)
        print(f"atspi_driver: {line[:120]} took {time.monotonic() - began:.2f} s", file=sys.stderr, flush=True)

    # Commands arrive through the main loop, so that the accessibility
    # events (and the watches) are handled between them too.
    def on_input(fd, _condition):
        chunk = os.read(fd, 65536)
        if not chunk:
            loop.quit()
            return False
        pending.extend(chunk)
        while b"\n" in pending:
            raw, _, rest = bytes(pending).partition(b"\n")
            pending[:] = rest
            line = raw.decode("utf-8", "replace").strip()
            if line:
                run(line)
        return True

    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, on_input)
    print("READY", flush=True)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
