#!/usr/bin/env python3
"""The desktop's file manager as far as a program asks it to show a file:
owns org.freedesktop.FileManager1 on the session bus and answers ShowItems
(the URIs, a start-up id), writing each call's URIs as one line on stdout.

    orb_file_manager_fake.py

Prints "READY" once the name is owned; ends with a signal.
"""

import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

NAME = "org.freedesktop.FileManager1"
PATH = "/org/freedesktop/FileManager1"
INTERFACE = """
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg type="as" name="URIs" direction="in"/>
      <arg type="s" name="StartupId" direction="in"/>
    </method>
    <method name="ShowFolders">
      <arg type="as" name="URIs" direction="in"/>
      <arg type="s" name="StartupId" direction="in"/>
    </method>
  </interface>
</node>
"""


def main():
    loop = GLib.MainLoop()
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)

    def on_call(_connection, _sender, _path, _interface, method, parameters, invocation):
        uris = parameters.unpack()[0]
        print(f"{method} " + " ".join(uris), flush=True)
        invocation.return_value(None)

    def on_bus(connection, _name):
        connection.register_object(PATH, node.interfaces[0], on_call, None, None)

    def on_name(_connection, _name):
        print("READY", flush=True)

    def on_lost(_connection, _name):
        print("the name is taken", file=sys.stderr, flush=True)
        loop.quit()

    Gio.bus_own_name(Gio.BusType.SESSION, NAME, Gio.BusNameOwnerFlags.NONE, on_bus, on_name, on_lost)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
