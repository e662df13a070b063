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

Chat rooms (a plain XEP-0045 occupant; "room" is the room's bare JID):
  {"cmd": "join", "room": "r@conference.localhost", "nick": "bob", "history": {"maxstanzas": 0},
   "password": null, "configure": {var: value}}
      -> "codes" (the status codes of the own presence), "affiliation", "role",
         or ok false with "condition" (the error presence's, e.g.
         "registration-required", "item-not-found"). With "configure" a new
         room (201) gets the owner's form submitted with those fields.
  {"cmd": "leave", "room", "status": null}      -> "codes"
  {"cmd": "groupchat", "room", "body": "hi", "id": null, "xml": ["<x .../>", ...]}
      a groupchat message (children given as XML text are added) -> "id"
  {"cmd": "subject", "room", "subject"}
  {"cmd": "kick", "room", "nick", "reason": null}            role none
  {"cmd": "affiliation", "room", "jid", "affiliation": "member", "reason": null}
  {"cmd": "members", "room", "affiliation": "member"}       -> "items": [{jid, affiliation, nick}]
  {"cmd": "configure", "room", "fields": {var: value}}      the owner's form submitted
  {"cmd": "invite", "room", "to", "reason": null}           mediated invitation
  {"cmd": "destroy", "room", "reason": null}
  {"cmd": "unique", "to": "conference.localhost"}   muc#unique -> "name", "room" (name@service)
  {"cmd": "disco_info", "to"}    -> "identities": [{category, type, name}], "features": [...],
                                    or ok false with "condition"
  {"cmd": "disco_items", "to"}   -> "items": [{jid, name, node}]
What a room sends comes as room events (every one also carries "xml"):
  {"event": "room_presence", "room", "nick", "type", "show", "status", "codes": [110, 201, 307, ...],
   "affiliation", "role", "jid" (the real JID where the room shows it), "actor", "reason",
   "destroy": bool, "condition" (of an error presence)}
  {"event": "room_message", "room", "nick", "id", "type", "body", "subject" (present when the
   message has one), "delay" (the stamp of a history message), "codes" (status-only messages,
   e.g. [104]), "xbody", "content"}
  {"event": "room_subject", ...the same fields} for a message with a subject
  {"event": "room_ibb", "room", "nick", "id", "kind": "open"|"data"|"close", "sid", "seq",
   "block_size", "bytes" (the decoded data of this element, hex), "size"; a close also has
   "all" (every byte of the sid so far, hex) and "total"}
  {"event": "room_invite", "room", "from", "reason", "password", "id"}  (invitations from a room)
  {"event": "room_decline", "room", "from", "reason"}

A second resource of an account is a login with that account's JID and
another resource. Component mode (XEP-0114), instead of "login":
  {"cmd": "component", "jid": "notify.localhost", "secret": "s", "host": "127.0.0.1", "port": 5347}
Message events also carry "xml", the whole stanza as text.
"""

import asyncio
import base64
import binascii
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
NS_MUC = "http://jabber.org/protocol/muc"
NS_MUC_USER = "http://jabber.org/protocol/muc#user"
NS_MUC_ADMIN = "http://jabber.org/protocol/muc#admin"
NS_MUC_OWNER = "http://jabber.org/protocol/muc#owner"
NS_XDATA = "jabber:x:data"
NS_IBB = "http://jabber.org/protocol/ibb"
NS_DELAY = "urn:xmpp:delay"
NS_STANZAS = "urn:ietf:params:xml:ns:xmpp-stanzas"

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
        self.rooms = {}          # room bare JID -> own nickname
        self.room_waits = []     # (room, nick, leaving, future) of joins and leaves
        self.ibb_bytes = {}      # (room, sid) -> bytes so far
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

    def room_of(self, xml):
        """The room and nickname of a stanza a room sent, else (None, None)."""
        sender = xml.get("from") or ""
        bare, _, nick = sender.partition("/")
        if bare in self.rooms or any(ns(c.tag) == NS_MUC_USER for c in xml):
            return bare, nick
        return None, None

    def on_room_message(self, xml, room, nick):
        text = ET.tostring(xml, encoding="unicode")
        base = {"room": room, "nick": nick or None, "id": xml.get("id"), "type": xml.get("type"),
                "xml": text}
        user = xml.find("{%s}x" % NS_MUC_USER)
        if user is not None:
            invite = user.find("{%s}invite" % NS_MUC_USER)
            if invite is not None:
                reason = invite.find("{%s}reason" % NS_MUC_USER)
                password = user.find("{%s}password" % NS_MUC_USER)
                emit(dict(base, event="room_invite", **{"from": invite.get("from"),
                                                        "reason": reason.text if reason is not None else None,
                                                        "password": password.text if password is not None
                                                        else None}))
                return
            decline = user.find("{%s}decline" % NS_MUC_USER)
            if decline is not None:
                reason = decline.find("{%s}reason" % NS_MUC_USER)
                emit(dict(base, event="room_decline", **{"from": decline.get("from"),
                                                         "reason": reason.text if reason is not None else None}))
                return
        for child in xml:
            if ns(child.tag) == NS_IBB:
                kind = local(child.tag)
                sid = child.get("sid")
                data = b""
                if kind == "data":
                    try:
                        data = base64.b64decode(child.text or "", validate=True)
                    except (binascii.Error, ValueError):
                        data = b""
                key = (room, sid)
                if kind == "open":
                    self.ibb_bytes[key] = b""
                self.ibb_bytes[key] = self.ibb_bytes.get(key, b"") + data
                event = dict(base, event="room_ibb", kind=kind, sid=sid, seq=child.get("seq"),
                             block_size=child.get("block-size"), bytes=data.hex(), size=len(data))
                if kind == "close":
                    whole = self.ibb_bytes.pop(key, b"")
                    event.update({"all": whole.hex(), "total": len(whole)})
                emit(event)
                return
        event = dict(base, event="room_message", body=None, codes=[], delay=None, xbody=None, content=None)
        has_subject = False
        for child in xml:
            tag_ns, name = ns(child.tag), local(child.tag)
            if tag_ns == NS_CLIENT and name == "body":
                event["body"] = child.text or ""
            elif tag_ns == NS_CLIENT and name == "subject":
                has_subject = True
                event["subject"] = child.text or ""
            elif tag_ns == NS_DELAY and name == "delay":
                event["delay"] = child.get("stamp")
            elif tag_ns == NS_MUC_USER and name == "x":
                event["codes"] = [int(s.get("code")) for s in child.findall("{%s}status" % NS_MUC_USER)
                                  if (s.get("code") or "").isdigit()]
            elif tag_ns == NS_XCHAT and name == "xbody":
                fields = children_text(child)
                fields["ver"] = child.get("ver")
                event["xbody"] = fields
                event["content"] = fields.get("content")
        if has_subject:
            event["event"] = "room_subject"
        emit(event)

    def on_room_presence(self, xml, room, nick):
        event = {"event": "room_presence", "room": room, "nick": nick or None, "type": xml.get("type"),
                 "show": None, "status": None, "codes": [], "affiliation": None, "role": None, "jid": None,
                 "actor": None, "reason": None, "destroy": False, "condition": None,
                 "xml": ET.tostring(xml, encoding="unicode")}
        for child in xml:
            tag_ns, name = ns(child.tag), local(child.tag)
            if name == "show":
                event["show"] = child.text
            elif name == "status" and tag_ns == NS_CLIENT:
                event["status"] = child.text
            elif name == "error":
                for cond in child:
                    if ns(cond.tag) == NS_STANZAS and local(cond.tag) != "text":
                        event["condition"] = local(cond.tag)
            elif tag_ns == NS_MUC_USER and name == "x":
                event["codes"] = [int(s.get("code")) for s in child.findall("{%s}status" % NS_MUC_USER)
                                  if (s.get("code") or "").isdigit()]
                item = child.find("{%s}item" % NS_MUC_USER)
                if item is not None:
                    event["affiliation"] = item.get("affiliation")
                    event["role"] = item.get("role")
                    event["jid"] = item.get("jid")
                    actor = item.find("{%s}actor" % NS_MUC_USER)
                    if actor is not None:
                        event["actor"] = actor.get("nick") or actor.get("jid")
                    reason = item.find("{%s}reason" % NS_MUC_USER)
                    if reason is not None:
                        event["reason"] = reason.text
                event["destroy"] = child.find("{%s}destroy" % NS_MUC_USER) is not None
        emit(event)
        # The own presence (110) ends a join when available and a leave when
        # unavailable; an error ends either. The echo of a presence change
        # sent before a leave, or the departure of a leave answered late,
        # ends neither.
        for wait in list(self.room_waits):
            w_room, w_nick, leaving, future = wait
            if w_room == room and w_nick == nick and not future.done():
                own = 110 in event["codes"] and (event["type"] == "unavailable") == leaving
                if event["type"] == "error" or own:
                    future.set_result(event)
                    self.room_waits.remove(wait)
        if 110 in event["codes"] and event["type"] == "unavailable":
            self.rooms.pop(room, None)

    def on_message(self, msg):
        xml = msg.xml
        room, nick = self.room_of(xml)
        if room is not None:
            self.on_room_message(xml, room, nick)
            return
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
        room, nick = self.room_of(xml)
        if room is not None:
            self.on_room_presence(xml, room, nick)
            return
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
        # A presence to "<room>/<nick>" on another domain (the conference
        # service) enters the room as that nickname (a later "leave" needs no
        # nickname).
        to = cmd.get("to") or ""
        bare, _, nick = to.partition("/")
        if (nick and cmd.get("type") in (None, "available") and "@" in bare and
                bare.split("@", 1)[1] != self.peer.boundjid.domain):
            self.peer.rooms.setdefault(bare, nick)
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

    def room_wait(self, room, nick, leaving):
        future = self.loop.create_future()
        self.peer.room_waits.append((room, nick, leaving, future))
        return future

    async def room_iq(self, room, itype, query_ns, children, timeout=10):
        iq = self.peer.make_iq(ito=room, itype=itype)
        query = ET.SubElement(iq.xml, "{%s}query" % query_ns)
        for child in children:
            query.append(child)
        try:
            answer = await iq.send(timeout=timeout)
            return answer, None
        except slixmpp.exceptions.IqError as e:
            return e.iq, e.iq["error"]["condition"]

    @staticmethod
    def config_form(fields):
        form = ET.Element("{%s}x" % NS_XDATA, {"type": "submit"})
        field = ET.SubElement(form, "{%s}field" % NS_XDATA, {"var": "FORM_TYPE"})
        ET.SubElement(field, "{%s}value" % NS_XDATA).text = "http://jabber.org/protocol/muc#roomconfig"
        for var, value in fields.items():
            field = ET.SubElement(form, "{%s}field" % NS_XDATA, {"var": var})
            for one in (value if isinstance(value, list) else [value]):
                ET.SubElement(field, "{%s}value" % NS_XDATA).text = str(one)
        return form

    async def cmd_join(self, cmd):
        room, nick = cmd["room"], cmd["nick"]
        self.peer.rooms[room] = nick
        p = self.peer.make_presence(pto="%s/%s" % (room, nick))
        x = ET.SubElement(p.xml, "{%s}x" % NS_MUC)
        if cmd.get("history") is not None:
            ET.SubElement(x, "{%s}history" % NS_MUC, {k: str(v) for k, v in cmd["history"].items()})
        if cmd.get("password") is not None:
            ET.SubElement(x, "{%s}password" % NS_MUC).text = cmd["password"]
        future = self.room_wait(room, nick, False)
        p.send()
        got = await asyncio.wait_for(future, cmd.get("timeout", 20))
        if got["type"] == "error":
            self.peer.rooms.pop(room, None)
            return {"ok": False, "condition": got["condition"], "codes": got["codes"]}
        if 201 in got["codes"] and cmd.get("configure") is not None:
            _answer, condition = await self.room_iq(room, "set", NS_MUC_OWNER, [self.config_form(cmd["configure"])])
            if condition:
                return {"ok": False, "condition": condition, "codes": got["codes"]}
        return {"codes": got["codes"], "affiliation": got["affiliation"], "role": got["role"]}

    async def cmd_leave(self, cmd):
        room = cmd["room"]
        nick = self.peer.rooms.get(room, cmd.get("nick"))
        p = self.peer.make_presence(pto="%s/%s" % (room, nick), ptype="unavailable")
        if cmd.get("status") is not None:
            ET.SubElement(p.xml, "{%s}status" % NS_CLIENT).text = cmd["status"]
        future = self.room_wait(room, nick, True)
        p.send()
        got = await asyncio.wait_for(future, cmd.get("timeout", 20))
        return {"codes": got["codes"]}

    async def cmd_groupchat(self, cmd):
        m = self.peer.make_message(mto=cmd["room"], mtype="groupchat")
        if cmd.get("id"):
            m["id"] = cmd["id"]
        if cmd.get("body") is not None:
            ET.SubElement(m.xml, "{%s}body" % NS_CLIENT).text = cmd["body"]
        for text in cmd.get("xml", []):
            m.xml.append(ET.fromstring(text))
        m.send()
        return {"id": m["id"]}

    async def cmd_subject(self, cmd):
        m = self.peer.make_message(mto=cmd["room"], mtype="groupchat")
        ET.SubElement(m.xml, "{%s}subject" % NS_CLIENT).text = cmd.get("subject", "")
        m.send()
        return {"id": m["id"]}

    async def cmd_kick(self, cmd):
        item = ET.Element("{%s}item" % NS_MUC_ADMIN, {"nick": cmd["nick"], "role": "none"})
        if cmd.get("reason") is not None:
            ET.SubElement(item, "{%s}reason" % NS_MUC_ADMIN).text = cmd["reason"]
        _answer, condition = await self.room_iq(cmd["room"], "set", NS_MUC_ADMIN, [item])
        return {"ok": condition is None, "condition": condition}

    async def cmd_affiliation(self, cmd):
        item = ET.Element("{%s}item" % NS_MUC_ADMIN, {"jid": cmd["jid"],
                                                      "affiliation": cmd.get("affiliation", "member")})
        if cmd.get("reason") is not None:
            ET.SubElement(item, "{%s}reason" % NS_MUC_ADMIN).text = cmd["reason"]
        _answer, condition = await self.room_iq(cmd["room"], "set", NS_MUC_ADMIN, [item])
        return {"ok": condition is None, "condition": condition}

    async def cmd_members(self, cmd):
        item = ET.Element("{%s}item" % NS_MUC_ADMIN, {"affiliation": cmd.get("affiliation", "member")})
        answer, condition = await self.room_iq(cmd["room"], "get", NS_MUC_ADMIN, [item])
        if condition:
            return {"ok": False, "condition": condition}
        items = [{"jid": i.get("jid"), "affiliation": i.get("affiliation"), "nick": i.get("nick")}
                 for i in answer.xml.iter("{%s}item" % NS_MUC_ADMIN)]
        return {"items": items, "xml": ET.tostring(answer.xml, encoding="unicode")}

    async def cmd_configure(self, cmd):
        _answer, condition = await self.room_iq(cmd["room"], "set", NS_MUC_OWNER,
                                                [self.config_form(cmd.get("fields", {}))])
        return {"ok": condition is None, "condition": condition}

    async def cmd_invite(self, cmd):
        m = self.peer.make_message(mto=cmd["room"])
        x = ET.SubElement(m.xml, "{%s}x" % NS_MUC_USER)
        invite = ET.SubElement(x, "{%s}invite" % NS_MUC_USER, {"to": cmd["to"]})
        if cmd.get("reason") is not None:
            ET.SubElement(invite, "{%s}reason" % NS_MUC_USER).text = cmd["reason"]
        m.send()
        return {"id": m["id"]}

    async def cmd_destroy(self, cmd):
        destroy = ET.Element("{%s}destroy" % NS_MUC_OWNER)
        if cmd.get("reason") is not None:
            ET.SubElement(destroy, "{%s}reason" % NS_MUC_OWNER).text = cmd["reason"]
        _answer, condition = await self.room_iq(cmd["room"], "set", NS_MUC_OWNER, [destroy])
        return {"ok": condition is None, "condition": condition}

    async def cmd_unique(self, cmd):
        iq = self.peer.make_iq(ito=cmd["to"], itype="get")
        ET.SubElement(iq.xml, "{http://jabber.org/protocol/muc#unique}unique")
        try:
            answer = await iq.send(timeout=10)
        except slixmpp.exceptions.IqError as e:
            return {"ok": False, "condition": e.iq["error"]["condition"]}
        unique = answer.xml.find("{http://jabber.org/protocol/muc#unique}unique")
        name = unique.text if unique is not None else None
        return {"ok": bool(name), "name": name, "room": "%s@%s" % (name, cmd["to"]) if name else None}

    async def disco(self, to, query_ns):
        iq = self.peer.make_iq(ito=to, itype="get")
        ET.SubElement(iq.xml, "{%s}query" % query_ns)
        try:
            answer = await iq.send(timeout=10)
            return answer.xml.find("{%s}query" % query_ns), None
        except slixmpp.exceptions.IqError as e:
            return None, e.iq["error"]["condition"]

    async def cmd_disco_info(self, cmd):
        query, condition = await self.disco(cmd["to"], "http://jabber.org/protocol/disco#info")
        if condition:
            return {"ok": False, "condition": condition}
        ns_info = "http://jabber.org/protocol/disco#info"
        return {"identities": [{"category": i.get("category"), "type": i.get("type"), "name": i.get("name")}
                               for i in query.findall("{%s}identity" % ns_info)],
                "features": [f.get("var") for f in query.findall("{%s}feature" % ns_info)]}

    async def cmd_disco_items(self, cmd):
        query, condition = await self.disco(cmd["to"], "http://jabber.org/protocol/disco#items")
        if condition:
            return {"ok": False, "condition": condition}
        ns_items = "http://jabber.org/protocol/disco#items"
        return {"items": [{"jid": i.get("jid"), "name": i.get("name"), "node": i.get("node")}
                          for i in query.findall("{%s}item" % ns_items)]}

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
