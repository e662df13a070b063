#!/usr/bin/python3
"""slixmpp_peer: an independent XMPP client (slixmpp) as the scripted second
party of the XMPP client's tests.

Commands come on stdin, one JSON object a line; the first line out is
"READY". Every command is answered by {"reply": <cmd>, "ok": bool, ...};
what arrives is printed as events:

  {"event": "message", "from", "id", "type", "body", "content" (of the xbody),
   "xbody": {child: text}, "request": bool, "received": <id or null>,
   "chatstate": "composing"|"paused"|..., "custombody": {child: text}}
  {"event": "presence", "from", "type", "show", "status", "caps": {node, ver, ext}}
  {"event": "receipt_sent", "to", "id"}   (a receipt request answered)
  {"event": "disconnected"}

Commands:
  {"cmd": "login", "jid": "bob@localhost/pc", "password": "pw", "host": "127.0.0.1",
   "port": 5222, "tls": false, "ca_file": null, "presence": true,
   "caps": {"node": ..., "ver": ..., "ext": ...}}
  {"cmd": "receipts", "answer": true|false}      answer receipt requests (default true)
  {"cmd": "send", "to", "content", "id", "request": true, "ver": "1.1",
   "fields": {child: text}, "chatstate": null}    a chat message with our xbody
  {"cmd": "chatstate", "to", "state": "composing"|"paused"}
  {"cmd": "splash", "to", "type": 1, "params": {"1": 2}, "buffer": "text"}
  {"cmd": "receipt", "to", "id"}                 a receipt for a message id
  {"cmd": "presence", "show": null, "status": null, "priority": null,
   "caps": {node, ver, ext}, "type": null, "to": null}
  {"cmd": "subscribe", "to"}
  {"cmd": "privacy_default", "name": "blocked", "deny": ["eve@localhost"]}
  {"cmd": "ping", "to"}                          -> "result": "result"|"error"|"timeout"
  {"cmd": "raw", "xml": "<message .../>"}       any stanza text, sent as it is
  {"cmd": "iq", "type": "get"|"set", "to": null, "from": null, "payload": "<query .../>"}
                                                 -> "result": "result"|"error"|"timeout", "xml"
  {"cmd": "sysnotify", "to", "from": null, "message_type": "...", "data": [[key, value], ...]}
                                                 a plexa:sysnotify notice (component mode)
  {"cmd": "disconnect"}
  {"cmd": "quit"}

A second resource of an account is a login with that account's JID and
another resource. Component mode (XEP-0114), instead of "login":
  {"cmd": "component", "jid": "notify.localhost", "secret": "s", "host": "127.0.0.1", "port": 5347}
Message events also carry "xml", the whole stanza as text.
"""

import asyncio
import json
import logging
import os
import sys
import threading
import xml.etree.ElementTree as ET

import slixmpp
from slixmpp.xmlstream.handler import Callback
from slixmpp.xmlstream.matcher import MatchXPath

NS_CLIENT = "jabber:client"
NS_XCHAT = "plexa:xchat"
NS_CUSTOM = "plexa:custom"
NS_RECEIPTS = "urn:xmpp:receipts"
NS_CHATSTATES = "http://jabber.org/protocol/chatstates"
NS_CAPS = "http://jabber.org/protocol/caps"
NS_PRIVACY = "jabber:iq:privacy"
NS_PING = "urn:xmpp:ping"
NS_SYSNOTIFY = "plexa:sysnotify"
NS_COMPONENT = "jabber:component:accept"

_out_lock = threading.Lock()


def emit(obj):
    with _out_lock:
        sys.stdout.write(json.dumps(obj) + "\n")
        sys.stdout.flush()


def local(tag):
    return tag.split("}", 1)[1] if tag.startswith("{") else tag


def ns(tag):
    return tag[1:].split("}", 1)[0] if tag.startswith("{") else ""


def children_text(element):
    out = {}
    for child in element:
        out[local(child.tag)] = child.text or ""
    return out


class Peer(slixmpp.ClientXMPP):
    def __init__(self, cmd):
        super().__init__(cmd["jid"], cmd["password"])
        self.cmd = cmd
        self.answer_receipts = True
        self.login_future = asyncio.get_event_loop().create_future()
        self.register_plugin("xep_0199", {"keepalive": False})
        if cmd.get("ca_file"):
            self.ca_certs = cmd["ca_file"]
        self.add_event_handler("session_start", self.on_session_start)
        self.add_event_handler("failed_auth", self.on_failed_auth)
        self.add_event_handler("disconnected", self.on_disconnected)
        self.register_handler(Callback("peer messages", MatchXPath("{%s}message" % NS_CLIENT), self.on_message))
        self.register_handler(Callback("peer presence", MatchXPath("{%s}presence" % NS_CLIENT), self.on_presence))

    async def on_session_start(self, _event):
        if self.cmd.get("presence", True):
            self.send_own_presence(self.cmd.get("caps"))
        if not self.login_future.done():
            self.login_future.set_result(True)

    def on_failed_auth(self, _event):
        if not self.login_future.done():
            self.login_future.set_result(False)

    def on_disconnected(self, _event):
        emit({"event": "disconnected"})
        if not self.login_future.done():
            self.login_future.set_result(False)

    def send_own_presence(self, caps=None, show=None, status=None, priority=None, ptype=None, to=None):
        p = self.make_presence()
        if ptype:
            p["type"] = ptype
        if to:
            p["to"] = to
        xml = p.xml
        if show:
            ET.SubElement(xml, "{%s}show" % NS_CLIENT).text = show
        if status is not None:
            ET.SubElement(xml, "{%s}status" % NS_CLIENT).text = status
        if priority is not None:
            ET.SubElement(xml, "{%s}priority" % NS_CLIENT).text = str(priority)
        if caps:
            c = ET.SubElement(xml, "{%s}c" % NS_CAPS)
            for key in ("node", "ver", "ext", "hash"):
                if caps.get(key) is not None:
                    c.set(key, caps[key])
        p.send()

    def on_message(self, msg):
        xml = msg.xml
        event = {"event": "message", "from": str(msg["from"]), "id": xml.get("id"), "type": xml.get("type"),
                 "body": None, "content": None, "xbody": None, "request": False, "received": None,
                 "chatstate": None, "custombody": None, "xml": ET.tostring(xml, encoding="unicode")}
        for child in xml:
            tag_ns, name = ns(child.tag), local(child.tag)
            if tag_ns == NS_CLIENT and name == "body":
                event["body"] = child.text or ""
            elif tag_ns == NS_XCHAT and name == "xbody":
                fields = children_text(child)
                fields["ver"] = child.get("ver")
                event["xbody"] = fields
                event["content"] = fields.get("content")
            elif tag_ns == NS_RECEIPTS and name == "request":
                event["request"] = True
            elif tag_ns == NS_RECEIPTS and name == "received":
                event["received"] = child.get("id")
            elif tag_ns == NS_CHATSTATES:
                event["chatstate"] = name
            elif tag_ns == NS_CUSTOM and name == "custombody":
                event["custombody"] = children_text(child)
        emit(event)
        if event["request"] and self.answer_receipts and xml.get("id"):
            self.send_receipt(str(msg["from"]), xml.get("id"), xml.get("type") or "chat")

    def send_receipt(self, to, msg_id, mtype="chat"):
        m = self.make_message(mto=to, mtype=mtype)
        received = ET.SubElement(m.xml, "{%s}received" % NS_RECEIPTS)
        received.set("id", msg_id)
        m.send()
        emit({"event": "receipt_sent", "to": to, "id": msg_id})

    def on_presence(self, pres):
        xml = pres.xml
        event = {"event": "presence", "from": str(pres["from"]), "type": xml.get("type"), "show": None,
                 "status": None, "caps": None}
        for child in xml:
            tag_ns, name = ns(child.tag), local(child.tag)
            if name == "show":
                event["show"] = child.text
            elif name == "status":
                event["status"] = child.text
            elif tag_ns == NS_CAPS and name == "c":
                event["caps"] = {"node": child.get("node"), "ver": child.get("ver"), "ext": child.get("ext")}
        emit(event)


class ComponentPeer(slixmpp.ComponentXMPP):
    """An external component (XEP-0114) such as the platform's notify service."""

    def __init__(self, cmd):
        super().__init__(cmd["jid"], cmd["secret"], cmd.get("host", "127.0.0.1"), int(cmd["port"]))
        self.cmd = cmd
        self.login_future = asyncio.get_event_loop().create_future()
        self.add_event_handler("session_start", self.on_session_start)
        self.add_event_handler("disconnected", self.on_disconnected)
        self.register_handler(Callback("component messages", MatchXPath("{%s}message" % NS_COMPONENT),
                                       self.on_message))

    async def on_session_start(self, _event):
        if not self.login_future.done():
            self.login_future.set_result(True)

    def on_disconnected(self, _event):
        emit({"event": "disconnected"})
        if not self.login_future.done():
            self.login_future.set_result(False)

    def on_message(self, msg):
        emit({"event": "message", "from": str(msg["from"]), "to": str(msg["to"]), "id": msg.xml.get("id"),
              "type": msg.xml.get("type"), "xml": ET.tostring(msg.xml, encoding="unicode")})


class Driver:
    def __init__(self, loop):
        self.loop = loop
        self.peer = None
        self.done = loop.create_future()

    async def handle(self, cmd):
        name = cmd.get("cmd", "")
        reply = {"reply": name, "ok": True}
        handler = getattr(self, "cmd_" + name, None)
        if handler is None:
            reply.update(ok=False, error="unknown command")
            emit(reply)
            return
        if name not in ("login", "component", "quit") and self.peer is None:
            reply.update(ok=False, error="not signed in")
            emit(reply)
            return
        try:
            extra = await handler(cmd)
            if extra:
                reply.update(extra)
        except Exception as e:  # the test reads the reason
            reply.update(ok=False, error="%s: %s" % (type(e).__name__, e))
        emit(reply)

    async def cmd_login(self, cmd):
        self.peer = Peer(cmd)
        tls = bool(cmd.get("tls", False))
        self.peer.connect((cmd.get("host", "127.0.0.1"), int(cmd["port"])), force_starttls=tls,
                          disable_starttls=not tls)
        ok = await asyncio.wait_for(self.peer.login_future, 20)
        return {"ok": bool(ok)}

    async def cmd_component(self, cmd):
        self.peer = ComponentPeer(cmd)
        self.peer.connect()
        ok = await asyncio.wait_for(self.peer.login_future, 20)
        return {"ok": bool(ok)}

    async def cmd_raw(self, cmd):
        self.peer.send_raw(cmd["xml"])

    async def cmd_iq(self, cmd):
        iq = self.peer.make_iq(ito=cmd.get("to"), ifrom=cmd.get("from"), itype=cmd.get("type", "get"))
        if cmd.get("payload"):
            iq.xml.append(ET.fromstring(cmd["payload"]))
        try:
            answer = await iq.send(timeout=cmd.get("timeout", 10))
            return {"result": answer["type"], "xml": ET.tostring(answer.xml, encoding="unicode")}
        except slixmpp.exceptions.IqError as e:
            return {"result": "error", "condition": e.iq["error"]["condition"],
                    "xml": ET.tostring(e.iq.xml, encoding="unicode")}
        except slixmpp.exceptions.IqTimeout:
            return {"result": "timeout"}

    async def cmd_sysnotify(self, cmd):
        m = self.peer.make_message(mto=cmd["to"], mfrom=cmd.get("from"), mtype=cmd.get("type", "normal"))
        notice = ET.SubElement(m.xml, "{%s}sysnotify" % NS_SYSNOTIFY)
        if cmd.get("message_type") is not None:
            ET.SubElement(notice, "{%s}messageType" % NS_SYSNOTIFY).text = cmd["message_type"]
        if cmd.get("data") is not None:
            data = ET.SubElement(notice, "{%s}data" % NS_SYSNOTIFY)
            for key, value in cmd["data"]:
                ET.SubElement(data, "{%s}%s" % (NS_SYSNOTIFY, key)).text = str(value)
        m.send()
        return {"id": m["id"]}

    async def cmd_receipts(self, cmd):
        self.peer.answer_receipts = bool(cmd.get("answer", True))

    async def cmd_send(self, cmd):
        m = self.peer.make_message(mto=cmd["to"], mtype=cmd.get("type", "chat"))
        if cmd.get("id"):
            m["id"] = cmd["id"]
        xbody = ET.SubElement(m.xml, "{%s}xbody" % NS_XCHAT)
        xbody.set("ver", cmd.get("ver", "1.1"))
        fields = {"content": cmd.get("content", ""), "chat_type": "0"}
        fields.update(cmd.get("fields", {}))
        for key, value in fields.items():
            ET.SubElement(xbody, "{%s}%s" % (NS_XCHAT, key)).text = str(value)
        if cmd.get("request", True):
            ET.SubElement(m.xml, "{%s}request" % NS_RECEIPTS)
        if cmd.get("chatstate"):
            ET.SubElement(m.xml, "{%s}%s" % (NS_CHATSTATES, cmd["chatstate"]))
        m.send()
        return {"id": m["id"]}

    async def cmd_chatstate(self, cmd):
        m = self.peer.make_message(mto=cmd["to"], mtype="chat")
        ET.SubElement(m.xml, "{%s}%s" % (NS_CHATSTATES, cmd.get("state", "composing")))
        m.send()

    async def cmd_splash(self, cmd):
        m = self.peer.make_message(mto=cmd["to"], mtype=cmd.get("type_attr", "chat"))
        body = ET.SubElement(m.xml, "{%s}custombody" % NS_CUSTOM)
        ET.SubElement(body, "{%s}type" % NS_CUSTOM).text = str(cmd.get("type", 1))
        for index, value in cmd.get("params", {}).items():
            ET.SubElement(body, "{%s}param%s" % (NS_CUSTOM, index)).text = str(value)
        ET.SubElement(body, "{%s}buffer" % NS_CUSTOM).text = cmd.get("buffer", "")
        m.send()

    async def cmd_receipt(self, cmd):
        self.peer.send_receipt(cmd["to"], cmd["id"])

    async def cmd_presence(self, cmd):
        self.peer.send_own_presence(cmd.get("caps"), cmd.get("show"), cmd.get("status"), cmd.get("priority"),
                                    cmd.get("type"), cmd.get("to"))

    async def cmd_subscribe(self, cmd):
        self.peer.send_presence(pto=cmd["to"], ptype="subscribe")

    async def cmd_privacy_default(self, cmd):
        name = cmd.get("name", "blocked")
        iq = self.peer.make_iq_set()
        query = ET.SubElement(iq.xml, "{%s}query" % NS_PRIVACY)
        plist = ET.SubElement(query, "{%s}list" % NS_PRIVACY, {"name": name})
        order = 1
        for jid in cmd.get("deny", []):
            ET.SubElement(plist, "{%s}item" % NS_PRIVACY,
                          {"type": "jid", "value": jid, "action": "deny", "order": str(order)})
            order += 1
        ET.SubElement(plist, "{%s}item" % NS_PRIVACY, {"action": "allow", "order": str(order)})
        await iq.send(timeout=10)
        iq = self.peer.make_iq_set()
        query = ET.SubElement(iq.xml, "{%s}query" % NS_PRIVACY)
        ET.SubElement(query, "{%s}default" % NS_PRIVACY, {"name": name})
        await iq.send(timeout=10)

    async def cmd_ping(self, cmd):
        iq = self.peer.make_iq_get(ito=cmd["to"])
        ET.SubElement(iq.xml, "{%s}ping" % NS_PING)
        try:
            answer = await iq.send(timeout=cmd.get("timeout", 10))
            return {"result": answer["type"]}
        except slixmpp.exceptions.IqError as e:
            return {"result": "error", "condition": e.iq["error"]["condition"]}
        except slixmpp.exceptions.IqTimeout:
            return {"result": "timeout"}

    async def cmd_disconnect(self, _cmd):
        if self.peer is not None:
            self.peer.disconnect()

    async def cmd_quit(self, _cmd):
        if self.peer is not None:
            self.peer.disconnect()
        if not self.done.done():
            self.done.set_result(True)


def main():
    logging.basicConfig(level=logging.DEBUG if os.environ.get("SLIXMPP_PEER_DEBUG") else logging.WARNING,
                        stream=sys.stderr)
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    driver = Driver(loop)
    queue = asyncio.Queue()

    def read_stdin():
        for line in sys.stdin:
            line = line.strip()
            if line:
                loop.call_soon_threadsafe(queue.put_nowait, line)
        loop.call_soon_threadsafe(queue.put_nowait, None)

    async def run():
        threading.Thread(target=read_stdin, daemon=True).start()
        emit_ready()
        while not driver.done.done():
            line = await queue.get()
            if line is None:
                break
            try:
                cmd = json.loads(line)
            except ValueError:
                emit({"reply": "", "ok": False, "error": "not JSON"})
                continue
            await driver.handle(cmd)

    def emit_ready():
        with _out_lock:
            sys.stdout.write("READY\n")
            sys.stdout.flush()

    loop.run_until_complete(run())


if __name__ == "__main__":
    main()
