#!/usr/bin/env python3
"""The demo's second IM account: bob, answered by an echo.

    tools/demo/echo_peer.py --peer build/tests/xmpp_peer --config FILE

FILE (JSON, mode 0600, removed once read; the password is never on a
command line):
    {"user": "bob", "password": "...", "domain": "localhost",
     "host": "127.0.0.1", "port": 5222, "resource": "echo",
     "pic_path": "/folder/for/pictures", "temp_path": "/folder/for/temp",
     "ca_file": "/the/run's/ca.pem"}

It starts xmpp_peer (our XMPP client driven by JSON lines), logs in with
TLS, comes online and from then on answers every text message it gets
with "echo: " and the text, to the sender. A picture offered to it is
taken into its picture folder, as a desktop client takes a chat picture, so
that the sender's transfer completes, and once it is there it goes back to
the sender as a picture of bob's (the picture message, then its file); the
picture's place in a message ("<\\501>") is never echoed as text, only
the words around it. Other files are declined, as a desktop client
declines documents. Chat rooms it is invited to are
declined. Once in
service it prints "READY" on stdout; it logs to stderr. It ends on SIGTERM
or SIGINT (xmpp_peer is asked to quit and waited for), or when xmpp_peer
ends (exit status 1).
"""

import argparse
import json
import os
import queue
import re
import signal
import subprocess
import sys
import threading
import time

STATE_SERVICE = 3
# The kind of an offered file that is a picture (0 file, 1 image, 2 folder).
KIND_IMAGE = 1
# The longest an echo may be (the client's content field holds 4096 bytes).
ECHO_LIMIT = 4000
LOGIN_WITHIN = 60.0
REPLY_WITHIN = 20.0


def log(text):
    sys.stderr.write("echo_peer: " + text + "\n")
    sys.stderr.flush()


def echo_text(content):
    """The echo of a text: "echo: " + the text, cut on a whole UTF-8 character."""
    data = ("echo: " + content).encode("utf-8")
    if len(data) <= ECHO_LIMIT:
        return data.decode("utf-8")
    return data[:ECHO_LIMIT].decode("utf-8", errors="ignore")


# A picture's place in a chat message: "<\\" and its index (501 for the first picture).
PICTURE_MARK = re.compile(r"<\\\d+>")
# The index of the picture an answer carries.
ANSWER_PICTURE = 501


def words_of(content):
    """A message's text without its pictures' places."""
    return PICTURE_MARK.sub("", content)


def send_picture(peer, config, to, path, width, height):
    """A picture of bob's to `to`: the message that holds it, then its file."""
    name = os.path.basename(path)
    peer.call({"cmd": "send", "to": to, "content": "<\\%d>" % ANSWER_PICTURE, "header": config["user"],
               "chat_type": 0, "pics": [{"index": ANSWER_PICTURE, "path": name}], "pic_count": 1})
    peer.call({"cmd": "send_file", "to": to, "kind": KIND_IMAGE, "path": path, "width": width, "height": height})


def bare(jid):
    return jid.split("/", 1)[0]


class Peer:
    """xmpp_peer as a child: commands in, replies and events out."""

    def __init__(self, argv, ca_file=None):
        env = dict(os.environ)
        if ca_file:
            # The client trusts the server's certificate through this CA.
            env["MTSTACK_IM_CA_FILE"] = ca_file
        self.proc = subprocess.Popen(argv, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                     encoding="utf-8", errors="replace", bufsize=1)
        self.replies = queue.Queue()
        self.events = queue.Queue()
        self.ready = threading.Event()
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        for line in self.proc.stdout:
            line = line.strip()
            if line == "READY":
                self.ready.set()
                continue
            try:
                value = json.loads(line)
            except ValueError:
                continue
            if not isinstance(value, dict):
                continue
            if "reply" in value:
                self.replies.put(value)
            elif "event" in value:
                self.events.put(value)
        self.events.put(None)

    def call(self, command):
        self.proc.stdin.write(json.dumps(command) + "\n")
        self.proc.stdin.flush()
        try:
            return self.replies.get(timeout=REPLY_WITHIN)
        except queue.Empty:
            return {"ok": False, "error": "no reply to " + command.get("cmd", "?")}

    def stop(self):
        if self.proc.poll() is None:
            try:
                self.proc.stdin.write(json.dumps({"cmd": "quit"}) + "\n")
                self.proc.stdin.flush()
                self.proc.stdin.close()
            except OSError:
                pass
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def serve(peer, config, stop):
    """Logs in and echoes until stop is set or the peer ends; the exit status."""
    if not peer.ready.wait(timeout=LOGIN_WITHIN):
        log("xmpp_peer did not start")
        return 1
    peer.call({"cmd": "init"})
    # Transfers go peer to peer on loopback, where the demo runs.
    peer.call({"cmd": "p2p_addresses", "addresses": "127.0.0.1"})
    for cmd, key in (("temp_path", "temp_path"), ("save_path", "pic_path")):
        if config.get(key):
            peer.call({"cmd": cmd, "path": config[key]})
    login = {"cmd": "login", "user": config["user"], "password": config["password"],
             "domain": config.get("domain", "localhost"), "host": config.get("host", "127.0.0.1"),
             "port": int(config["port"]), "resource": config.get("resource", "echo"), "tls": True,
             # Offered files reach it (a picture is taken, see below).
             "file_share": 1, "pic_path": config.get("pic_path", "")}
    answer = peer.call(login)
    login.clear()
    if not answer.get("ok", False) or answer.get("result", 1) != 0:
        log("the login was refused: %s" % answer.get("result"))
        return 1
    deadline = time.monotonic() + LOGIN_WITHIN
    serving = False
    while not serving:
        left = deadline - time.monotonic()
        if left <= 0:
            log("the stream did not open")
            return 1
        try:
            event = peer.events.get(timeout=left)
        except queue.Empty:
            continue
        if event is None:
            log("xmpp_peer ended")
            return 1
        serving = event.get("event") == "ON_XMPP_STATE" and event.get("state") == STATE_SERVICE
    peer.call({"cmd": "set_state", "state": STATE_SERVICE})
    peer.call({"cmd": "ready"})
    peer.call({"cmd": "auto_accept", "on": True, "accept": False})
    sys.stdout.write("READY\n")
    sys.stdout.flush()
    log("in service as %s@%s" % (config["user"], config.get("domain", "localhost")))
    # The pictures taken (their transfers' handles): who sent them, their size.
    pictures = {}
    while not stop.is_set():
        try:
            event = peer.events.get(timeout=0.5)
        except queue.Empty:
            continue
        if event is None:
            log("xmpp_peer ended")
            return 0 if stop.is_set() else 1
        kind = event.get("event")
        if kind == "ON_P2P_MESSAGE":
            sender = event.get("from", "")
            content = event.get("content", "")
            if not sender or not content:
                continue
            # A picture goes back once its file is here (ON_FILE_COMPLETE): of a message with pictures
            # only its words are echoed.
            words = words_of(content) if event.get("pics") or PICTURE_MARK.search(content) else content
            if not words.strip():
                continue
            # The sender's name in the header, as a desktop client sends it.
            peer.call({"cmd": "send", "to": sender, "content": echo_text(words), "header": config["user"],
                       "chat_type": 0})
        elif kind == "ON_FILE_OFFER" and not event.get("sender"):
            if event.get("kind") == KIND_IMAGE:
                # Into the save folder (pic_path) under the library's own
                # name for it: nothing of the offer names the place.
                peer.call({"cmd": "accept_file", "handle": event.get("handle")})
                pictures[event.get("handle")] = (event.get("peer", ""), event.get("width", 0),
                                                 event.get("height", 0))
            else:
                peer.call({"cmd": "decline_file", "handle": event.get("handle")})
        elif kind == "ON_FILE_COMPLETE" and event.get("handle") in pictures:
            to, width, height = pictures.pop(event.get("handle"))
            if to and event.get("path"):
                send_picture(peer, config, to, event["path"], width, height)
        elif kind in ("ON_FILE_CANCEL", "ON_FILE_FAILURE"):
            pictures.pop(event.get("handle"), None)
        elif kind == "ON_SUBSCRIBE_REQUEST" and event.get("jid"):
            peer.call({"cmd": "accept", "jid": bare(event["jid"]), "accept": True})
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--peer", required=True, help="the xmpp_peer program")
    parser.add_argument("--config", required=True, help="the account's JSON file")
    args = parser.parse_args()
    with open(args.config, encoding="utf-8") as f:
        config = json.load(f)
    # Read once: the password stays in no file.
    os.remove(args.config)
    stop = threading.Event()

    def stopping(signum, frame):
        stop.set()

    signal.signal(signal.SIGTERM, stopping)
    signal.signal(signal.SIGINT, stopping)

    peer = Peer([args.peer], config.get("ca_file"))
    try:
        return serve(peer, config, stop)
    finally:
        config.clear()
        peer.stop()


if __name__ == "__main__":
    sys.exit(main())
