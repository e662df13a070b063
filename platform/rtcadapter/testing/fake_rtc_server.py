#!/usr/bin/env python3
"""A fake RTC signalling server for the adapter's end-to-end tests.

One compact JSON object per WebSocket text message, as the RTC server speaks
it: a header ("callid", "msgid", "from", "to", "branch", "tsxver", "cseq") and
a body under "data". The fake answers what a server answers (registration with
a digest challenge, calls, conference transports and SDP), logs every frame it
receives and sends on stderr ("recv conn=N ..." / "send conn=N ..."), and obeys
a control channel through which a test sends server-initiated messages,
closes connections and waits for the frames the adapter sent.

Usage (through zurtest::PeerProcess; the ready line carries both ports):

    fake_rtc_server.py [--tls-cert C --tls-key K] [--scenario NAME] [options]
    READY port=43211 scheme=wss control=43212

Scenarios (--scenario):
    server       (default) answers as below
    silent       records and logs frames, answers nothing by itself
    stall-tls    accepts TCP connections and never says a word (TLS or ws
                 handshakes time out on the client)
    refuse-tls   accepts TCP connections and closes them at once
    conference   answers as the server and plays the RTC server's side of one
                 meeting (below)

Registration (server): a register_req without "auth" gets register_rsp 101
("Need Auth") with realm, nonce, opaque, qop "auth", algorithm --algorithm
("md5" or "sm3") and scheme 1; the answer is checked with hashlib (method
"register_req", uri the numeric host the fake listens on, --user and
--password) and gets 1 ("Success") or 103 ("Auth Failed").
    --no-auth               answer the first register_req with 1 at once
    --endless-challenge     answer every register_req with the same 101
    --stale-once            answer the first right digest with a 101 that is
                            stale (a fresh nonce), then go on as usual
unregister_req gets unregister_rsp "Success".

Calls (server): setup gets connect (tsxver 1, from/to swapped, the setup's
body), or what --on-setup says: "connect", "none", "redirect" (a redirect to
--redirect-to IP:PORT with the new call id --redirect-callid) or "busy" (bye
"Busy"). keepalive gets keepalive_rsp with its cseq; bye, connect and
keepalive_rsp are only recorded (but the connect that answers a call the
fake placed starts its meeting, scenario conference).
    --refuse-number N       a setup called to number N (the user part of
                            "to") gets bye "PeerNotExist" whatever --on-setup
                            says (repeatable): a meeting that does not exist

Conference (server): transport_req gets transport_rsp (transport id "tp-N",
reason "success", a fingerprint); sdp_puboffer gets a partial sdp_pubanswer
with one answer m-section per offered m-section; subscribe gets one
sdp_suboffer per stream (branch, or branch "+i" for stream i of several);
restartICE_req gets restartICE_rsp with fresh ICE credentials; the requests
that this side acknowledges (transport_destroy, terminallist_notify,
streamlist_notify, subscribe_change, subscribe_stop, publish_stop,
dropConference) get auto_ack {"str": name} with their branch and cseq.
sdp_subanswer and auto_ack are only recorded.

Conference (scenario conference): as the server, and besides
    - once the call is connected the fake assigns the terminal its number:
      termnumber_assign {"mcu", "mt", "ssrc"} of --term-label MCU,MT;
    - transport_rsp echoes the request's fingerprint (alg and hash), with the
      transport id "tp-N" and the fake's address;
    - streamlist_req gets streamlist_rsp (bEnd true, status connected) with
      one audio and one video stream of another terminal (--remote-label,
      stream ids "remote-audio-<mt>" and "remote-video-<mt>");
    - with --media-peer PATH (the second media peer program, mtrtcmp_peer)
      the fake runs the peer as its child and relays SDP to it: the partial
      publish offers are joined into the complete offer the peer answers
      (selective-forwarding style), and the answer's sections for the new
      m-sections go back in sdp_pubanswer, each with the server's stream id
      "server-<kind>-<mid>"; a subscribe makes the peer offer the subscribed
      streams on its subscribe side, each sent as one sdp_suboffer; the
      sdp_subanswer's sections go back to the peer under its own mids.
      The slides publish (sdp_puboffer with bSlides true: the terminal's
      content, on a transport of its own) goes to a second process of the
      same program, started at the first slides offer of the run (the
      "slides peer") and answered the same way.
      Without --media-peer the answers and offers are the server's own. A
    bye ends the meeting: the peer's connections are closed, and the next
    call's meeting starts on new ones. dropConference (the chair ends the
    conference) is acknowledged, then the fake ends the conference for
    everyone as an MCU does: bye {"reason": "ChairDrop"} on the call, and
    the meeting ends as with the terminal's bye.
    The sections the fake offers leave out the mid header extension: the
    adapter renumbers the mids of subscribed streams, so the bridge finds
    the peer's packets by their SSRC.
    The offered sections carry the server's header-extension numbering
    (SERVER_EXTMAP, as the adapter's probator section has it: one id per
    extension across the BUNDLE group); the media peer makes its offer in
    that numbering (its packets go to the terminal as they are, so the ids
    on the wire must be the ones the terminal was offered), and the answer
    goes back to the peer in the numbering of its offer.
    The fake also calls the terminal (control command "call"): it sends the
    terminal that registered last a setup as the RTC server sends one, from
    a number or, into a named conference, from the conference with its id
    as "main_conf_id"; once the terminal answers (connect) the meeting goes
    on as for a dialled call (termnumber_assign, transports, SDP relay).
    Control command "call_conference" calls it into a conference the way a
    conference server does (its setup names an MCU product), so that the
    terminal offers it as a conference invitation.
    Control command "add" brings a terminal that was not in the room into
    it (listed only), as "join" does for a late terminal.
    Control command "slides_peer" {"path"} names the slides peer's program
    for a room without --media-peer (the room's peers take the terminal's
    publish; the content goes to a process of that program of its own).

The room (scenario conference): the meeting's other terminals. Without
--room-peer it is the --remote-label terminal (with --media-peer's process).
With --room-peer MCU,MT=PATH (repeatable) each terminal has its own second
media peer (PATH empty: listed only); a terminal named by --room-late
MCU,MT joins later (control "join"). Every terminal has one audio and one
video stream, "remote-<kind>-<mt>", alias "terminal <mt>", E.164 3000+mt.
Media: the terminal's publish goes to --media-peer, else to the first room
terminal's peer (the room forwards it to the others); its receive
connection goes to the peer of the owner of the first stream it subscribes
in the meeting, and every later subscribed stream is forwarded through that
peer under its own stream id.
    - terminallist_req gets terminallist_rsp: this terminal and the room's
      present terminals, in pages of "list_num" (bEnd on the last);
    - confinfo_req gets confinfo_ind (its "confname" the name a "call" of
      the control channel gave the conference that called the terminal in,
      else --conf-name, "room meeting" by default; its "dualmod"
      --dual-mode: 0, only
      the speaker shares, by default; 1, anyone); applyChair_req gets applyChair_rsp
      (--chair-answer, default "granted");
    - custom_msg "Transparent_channel_msg" with "GetRangeTerlistReq" gets
      "GetRangeTerlistRsp": the main conference's terminals [start, end]
      (the meeting's own: this terminal and the room's, online while
      present; with --main-conf-size N a main conference above it of N
      terminals, the first half online; "status" 1
      online only, 2 offline only) as JSON, zlib-compressed, in Base64;
      "ConfStatusReq" gets "ConfStatusRsp": conf_mute, isbanmtcancelmute
      and watermark 0, audience_num the present terminals and this one;
      custom_msg "confinfo_subscribe" with "Subscribe" gets
      "PushSubscribeDate" (conf_164, online_mt_num, online_audience_num);
    - a subscription of a stream armed with "sub_error" gets subscribe_error
      in place of its sdp_suboffer; with --listed-sub-error (or "set
      listed_sub_error true") every subscription of a stream of a listed-only
      terminal (one without a media peer) gets subscribe_error
      "producer_not_exist", as a server answers for a terminal that sends
      nothing;
    - the chair: a granted applyChair_req makes this terminal the meeting's
      chair, and the server sends the chair the present room terminals'
      statuses (termStatusList_notify, bEnd true); its cancelChair_ind gives
      the chair back, answered by the server's cancelChair_ind (no body);
      with --chair-info the meeting also hears simpleConfInfo_ind after each
      change, with the chair (none after the cancel) and the speaker made by
      specSpeaker_req (else none); with --conf-info-on-join the terminal
      hears it once it has joined (after termnumber_assign) as well;
    - makeTerMute_cmd / makeTerQuiet_cmd of the chair for a present room
      terminal mutes (quiets) it as "bturnon" says, and the chair hears the
      terminal's new status (termStatusList_notify); a muted terminal's audio
      reaches the meeting as silence; from a terminal that is
      not chair, or for another label, they are only recorded. A room
      terminal's status: model "QT-170", encvol 180, decvol 200, its mute
      and quiet (both off when a meeting ends);
    - specSpeaker_req (a label) gets specSpeaker_rsp ("granted" for this
      terminal or a present room terminal, else "denied"); once granted the
      meeting hears simpleConfInfo_ind with the new speaker and the chair,
      and this terminal, made speaker, specSpeaker_ind (no body);
    - applySpeaker_req: while this terminal holds the chair the server hands
      the application to it, applySpeaker_ind {label, streamid} (its own
      label and its published video stream);
    - changeMeeting_req of an audience member (to move into the meeting)
      goes to the meeting's chair, a room terminal, whose answer is
      changeMeeting_rsp (--change-meeting-answer, default "denied": the
      chair refuses); a granted one is followed by changeMeeting_cmd
      "Speaking"; "play changeMeeting_cmd" [type] moves this terminal to
      the audience ("Audience", the default) or back ("Speaking");
    - dropTerminal (a label) of a present room terminal: it leaves as
      "leave" sends it (left_reason 1);
    - confPassword_rsp {"confpwd"}: with a password set (--conf-password,
      or "set" conf_password) a wrong one gets confPassword_req again (no
      body); the right one, nothing;
    - delayConfTime_req {"time"} gets delayConfTime_rsp (--delay-answer,
      default "granted"); a granted one is followed by delayConfTime_ind
      with the minutes added;
    - the recording (the meeting platform's, through "play
      recordinfo_notify" and "recorder"): recordinfo_notify {record_type,
      record_mode} sets what confinfo_ind carries from then on; the recorder
      is a terminal of sub type 1 (the terminal takes it as type 10, other:
      no sub type gives the recorder's type 5, so the terminal lists it as
      a participant) without streams.

Faults on answers (--fault MSGID:ACTION[:TIMES], repeatable; TIMES limits how
many received MSGIDs the rule applies to, default all):
    drop        do not answer
    delay=MS    answer MS milliseconds later
    repeat      send the answer twice
    close       close the connection instead of answering
    abort       drop the TCP connection (no close handshake) instead
    fragment    send the answer as three WebSocket fragments
Anything else (malformed, oversized or wrongly typed JSON, header names
inside "data", notifications, incoming setups) the test sends through the
control channel.

Control channel: a TCP port on 127.0.0.1 (ready line "control"). One JSON
object per line in, one JSON object per line out ({"ok": true, ...} or
{"ok": false, "error": text}). Commands ("cmd"):
    frames     [msgid] [conn]          the received frames (text, conn, msgid)
    wait       msgid [count=1] [conn] [timeout=10]
                                       waits until count frames of msgid were
                                       received; answers them all
    conns                              {"open": [ids], "total": n}
    wait_conns total [timeout=10]      waits until total connections came
    wait_closed conn [timeout=10]      waits until the connection is gone
    send       text | msg  [conn] [fragments=k] [repeat=n] [background]
               sends raw text, or a message object written compactly with
               sorted keys and a line feed; a msg without "from"/"to" takes
               them swapped from the call's setup (by "callid"), "branch":
               "new" makes a fresh branch, "cseq": "next" the next number;
               conn defaults to the connection the call's frames came on,
               else the newest open one. Answers the text sent.
    close      [conn] [code=1000]      closes a connection
    abort      [conn]                  drops a connection's TCP
    fault      rule                    adds a --fault rule
    set        key value               changes an option (setup_answer,
                                       endless_challenge, stale_once, no_auth,
                                       redirect_to, redirect_callid, ...)
    quiet                              stops answering (scenario silent)
    count      msgid [conn]            {"count": n} of received frames
    peer       request [timeout=60]    relays a command to the media peer
                                       (--media-peer) and answers its reply
                                       under "reply"
    call       number N | conference ID [name TEXT] [callid] [rate=1024]
                                       calls the terminal that registered
                                       last, on its registration's
                                       connection: a setup (tsxver 1, cseq 1)
                                       from "N@host:port" or "ID@host:port"
                                       to the registration's "from", with a
                                       body as the server sends it (caller
                                       NAME or the number, callee the
                                       terminal's number, vendor, custom,
                                       mediacap of opus and H264 up to rate
                                       kbit/s, conf_bitrate rate, mix,
                                       meeting_type, conf_scale, max_vmp_num,
                                       audio_joinconf, term_set,
                                       call_priority, forward_count; and
                                       "main_conf_id" ID into a conference).
                                       Answers the call id and the text sent

    join       label "MCU,MT"          a room terminal joins: terminallist_notify
                                       and streamlist_notify (connected)
    leave      label [reason=1]        it leaves: the same, disconnected, with
                                       "left_reason"
    play       msg NAME [options]      a server message of the meeting with
                                       its whole body: applyChair_rsp
                                       [result], makeTerMute_cmd /
                                       makeTerQuiet_cmd [label on forbid],
                                       confinfo_ind, simpleConfInfo_ind
                                       [speaker chair], subscribe_error
                                       [transportid streamid reason],
                                       flowctrl_cmd [streamid bitrate],
                                       fecc_msg [action argument timeout src
                                       dst], custom_msg [kind value],
                                       applySpeaker_ind [label], specSpeaker_ind,
                                       changeMeeting_cmd [type],
                                       cancelSpeaker_ind, applyChair_ind
                                       [label], cancelChair_ind,
                                       confPassword_req,
                                       termStatusList_notify (the present room
                                       terminals' statuses), confWillEnd_ind
                                       [time], delayConfTime_rsp [result],
                                       delayConfTime_ind [time],
                                       vmpParam_notify [labels style mode
                                       force publish], seeBroadcast_cmd
                                       [label on force], simpleMsg_ind [text
                                       type speed times src dst],
                                       viplist_notify [labels],
                                       inviteTerminal_error [ip name reason],
                                       recordinfo_notify [record_type
                                       record_mode]; "labels" is a list of
                                       "MCU,MT" (default: the present room
                                       terminals); "data" replaces body keys
    refuse     number N [on=true]      a setup called to N gets bye PeerNotExist
                                       (on false: answered again), as with
                                       --refuse-number
    recorder   on [label="192,9"] [reason=1]
                                       the platform's recorder (sub type 1)
                                       joins (terminallist_notify connected)
                                       or leaves (disconnected, left_reason)
    recorder   hold                    hold true: from now on a leave of the
                                       recorder is kept back (answered
                                       "held"; the recorder stays); hold
                                       false: a leave kept back goes now, and
                                       the next ones at once
    sub_error  streamid [reason]       the next subscription of the stream is
                                       answered with subscribe_error
    room_state [wait KEY=VALUE] [timeout=10]
                                       the meeting as the room holds it:
                                       "chair" and "speaker" ("MCU,MT" or
                                       ""), "recorder" (its label while it is
                                       in the meeting, else ""), "record_type",
                                       "present" (the room terminals' labels)
                                       and "muted" / "quiet" (theirs with the
                                       chair's mute / quiet); with "wait"
                                       {key: value} it first waits until
                                       those keys hold those values
    peer ... [label "MCU,MT" | role "subscribe" | role "slides"]
                                       relays to that room terminal's peer
                                       (default: the publish peer; "slides":
                                       the peer of the slides publish)

    fake_rtc_server.py --self-test     checks the digest against RFC 2617's
                                       example and SM3 against GB/T 32905's
"""

import asyncio
import base64
import hashlib
import json
import logging
import os
import secrets
import signal
import struct
import sys
import time
import zlib

sys.dont_write_bytecode = True  # run from the source tree: leave no cache there

LOG = logging.getLogger("fake_rtc")

# Frames longer than this are logged shortened (with their length).
LOG_FRAME_LIMIT = 4096
# What the fake itself accepts from a client (the adapter's cap is 1 MiB).
MAX_FRAME = 16 * 1024 * 1024

# Requests of the peer that this side acknowledges with auto_ack.
ACKED_REQUESTS = {
    "transport_destroy", "terminallist_notify", "streamlist_notify",
    "subscribe_change", "subscribe_stop", "publish_stop", "dropConference",
}

# The sub type of the platform's recorder in the terminal lists: 1, which the
# terminal takes as type 10 (other). No sub type gives type 5, the recorder
# that the desktop keeps out of its member lists: in an RTC meeting the
# recorder is a participant like any other.
RECORDER_SUBTYPE = 1

BRANCH_ALPHABET = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"


# ---------------------------------------------------------------------------
# Digest (RFC 2617, qop "auth"), MD5 or SM3.

def _sm3_pure(data):
    """SM3 (GB/T 32905) in pure Python, for an OpenSSL built without it."""
    def rotl(x, n):
        n %= 32
        return ((x << n) | (x >> (32 - n))) & 0xFFFFFFFF

    def p0(x):
        return x ^ rotl(x, 9) ^ rotl(x, 17)

    def p1(x):
        return x ^ rotl(x, 15) ^ rotl(x, 23)

    v = [0x7380166F, 0x4914B2B9, 0x172442D7, 0xDA8A0600,
         0xA96F30BC, 0x163138AA, 0xE38DEE4D, 0xB0FB0E4E]
    msg = bytes(data)
    length = len(msg) * 8
    msg += b"\x80" + b"\x00" * ((55 - len(msg)) % 64) + struct.pack(">Q", length)
    for off in range(0, len(msg), 64):
        w = list(struct.unpack(">16I", msg[off:off + 64]))
        for j in range(16, 68):
            w.append(p1(w[j - 16] ^ w[j - 9] ^ rotl(w[j - 3], 15)) ^ rotl(w[j - 13], 7) ^ w[j - 6])
        w1 = [w[j] ^ w[j + 4] for j in range(64)]
        a, b, c, d, e, f, g, h = v
        for j in range(64):
            t = 0x79CC4519 if j < 16 else 0x7A879D8A
            ss1 = rotl((rotl(a, 12) + e + rotl(t, j)) & 0xFFFFFFFF, 7)
            ss2 = ss1 ^ rotl(a, 12)
            if j < 16:
                ff, gg = a ^ b ^ c, e ^ f ^ g
            else:
                ff = (a & b) | (a & c) | (b & c)
                gg = (e & f) | (~e & g)
            tt1 = (ff + d + ss2 + w1[j]) & 0xFFFFFFFF
            tt2 = (gg + h + ss1 + w[j]) & 0xFFFFFFFF
            d, c, b, a = c, rotl(b, 9), a, tt1
            h, g, f, e = g, rotl(f, 19), e, p0(tt2)
        v = [x ^ y for x, y in zip(v, [a, b, c, d, e, f, g, h])]
    return b"".join(struct.pack(">I", x) for x in v)


def sm3_hex(data):
    try:
        return hashlib.new("sm3", data).hexdigest()
    except ValueError:
        return _sm3_pure(data).hex()


def hash_hex(algorithm, text):
    """MD5 when the algorithm text holds "md5" (lower case), else SM3, as the
    adapter chooses."""
    data = text.encode("utf-8")
    if "md5" in algorithm:
        return hashlib.md5(data).hexdigest()
    return sm3_hex(data)


def digest_response(algorithm, username, realm, password, method, uri, nonce, nc, cnonce, qop):
    ha1 = hash_hex(algorithm, f"{username}:{realm}:{password}")
    ha2 = hash_hex(algorithm, f"{method}:{uri}")
    if qop:
        return hash_hex(algorithm, f"{ha1}:{nonce}:{nc}:{cnonce}:{qop}:{ha2}")
    return hash_hex(algorithm, f"{ha1}:{nonce}:{ha2}")


def self_test():
    """RFC 2617's example and the SM3 test vectors of GB/T 32905."""
    failures = []
    rfc = digest_response("md5", "Mufasa", "testrealm@host.com", "Circle Of Life", "GET",
                          "/dir/index.html", "dcd98b7102dd2f0e8b11d0f600bfb0c093", "00000001",
                          "0a4f113b", "auth")
    if rfc != "6629fae49393a05397450978507c4ef1":
        failures.append(f"RFC 2617 digest: {rfc}")
    vectors = {
        b"abc": "66c7f0f462eeedd9d1f2d46bdc10e4e24167c4875cf2f7a2297da02b8f4ba8e0",
        b"abcd" * 16: "debe9ff92275b8a138604889c18e5a4d6fdb70e5387e5765293dcba39c0c5732",
    }
    for data, want in vectors.items():
        for name, got in (("sm3", sm3_hex(data)), ("pure sm3", _sm3_pure(data).hex())):
            if got != want:
                failures.append(f"{name}({data[:8]!r}...): {got}")
    for line in failures:
        print("FAIL", line)
    print("self-test", "failed" if failures else "passed")
    return 1 if failures else 0


# ---------------------------------------------------------------------------
# Messages.

def compact(msg):
    """The wire text of a message: compact, keys sorted, one line feed."""
    return json.dumps(msg, separators=(",", ":"), sort_keys=True, ensure_ascii=False) + "\n"


def new_branch():
    return "".join(secrets.choice(BRANCH_ALPHABET) for _ in range(32))


def user_part(text):
    at = text.find("@")
    return text[:at] if at > 0 else text


def header_of(msg, msgid, **extra):
    """A header answering msg: same callid, from/to swapped, its branch and cseq."""
    out = {"callid": msg.get("callid", ""), "msgid": msgid,
           "from": msg.get("to", ""), "to": msg.get("from", "")}
    if msg.get("branch"):
        out["branch"] = msg["branch"]
    if isinstance(msg.get("cseq"), int) and msg["cseq"] > 0:
        out["cseq"] = msg["cseq"]
    out.update(extra)
    return out


class FaultRule:
    def __init__(self, text):
        parts = text.split(":")
        if len(parts) < 2:
            raise ValueError(f"fault rule {text!r}: MSGID:ACTION[:TIMES]")
        self.msgid = parts[0]
        action = parts[1]
        self.arg = None
        if "=" in action:
            action, arg = action.split("=", 1)
            self.arg = int(arg)
        if action not in ("drop", "delay", "repeat", "close", "abort", "fragment"):
            raise ValueError(f"fault rule {text!r}: unknown action {action!r}")
        if action == "delay" and self.arg is None:
            raise ValueError(f"fault rule {text!r}: delay=MS")
        self.action = action
        self.times = int(parts[2]) if len(parts) > 2 else None
        self.text = text


class Conn:
    def __init__(self, cid, ws):
        self.id = cid
        self.ws = ws
        self.open = True


class MediaPeerChild:
    """The second media peer as the fake's child: JSON lines on its stdin and
    stdout, one command at a time. Its log (stderr) joins the fake's."""

    def __init__(self, path):
        self.path = path
        self.proc = None
        self.lock = asyncio.Lock()

    async def start(self, timeout=20):
        self.proc = await asyncio.create_subprocess_exec(
            self.path, stdin=asyncio.subprocess.PIPE, stdout=asyncio.subprocess.PIPE, limit=MAX_FRAME)
        line = await asyncio.wait_for(self.proc.stdout.readline(), timeout)
        if line.strip() != b"READY":
            raise RuntimeError(f"media peer {self.path}: no ready line ({line!r})")
        LOG.info("media peer %s ready (pid %d)", self.path, self.proc.pid)

    async def call(self, request, timeout=60):
        """The peer's reply to one command ({"ok": false, ...} when none came)."""
        async with self.lock:
            if self.proc is None or self.proc.returncode is not None:
                return {"ok": False, "error": "the media peer is not running"}
            LOG.info("media peer <- %s", request.get("cmd"))
            self.proc.stdin.write((json.dumps(request) + "\n").encode())
            try:
                await self.proc.stdin.drain()
                line = await asyncio.wait_for(self.proc.stdout.readline(), timeout)
            except (asyncio.TimeoutError, ConnectionError) as e:
                return {"ok": False, "error": f"media peer: {type(e).__name__}"}
            if not line:
                return {"ok": False, "error": "the media peer ended"}
            reply = json.loads(line)
            if not reply.get("ok"):
                LOG.info("media peer -> %s failed: %s", request.get("cmd"), reply.get("error"))
            return reply

    async def stop(self, timeout=5):
        if self.proc is None or self.proc.returncode is not None:
            return
        try:
            self.proc.stdin.write(b'{"cmd":"quit"}\n')
            await self.proc.stdin.drain()
            self.proc.stdin.close()
            await asyncio.wait_for(self.proc.wait(), timeout)
        except Exception:  # a peer that does not end: killed
            self.proc.kill()
            await self.proc.wait()
        LOG.info("media peer ended (%s)", self.proc.returncode)


class RoomTerminal:
    """Another terminal of the meeting: its label, whether it is in the
    meeting now, and its media peer (None: listed only)."""

    def __init__(self, label, peer, present):
        self.label = label
        self.peer = peer
        self.present = present
        self.mute = False
        self.quiet = False

    def entry(self):
        mcu, mt = self.label
        return {"label": {"mcu": mcu, "mt": mt}, "alias": f"terminal {mt}", "e164": f"{3000 + mt}",
                "addr": {"ip": f"10.0.0.{mt % 250 + 1}", "port": 0}, "ssrc": 1000 + mt, "subtype": 0,
                "audio_joinconf": False}

    def status(self):
        """The terminal's status, as a status list carries it (every key)."""
        mcu, mt = self.label
        return {"label": {"mcu": mcu, "mt": mt}, "boardtype": "QT-170", "encvol": 180, "decvol": 200,
                "bmute": self.mute, "bquiet": self.quiet}

    def streams(self):
        """One audio and one video stream, as the stream lists carry them."""
        mcu, mt = self.label
        caps = {"audio": {"audio": {"pttype": "opus", "payload": 111, "samplerate": 48000}},
                "video": {"video": [{"pttype": "H264", "payload": 96,
                                     "cap": {"max-width": 1280, "max-height": 720, "max-fps": 30,
                                             "max-br": 1024, "profile": "h264bp"}}]}}
        return [{"label": {"mcu": mcu, "mt": mt}, "e164": f"{3000 + mt}", "alias": f"terminal {mt}",
                 "streamid": f"remote-{kind}-{mt}", "mediatype": kind, "mediacap": caps[kind], "index": 0,
                 "screenpos": "centerscreen"}
                for kind in ("audio", "video")]


class Fake:
    def __init__(self, args):
        self.args = args
        self.host = args.host
        self.port = 0
        self.answering = args.scenario in ("server", "conference")
        self.conference = args.scenario == "conference"
        self.term_label = parse_label(args.term_label)
        self.remote_label = parse_label(args.remote_label)
        self.peer = MediaPeerChild(args.media_peer) if args.media_peer else None
        self.slides = None  # the peer of the slides publish, from the first slides offer on
        self.slides_program = ""  # the slides peer's program without --media-peer (command "slides_peer")
        self.room = self.build_room(args)
        self.sub_peer = None  # the peer holding the terminal's receive connection in this meeting
        self.sub_errors = {}  # stream id -> reason text of the next subscription of it
        self.listed_sub_error = args.listed_sub_error  # listed-only terminals' streams always refused
        self.dual_mode = args.dual_mode  # who may share: 0 the speaker, 1 anyone (confinfo_ind "dualmod")
        self.chair_answer = args.chair_answer
        self.delay_answer = args.delay_answer
        self.change_meeting_answer = args.change_meeting_answer  # the chair's answer to an audience member
        self.chair_info = args.chair_info
        self.conf_info_on_join = args.conf_info_on_join
        self.record_type = 0  # the recording's state and mode (recordinfo_notify, confinfo_ind)
        self.record_mode = 0
        self.recorder = None  # the recorder terminal's label while it is in the meeting
        self.recorder_hold = False  # its leaves are kept back ("recorder" hold)
        self.recorder_held = None  # the leave kept back
        self.chair = None  # the label holding the chair by this terminal's granted application
        self.speaker = None  # the label made speaker (specSpeaker_req granted)
        self.conf_password = args.conf_password
        self.conf_name = args.conf_name  # confinfo_ind "confname" of a dialled meeting
        self.call_names = {}  # call id -> the name of the conference that called the terminal in
        self.conf_duration = args.conf_duration
        begun = time.localtime() if args.conf_start_now else None
        self.conf_start = ({"year": begun.tm_year, "month": begun.tm_mon, "day": begun.tm_mday, "hour": begun.tm_hour,
                            "minute": begun.tm_min, "second": begun.tm_sec} if begun is not None else
                           {"year": 2026, "month": 12, "day": 19, "hour": 9, "minute": 30, "second": 0})
        self.main_conf_size = args.main_conf_size
        self.pub = {}  # transport id -> {"session": text, "sections": {mid: text}} of the joined offer
        self.sub_offer = None  # the peer's last subscribe offer: {"session", "sections": [(mid, text)]}
        self.sub_mids = {}  # stream id -> the peer's mid of its section
        self.sub_answers = {}  # the peer's mid -> answer section
        self.sub_applied = False  # the peer took an answer to its last subscribe offer
        self.sub_pending = set()  # the peer's mids whose answers its last subscribe offer waits for
        self.user = args.user
        self.password = args.password
        self.realm = args.realm
        self.algorithm = args.algorithm
        self.no_auth = args.no_auth
        self.endless_challenge = args.endless_challenge
        self.stale_once = args.stale_once
        self.setup_answer = args.on_setup
        self.refused_numbers = set(args.refuse_number)
        self.redirect_to = args.redirect_to
        self.redirect_callid = args.redirect_callid
        self.expires = args.expires
        self.faults = [FaultRule(t) for t in args.fault]
        self.conns = {}
        self.total = 0
        self.frames = []  # {"conn", "msgid", "text"} of received frames
        self.changed = asyncio.Condition()
        self.nonces = {}  # registration callid -> nonce issued
        self.stale_sent = set()
        self.calls = {}  # callid -> {"from", "to", "conn", "cseq"}
        self.registered = None  # {"conn", "party"} of the last accepted registration
        self.placed = {}  # callid of a call the fake placed -> True once the terminal answered
        self.transports = 0
        self.ice = 0
        self.background = []  # sends running after their command was answered

    # -- bookkeeping -------------------------------------------------------

    async def note(self):
        async with self.changed:
            self.changed.notify_all()

    async def wait_for(self, predicate, timeout):
        async with self.changed:
            try:
                await asyncio.wait_for(self.changed.wait_for(predicate), timeout)
                return True
            except asyncio.TimeoutError:
                return False

    def newest_open(self):
        opened = [c for c in self.conns.values() if c.open]
        return opened[-1] if opened else None

    def conn_for(self, cid=None, callid=None):
        if cid is not None:
            return self.conns.get(cid)
        if callid and callid in self.calls:
            c = self.conns.get(self.calls[callid]["conn"])
            if c and c.open:
                return c
        return self.newest_open()

    # -- sending -----------------------------------------------------------

    async def send_text(self, conn, text, fragments=1):
        if conn is None or not conn.open:
            LOG.info("send dropped (no open connection): %s", shorten(text))
            return False
        LOG.info("send conn=%d%s %s", conn.id, f" fragments={fragments}" if fragments > 1 else "",
                 shorten(text))
        try:
            if fragments > 1 and len(text) >= fragments:
                step = (len(text) + fragments - 1) // fragments
                await conn.ws.send([text[i:i + step] for i in range(0, len(text), step)])
            else:
                await conn.ws.send(text)
            return True
        except Exception as e:  # the connection went away meanwhile
            LOG.info("send conn=%d failed: %s", conn.id, e)
            return False

    async def answer(self, conn, msgid, text):
        """Sends an answer to a received msgid through the fault rules."""
        rule = None
        for r in self.faults:
            if r.msgid == msgid and (r.times is None or r.times > 0):
                rule = r
                break
        if rule is None:
            await self.send_text(conn, text)
            return
        if rule.times is not None:
            rule.times -= 1
        LOG.info("fault %s on %s", rule.text, msgid)
        if rule.action == "drop":
            return
        if rule.action == "delay":
            await asyncio.sleep(rule.arg / 1000.0)
            await self.send_text(conn, text)
        elif rule.action == "repeat":
            await self.send_text(conn, text)
            await self.send_text(conn, text)
        elif rule.action == "fragment":
            await self.send_text(conn, text, fragments=3)
        elif rule.action == "close":
            await conn.ws.close()
        elif rule.action == "abort":
            conn.ws.transport.abort()

    # -- connections -------------------------------------------------------

    async def handler(self, ws, path=None):
        self.total += 1
        conn = Conn(self.total, ws)
        self.conns[conn.id] = conn
        peer = ws.remote_address
        LOG.info("open conn=%d from %s:%s path=%s", conn.id, peer[0], peer[1], getattr(ws, "path", path))
        await self.note()
        try:
            async for message in ws:
                if isinstance(message, bytes):
                    LOG.info("recv conn=%d binary %d bytes", conn.id, len(message))
                    continue
                await self.received(conn, message)
        except Exception as e:
            LOG.info("conn=%d ended: %s", conn.id, e)
        finally:
            conn.open = False
            LOG.info("closed conn=%d code=%s", conn.id, ws.close_code)
            await self.note()

    async def received(self, conn, text):
        LOG.info("recv conn=%d %s", conn.id, shorten(text))
        try:
            msg = json.loads(text)
        except ValueError as e:
            LOG.info("recv conn=%d: not JSON (%s)", conn.id, e)
            msg = None
        msgid = msg.get("msgid", "") if isinstance(msg, dict) else ""
        self.frames.append({"conn": conn.id, "msgid": msgid, "text": text})
        await self.note()
        if not isinstance(msg, dict) or not self.answering:
            return
        handler = getattr(self, "on_" + msgid, None)
        try:
            if handler is not None:
                await handler(conn, msg)
            elif msgid in ACKED_REQUESTS:
                await self.send_auto_ack(conn, msg)
        except Exception:  # a message the fake cannot answer: logged, the connection lives
            LOG.exception("recv conn=%d: answering %s failed", conn.id, msgid)
        await self.note()  # what the answer changed (the chair, a mute) for the waits of room_state

    # -- registration ------------------------------------------------------

    def reg_rsp(self, req, reason, challenge=None):
        data = req.get("data") if isinstance(req.get("data"), dict) else {}
        body = {"regname": data.get("regname", []), "regaddr": data.get("regaddr", []),
                "expires": self.expires, "reason": reason}
        if challenge is not None:
            body["auth"] = challenge
        out = {"callid": req.get("callid", ""), "msgid": "register_rsp", "from": req.get("from", ""),
               "to": "", "data": body}
        if isinstance(req.get("cseq"), int) and req["cseq"] > 0:
            out["cseq"] = req["cseq"]
        return out

    def challenge(self, callid, stale=False):
        nonce = self.nonces.get(callid)
        if nonce is None or stale:
            nonce = secrets.token_hex(16)
            self.nonces[callid] = nonce
        return {"realm": self.realm, "algorithm": self.algorithm, "nonce": nonce,
                "opaque": "5ccc069c403ebaf9f0171e9517f40e41", "stale": stale, "qop": "auth", "scheme": 1}

    def check_digest(self, callid, auth):
        """Why the digest answer is wrong, or "" when it is right."""
        if not isinstance(auth, dict):
            return "no auth block"
        want_nonce = self.nonces.get(callid)
        checks = [("scheme", "digest"), ("username", self.user), ("realm", self.realm),
                  ("nonce", want_nonce), ("uri", self.host), ("algorithm", self.algorithm),
                  ("qop", "auth"), ("opaque", "5ccc069c403ebaf9f0171e9517f40e41")]
        for key, want in checks:
            if auth.get(key) != want:
                return f"{key} is {auth.get(key)!r}, expected {want!r}"
        for key in ("nc", "cnonce", "response"):
            if not isinstance(auth.get(key), str) or not auth[key]:
                return f"{key} missing"
        expected = digest_response(self.algorithm, self.user, self.realm, self.password, "register_req",
                                   self.host, want_nonce, auth["nc"], auth["cnonce"], auth["qop"])
        if auth["response"] != expected:
            return "response does not match"
        return ""

    async def on_register_req(self, conn, msg):
        callid = msg.get("callid", "")
        data = msg.get("data") if isinstance(msg.get("data"), dict) else {}
        auth = data.get("auth")
        if self.endless_challenge:
            LOG.info("register %s: challenged again (endless)", callid)
            await self.answer(conn, "register_req", compact(self.reg_rsp(msg, "Need Auth", self.challenge(callid))))
            return
        if self.no_auth:
            self.registered = {"conn": conn.id, "party": msg.get("from", "")}
            await self.answer(conn, "register_req", compact(self.reg_rsp(msg, "Success")))
            return
        if auth is None:
            LOG.info("register %s: challenge (%s)", callid, self.algorithm)
            await self.answer(conn, "register_req", compact(self.reg_rsp(msg, "Need Auth", self.challenge(callid))))
            return
        why = self.check_digest(callid, auth)
        if why:
            LOG.info("register %s: digest refused: %s", callid, why)
            await self.answer(conn, "register_req", compact(self.reg_rsp(msg, "Auth Failed")))
            return
        if self.stale_once and callid not in self.stale_sent:
            self.stale_sent.add(callid)
            LOG.info("register %s: digest right, nonce made stale", callid)
            await self.answer(conn, "register_req",
                              compact(self.reg_rsp(msg, "Need Auth", self.challenge(callid, stale=True))))
            return
        LOG.info("register %s: digest accepted", callid)
        self.registered = {"conn": conn.id, "party": msg.get("from", "")}
        await self.answer(conn, "register_req", compact(self.reg_rsp(msg, "Success")))

    async def on_unregister_req(self, conn, msg):
        out = {"callid": msg.get("callid", ""), "msgid": "unregister_rsp", "from": "", "to": "",
               "data": {"reason": "Success"}}
        if isinstance(msg.get("cseq"), int) and msg["cseq"] > 0:
            out["cseq"] = msg["cseq"]
        await self.answer(conn, "unregister_req", compact(out))

    # -- calls -------------------------------------------------------------

    def remember_call(self, conn, msg):
        callid = msg.get("callid", "")
        self.calls[callid] = {"from": msg.get("from", ""), "to": msg.get("to", ""), "conn": conn.id, "cseq": 0}
        data = msg.get("data") if isinstance(msg.get("data"), dict) else {}
        if isinstance(data.get("caller"), str) and data["caller"]:
            self.calls[callid]["alias"] = data["caller"]

    async def on_setup(self, conn, msg):
        self.remember_call(conn, msg)
        data = msg.get("data") if isinstance(msg.get("data"), dict) else {}
        if self.setup_answer == "none":
            return
        called = str(msg.get("to", "")).split("@", 1)[0]
        refused = called in self.refused_numbers
        if self.setup_answer == "busy" or refused:
            out = header_of(msg, "bye")
            out.pop("branch", None)
            out["data"] = {"reason": "PeerNotExist" if refused else "Busy"}
            await self.answer(conn, "setup", compact(out))
            return
        if self.setup_answer == "redirect":
            ip, _, port = self.redirect_to.rpartition(":")
            out = header_of(msg, "redirect")
            out.pop("cseq", None)
            out["data"] = {"redirect_addr": {"ip": ip.strip("[]"), "port": int(port)},
                           "callid": self.redirect_callid}
            await self.answer(conn, "setup", compact(out))
            return
        out = header_of(msg, "connect", tsxver=1)
        out["data"] = data
        await self.answer(conn, "setup", compact(out))
        if self.conference:
            await self.assign_number(conn, msg)

    async def place_call(self, req):
        """The "call" command: a setup to the registered terminal."""
        if self.registered is None:
            return {"ok": False, "error": "no terminal registered"}
        number = str(req.get("number", ""))
        conference = str(req.get("conference", ""))
        if bool(number) == bool(conference):
            return {"ok": False, "error": "give a number or a conference"}
        return await self.send_setup(req, conference or number, conference, "fake rtc server")

    async def place_conference_call(self, req):
        """The "call_conference" command: the conference "conference" calls the
        registered terminal in as a conference server does, its setup naming
        the server's product as an MCU's ("fake rtc server MCU"), so that the
        terminal takes it for a conference and not for a point-to-point call;
        "name" is the conference's name (the caller). Once the terminal
        answers (connect) the meeting goes on as for a dialled call."""
        if self.registered is None:
            return {"ok": False, "error": "no terminal registered"}
        conference = str(req.get("conference", ""))
        if not conference:
            return {"ok": False, "error": "give a conference"}
        return await self.send_setup(req, conference, conference, "fake rtc server MCU")

    async def send_setup(self, req, caller, conference, product):
        """A setup from "caller" to the registered terminal, naming that
        product; with a conference, its id as main_conf_id."""
        conn = self.conns.get(self.registered["conn"])
        if conn is None or not conn.open:
            return {"ok": False, "error": "the registration's connection is closed"}
        terminal = self.registered["party"]
        server_party = f"{caller}@{self.host}:{self.port}"
        callid = str(req.get("callid", "")) or secrets.token_hex(16)
        rate = int(req.get("rate", 1024))
        video = {"max-width": 1280, "max-height": 720, "max-fps": 30, "max-br": rate, "profile": "h264bp"}
        dual = {"max-width": 1920, "max-height": 1080, "max-fps": 30, "max-br": rate, "profile": "h264bp"}
        data = {"caller": str(req.get("name", caller)), "callee": user_part(terminal),
                "vendor": {"product": product, "version": "1.0"}, "custom": [],
                "mediacap": {"audio": {"pttype": "opus", "payload": 111, "samplerate": 48000},
                             "video": [{"pttype": "H264", "payload": 96, "cap": video}],
                             "dualvideo": [{"pttype": "H264", "payload": 97, "cap": dual}]},
                "conf_bitrate": rate, "mix": False, "meeting_type": "Speaking", "conf_scale": 192,
                "max_vmp_num": 1, "audio_joinconf": False, "term_set": {"rp_type": 0, "screen_num": 1},
                "call_priority": 0, "forward_count": 0}
        if conference:
            data["main_conf_id"] = conference
        msg = {"callid": callid, "msgid": "setup", "from": server_party, "to": terminal, "tsxver": 1, "cseq": 1,
               "data": data}
        # Kept as a terminal's setup is kept: "from" the terminal's side.
        self.calls[callid] = {"from": terminal, "to": server_party, "conn": conn.id, "cseq": 1}
        self.placed[callid] = False
        if req.get("name"):
            self.call_names[callid] = str(req["name"])  # the conference's name in its confinfo_ind
        text = compact(msg)
        if not await self.send_text(conn, text):
            return {"ok": False, "error": "no open connection", "text": text}
        return {"ok": True, "callid": callid, "text": text, "conn": conn.id}

    async def on_connect(self, conn, msg):
        """The terminal answered a call the fake placed: the meeting starts
        as for a dialled call."""
        callid = msg.get("callid", "")
        if self.placed.get(callid) is not False:
            return  # only recorded
        self.placed[callid] = True
        call = self.calls.get(callid)
        data = msg.get("data") if isinstance(msg.get("data"), dict) else {}
        if call is not None and isinstance(data.get("callee"), str) and data["callee"]:
            call["alias"] = data["callee"]  # the terminal answers under its own name
        if self.conference and call is not None:
            await self.assign_number(conn, {"callid": callid, "from": call["from"], "to": call["to"]})

    async def on_keepalive(self, conn, msg):
        out = header_of(msg, "keepalive_rsp")
        out["data"] = None
        await self.answer(conn, "keepalive", compact(out))

    async def on_bye(self, conn, msg):
        await self.end_call(msg.get("callid", ""))

    async def on_dropConference(self, conn, msg):
        """The chair ends the conference: acknowledged, then (scenario
        conference) the server ends it for everyone as an MCU does, with a bye
        "ChairDrop" on the call, and the meeting ends as with the peer's bye."""
        await self.send_auto_ack(conn, msg)
        callid = msg.get("callid", "")
        call = self.calls.get(callid)
        if not self.conference or call is None:
            return
        call["cseq"] += 1
        out = {"callid": callid, "msgid": "bye", "from": call["to"], "to": call["from"],
               "cseq": call["cseq"], "data": {"reason": "ChairDrop"}}
        await self.send_text(conn, compact(out))
        await self.end_call(callid)

    async def end_call(self, callid):
        self.calls.pop(callid, None)
        self.placed.pop(callid, None)
        if self.conference:  # the meeting ends with the call
            self.pub.clear()
            self.sub_offer = None
            self.sub_mids.clear()
            self.sub_answers.clear()
            self.sub_pending.clear()
            for peer in self.all_peers():  # the next meeting starts on new connections
                for pc in ("publish", "subscribe"):
                    await peer.call({"cmd": "close", "pc": pc})
            if self.slides is not None:
                await self.slides.call({"cmd": "close", "pc": "publish"})
            self.sub_peer = None
            for ter in self.room.values():  # what the chair set lasts the meeting
                ter.mute = ter.quiet = False
            self.record_type = self.record_mode = 0
            self.recorder = self.recorder_held = None
            self.chair = self.speaker = None

    # -- conference --------------------------------------------------------

    async def send_auto_ack(self, conn, msg):
        if not msg.get("branch"):
            return
        out = header_of(msg, "auto_ack")
        out["data"] = {"str": msg.get("msgid", "")}
        await self.answer(conn, msg.get("msgid", ""), compact(out))

    async def on_transport_req(self, conn, msg):
        self.transports += 1
        out = header_of(msg, "transport_rsp")
        fingerprint = {"alg": "sha-256", "hash": fake_fingerprint(self.transports)}
        data = msg.get("data") if isinstance(msg.get("data"), dict) else {}
        if self.conference and isinstance(data.get("fingerprint"), dict):
            asked = data["fingerprint"]
            fingerprint = {"alg": asked.get("alg", ""), "hash": asked.get("hash", "")}
        out["data"] = {"transportid": f"tp-{self.transports}",
                       "serveraddr": {"ip": self.host, "port": 40000 + self.transports},
                       "reason": "success",
                       "fingerprint": fingerprint}
        await self.answer(conn, "transport_req", compact(out))

    async def on_sdp_puboffer(self, conn, msg):
        data = msg.get("data") if isinstance(msg.get("data"), dict) else {}
        if self.conference and self.pub_peer() is not None:
            await self.relay_puboffer(conn, msg, data)
            return
        sections = split_sdp(data.get("sdp", "") if isinstance(data.get("sdp"), str) else "")[1]
        infos = data.get("streaminfo") if isinstance(data.get("streaminfo"), list) else []
        answers, out_infos = [], []
        for i, section in enumerate(sections):
            answers.append(answer_section(section, self.ice_lines()))
            info = dict(infos[i]) if i < len(infos) and isinstance(infos[i], dict) else {}
            if self.conference:
                info["streamid"] = server_stream_id(section, i)
            elif not info.get("streamid"):
                info["streamid"] = f"pub-{sdp_mid(section) or i}"
            out_infos.append(info)
        out = header_of(msg, "sdp_pubanswer")
        out["data"] = {"transportid": data.get("transportid", ""), "bSlides": bool(data.get("bSlides", False)),
                       "sdp": session_header() + "".join(answers), "streaminfo": out_infos}
        await self.answer(conn, "sdp_puboffer", compact(out))

    async def on_subscribe(self, conn, msg):
        data = msg.get("data") if isinstance(msg.get("data"), dict) else {}
        if self.conference and self.pub_peer() is not None:
            await self.relay_subscribe(conn, msg, data)
            return
        streams = data.get("streaminfo") if isinstance(data.get("streaminfo"), list) else []
        branch = msg.get("branch", "")
        texts = []
        for i, stream in enumerate(streams):
            streamid = stream.get("streamid", "") if isinstance(stream, dict) else ""
            out = header_of(msg, "sdp_suboffer")
            if branch:
                out["branch"] = branch if len(streams) == 1 else f"{branch}+{i + 1}"
            out["data"] = {"transportid": data.get("transportid", ""), "bSlides": False,
                           "sdp": session_header() + offer_section(f"s{i}", self.ice_lines(), 1000 + i),
                           "streaminfo": [{"streamid": streamid}]}
            texts.append(compact(out))
        for text in texts:
            await self.answer(conn, "subscribe", text)

    async def on_sdp_subanswer(self, conn, msg):
        if not (self.conference and self.sub_peer is not None):
            return  # only recorded
        data = msg.get("data") if isinstance(msg.get("data"), dict) else {}
        await self.relay_subanswer(data)

    async def on_streamlist_req(self, conn, msg):
        if not self.conference:
            return  # only recorded
        out = header_of(msg, "streamlist_rsp")
        out["data"] = {"bEnd": True, "status": "connected", "streaminfo": self.remote_streams()}
        await self.answer(conn, "streamlist_req", compact(out))

    # -- the meeting (scenario conference) ---------------------------------

    async def assign_number(self, conn, setup):
        """termnumber_assign of the terminal's label, after the connect."""
        callid = setup.get("callid", "")
        out = {"callid": callid, "msgid": "termnumber_assign", "from": setup.get("to", ""),
               "to": setup.get("from", ""), "branch": new_branch()}
        call = self.calls.get(callid)
        if call is not None:
            call["cseq"] += 1
            out["cseq"] = call["cseq"]
        mcu, mt = self.term_label
        out["data"] = {"mcu": mcu, "mt": mt, "ssrc": 0}
        await self.send_text(conn, compact(out))
        if self.conf_info_on_join:
            # The meeting as it stands (a discussion: everyone may speak), as a server tells a terminal
            # that has just joined.
            await self.push("simpleConfInfo_ind", self.current_conf_info())

    def remote_streams(self):
        """The streams of the room's terminals in the meeting: one audio and
        one video each."""
        return [stream for ter in self.room.values() if ter.present for stream in ter.streams()]

    def remote_kind(self, streamid):
        ter = self.stream_owner(streamid)
        if ter is None:
            return None
        return next(s["mediatype"] for s in ter.streams() if s["streamid"] == streamid)

    # -- the room (scenario conference) ------------------------------------

    def build_room(self, args):
        """The other terminals of the meeting, by label: the --remote-label
        terminal (with --media-peer's process), or the --room-peer terminals,
        each with its own process; --room-late ones join later."""
        room = {}
        if not args.room_peer:
            room[self.remote_label] = RoomTerminal(self.remote_label, self.peer, True)
            return room
        late = {parse_label(text) for text in args.room_late}
        for text in args.room_peer:
            label_text, _, path = text.partition("=")
            label = parse_label(label_text)
            room[label] = RoomTerminal(label, MediaPeerChild(path) if path else None, label not in late)
        return room

    def all_peers(self):
        peers = [self.peer] if self.peer is not None else []
        return peers + [t.peer for t in self.room.values() if t.peer is not None and t.peer is not self.peer]

    def pub_peer(self):
        """The peer that takes the terminal's publish (the room forwards it to
        the others): --media-peer, else the first room terminal's."""
        peers = self.all_peers()
        return peers[0] if peers else None

    def peer_for(self, req):
        """The peer a "peer" command names by "label" ("MCU,MT"); else the
        publish peer, or with "role" "subscribe" the meeting's receive one."""
        if req.get("label"):
            ter = self.room.get(parse_label(str(req["label"])))
            return ter.peer if ter is not None else None
        if req.get("role") == "subscribe":
            return self.sub_peer
        if req.get("role") == "slides":
            return self.slides
        return self.pub_peer()

    async def slides_peer(self):
        """The peer of the slides publish: a second process of --media-peer,
        started at the first slides offer (None when it does not start)."""
        program = self.args.media_peer or self.slides_program
        if self.slides is None and program:
            peer = MediaPeerChild(program)
            try:
                await peer.start()
            except Exception as e:  # reported by the offer that needed it
                LOG.error("slides peer: %s", e)
                await peer.stop()
                return None
            self.slides = peer
        return self.slides

    def stream_owner(self, streamid):
        for ter in self.room.values():
            if ter.present and any(s["streamid"] == streamid for s in ter.streams()):
                return ter
        return None

    def own_entry(self):
        """This terminal's entry in the server's terminal lists: listed under
        the name it calls (or answers) the meeting with, as a server lists
        it; its number when it gave none."""
        mcu, mt = self.term_label
        party = self.registered["party"] if self.registered else self.user
        callid, _ = self.meeting()
        alias = self.calls[callid].get("alias", "") if callid else ""
        return {"label": {"mcu": mcu, "mt": mt}, "alias": alias or user_part(party), "e164": user_part(party),
                "addr": {"ip": "127.0.0.1", "port": 0}, "ssrc": 0, "subtype": 0, "audio_joinconf": False}

    def meeting(self):
        """(callid, conn) of the meeting: the newest call."""
        if not self.calls:
            return None, None
        callid = list(self.calls)[-1]
        return callid, self.conns.get(self.calls[callid]["conn"])

    def conf_e164(self):
        callid, _ = self.meeting()
        call = self.calls.get(callid) if callid else None
        return user_part(call["to"]) if call else ""

    async def push(self, msgid, data):
        """A message of the server to the terminal in the meeting (from/to of
        the call, a fresh branch, the call's next cseq); the text, or None."""
        callid, conn = self.meeting()
        if callid is None or conn is None or not conn.open:
            return None
        call = self.calls[callid]
        call["cseq"] += 1
        text = compact({"callid": callid, "msgid": msgid, "from": call["to"], "to": call["from"],
                        "branch": new_branch(), "cseq": call["cseq"], "data": data})
        return text if await self.send_text(conn, text) else None

    def room_terminal(self, req):
        ter = self.room.get(parse_label(str(req.get("label", ""))))
        if ter is None:
            raise ValueError(f"no room terminal {req.get('label')!r}")
        return ter

    async def room_join(self, req):
        """A terminal joins: terminallist_notify, then streamlist_notify of its streams."""
        ter = self.room_terminal(req)
        ter.present = True
        texts = [await self.push("terminallist_notify", {"bEnd": True, "status": "connected",
                                                         "terminfo": [ter.entry()]}),
                 await self.push("streamlist_notify", {"bEnd": True, "status": "connected",
                                                       "streaminfo": ter.streams()})]
        return {"ok": None not in texts, "texts": texts}

    async def room_add(self, req):
        """The "add" command: a terminal that was not in the room ("label")
        joins it, listed only (no media peer of its own), as "join" does for
        a terminal of --room-peer."""
        label = parse_label(str(req.get("label", "")))
        if label in self.room:
            return {"ok": False, "error": f"room terminal {req.get('label')!r} is there already"}
        self.room[label] = RoomTerminal(label, None, False)
        return await self.room_join(req)

    async def room_leave(self, req):
        """A terminal leaves (left_reason "reason", default 1): terminallist_notify
        disconnected, then streamlist_notify of its streams gone."""
        ter = self.room_terminal(req)
        streams = ter.streams()
        ter.present = False
        texts = [await self.push("terminallist_notify", {"bEnd": True, "status": "disconnected",
                                                         "left_reason": int(req.get("reason", 1)),
                                                         "terminfo": [ter.entry()]}),
                 await self.push("streamlist_notify", {"bEnd": True, "status": "disconnected",
                                                       "streaminfo": streams})]
        return {"ok": None not in texts, "texts": texts}

    async def room_sub_error(self, req):
        """The next subscription of "streamid" is answered with subscribe_error "reason"."""
        self.sub_errors[str(req["streamid"])] = str(req.get("reason", "producer_not_exist"))
        return {"ok": True}

    async def room_play(self, req):
        """A server message of the meeting, by its wire name ("msg"), with the
        body a server sends; "data" replaces the body's keys it names."""
        name = str(req.get("msg", ""))
        builder = getattr(self, "body_" + name, None)
        if builder is None:
            return {"ok": False, "error": f"no body for {name!r}"}
        data = builder(req)
        if isinstance(req.get("data"), dict):
            data = dict(data or {})
            data.update(req["data"])
        text = await self.push(name, data)
        return {"ok": text is not None, "text": text}

    # Bodies of the server's messages (every key a server writes).

    def label_of(self, req, key="label", default=None):
        if req.get(key):
            mcu, mt = parse_label(str(req[key]))
        else:
            mcu, mt = default or self.term_label
        return {"mcu": mcu, "mt": mt}

    def first_room_label(self):
        for label, ter in self.room.items():
            if ter.present:
                return label
        return self.remote_label

    def body_applyChair_rsp(self, req):
        return {"result": str(req.get("result", self.chair_answer))}

    def body_makeTerMute_cmd(self, req):
        return {"label": self.label_of(req), "bturnon": bool(req.get("on", True)),
                "bforbid": bool(req.get("forbid", False)), "bchaircmd": True}

    def body_makeTerQuiet_cmd(self, req):
        return self.body_makeTerMute_cmd(req)

    def speak_chair(self, req):
        speaker = self.label_of(req, "speaker", self.first_room_label())
        ter = self.room.get((speaker["mcu"], speaker["mt"]))
        return {"speak": speaker, "chair": self.label_of(req, "chair"),
                "speak_streamid": f"remote-video-{speaker['mt']}" if ter is not None else ""}

    def current_conf_info(self):
        """simpleConfInfo_ind of the meeting as it stands: its chair and speaker
        (0,0 for none) and the speaker's video stream."""
        speaker = self.speaker or (0, 0)
        chair = self.chair or (0, 0)
        streamid = self.video_stream_of(speaker) if self.speaker else ""
        return {"basic": {"speak": {"mcu": speaker[0], "mt": speaker[1]}, "chair": {"mcu": chair[0], "mt": chair[1]},
                          "speak_streamid": streamid},
                "mixMod": 1, "vmpMod": 0, "streamids": [{"streamid": streamid}] if streamid else []}

    def body_simpleConfInfo_ind(self, req):
        basic = self.speak_chair(req)
        ids = [{"streamid": basic["speak_streamid"]}] if basic["speak_streamid"] else []
        return {"basic": basic, "mixMod": 1, "vmpMod": 0, "streamids": ids}

    def body_confinfo_ind(self, req):
        present = [t for t in self.room.values() if t.present]
        callid, _ = self.meeting()
        name = self.call_names.get(callid, self.conf_name) if callid else self.conf_name
        return {"start_time": dict(self.conf_start),
                "duration": self.conf_duration, "conf_bitrate": 1024, "confname": name,
                "confe164": self.conf_e164(), "confpwd": "", "bconfdumb": False, "bconfclosed": False,
                "broadcast": False, "openmod": 1, "dualmod": self.dual_mode, "conftype": 1, "record_type": self.record_type,
                "record_mode": self.record_mode,
                "mix_param": {"mixMod": 1, "label_info": [{"mcu": t.label[0], "mt": t.label[1]} for t in present],
                              "max_mt_num": 8},
                "conf_scale": 192, "basic": self.speak_chair(req)}

    def body_applySpeaker_ind(self, req):
        label = self.label_of(req, "label", self.first_room_label())
        return {"label": label, "streamid": self.video_stream_of((label["mcu"], label["mt"]))}

    def body_applyChair_ind(self, req):
        return self.label_of(req, "label", self.first_room_label())

    def body_changeMeeting_cmd(self, req):
        return {"meeting_type": str(req.get("type", "Audience"))}

    def body_specSpeaker_ind(self, req):
        return None  # no body: the header alone

    def body_cancelSpeaker_ind(self, req):
        return None

    def body_cancelChair_ind(self, req):
        return None

    def body_confPassword_req(self, req):
        return None

    def body_termStatusList_notify(self, req):
        return {"bEnd": True, "mtstatus": [t.status() for t in self.room.values() if t.present]}

    def video_stream_of(self, label):
        """The video stream id of a terminal: a room terminal's own, or this
        terminal's first published video stream ("" before it publishes)."""
        if label == self.term_label:
            return next((server_stream_id(x, i) for pub in self.pub.values()
                         for i, x in enumerate(pub["sections"].values()) if sdp_kind(x) == "video"), "")
        ter = self.room.get(label)
        return f"remote-video-{label[1]}" if ter is not None else ""

    def body_subscribe_error(self, req):
        return {"transportid": str(req.get("transportid", "")), "streamid": str(req.get("streamid", "")),
                "reason": str(req.get("reason", "producer_not_exist"))}

    def body_flowctrl_cmd(self, req):
        streamid = str(req.get("streamid", ""))
        if not streamid:
            streamid = next((server_stream_id(x, i) for pub in self.pub.values()
                             for i, x in enumerate(pub["sections"].values()) if sdp_kind(x) == "video"), "")
        return {"flowinfo": [{"bitrate": int(req.get("bitrate", 512)), "bsendflow": True, "streamid": streamid}]}

    def body_fecc_msg(self, req):
        return {"fecc": {"bcmemsg": False, "action": int(req.get("action", 1)),
                         "argument": int(req.get("argument", 2)), "timeout": int(req.get("timeout", 3))},
                "srclabel": self.label_of(req, "src", self.first_room_label()), "dstlabel": self.label_of(req, "dst")}

    def body_custom_msg(self, req):
        return {"type": str(req.get("kind", "Transparent_channel_msg")), "value": str(req.get("value", ""))}

    def labels_of(self, req):
        """The labels a command names ("labels": ["MCU,MT", ...]), else the
        present room terminals'."""
        if isinstance(req.get("labels"), list):
            return [parse_label(str(text)) for text in req["labels"]]
        return [t.label for t in self.room.values() if t.present]

    def body_confWillEnd_ind(self, req):
        return {"time": int(req.get("time", 5))}

    def body_delayConfTime_rsp(self, req):
        return {"result": str(req.get("result", self.delay_answer))}

    def body_delayConfTime_ind(self, req):
        return {"time": int(req.get("time", 30))}

    def body_vmpParam_notify(self, req):
        members = [{"label": {"mcu": mcu, "mt": mt}, "id": i, "streamid": self.video_stream_of((mcu, mt))}
                   for i, (mcu, mt) in enumerate(self.labels_of(req))]
        return {"bforce": bool(req.get("force", False)), "vmp_publish": bool(req.get("publish", True)),
                "vmpmem": members, "vmpstyle": int(req.get("style", 2)), "vmpmod": int(req.get("mode", 1))}

    def body_seeBroadcast_cmd(self, req):
        label = self.label_of(req, "label", self.first_room_label())
        return {"bturnon": bool(req.get("on", True)), "bforce": bool(req.get("force", False)), "label": label,
                "streamid": self.video_stream_of((label["mcu"], label["mt"]))}

    def body_simpleMsg_ind(self, req):
        return {"msgtype": int(req.get("type", 0)), "msgspeed": int(req.get("speed", 1)),
                "rolltimes": int(req.get("times", 1)), "srclabel": self.label_of(req, "src", self.first_room_label()),
                "dstlabel": self.label_of(req, "dst"), "simplemsg": str(req.get("text", "a short message"))}

    def body_viplist_notify(self, req):
        entries = [self.room[label].entry() if label in self.room else self.own_entry()
                   for label in self.labels_of(req)]
        return {"bEnd": True, "status": "connected", "terminfo": entries}

    def body_inviteTerminal_error(self, req):
        return {"addr": {"ip": str(req.get("ip", "10.0.0.200")), "port": 0},
                "name": str(req.get("name", "unreachable terminal")), "reason": int(req.get("reason", 4))}

    def body_recordinfo_notify(self, req):
        if "record_type" in req:
            self.record_type = int(req["record_type"])
        if "record_mode" in req:
            self.record_mode = int(req["record_mode"])
        return {"record_type": self.record_type, "record_mode": self.record_mode}

    def recorder_entry(self, label):
        mcu, mt = label
        return {"label": {"mcu": mcu, "mt": mt}, "alias": "recorder", "e164": "",
                "addr": {"ip": "10.0.0.250", "port": 0}, "ssrc": 0, "subtype": RECORDER_SUBTYPE,
                "audio_joinconf": False}

    async def room_recorder(self, req):
        """The platform's recorder (a terminal without streams) joins ("on"
        true) or leaves the meeting; "hold" keeps its leaves back or lets a
        kept one go."""
        if "hold" in req:
            self.recorder_hold = bool(req["hold"])
            held = self.recorder_held
            if self.recorder_hold or held is None:
                return {"ok": True, "held": held is not None}
            self.recorder_held = None
            return await self.room_recorder(held)
        label = parse_label(str(req.get("label", "192,9")))
        on = bool(req.get("on", True))
        if on:
            self.recorder_held = None  # it never left
        elif self.recorder_hold:
            self.recorder_held = dict(req)
            return {"ok": True, "held": True}
        data = {"bEnd": True, "status": "connected" if on else "disconnected", "terminfo": [self.recorder_entry(label)]}
        if not on:
            data["left_reason"] = int(req.get("reason", 1))
        self.recorder = label if on else None
        text = await self.push("terminallist_notify", data)
        return {"ok": text is not None, "text": text}

    # Answers of the meeting's requests.

    async def on_terminallist_req(self, conn, msg):
        """The meeting's terminals (this one first), in pages of "list_num"."""
        if not self.conference:
            return
        data = msg.get("data") if isinstance(msg.get("data"), dict) else {}
        page = data.get("list_num") if isinstance(data.get("list_num"), int) and data["list_num"] > 0 else 16
        entries = [self.own_entry()] + [t.entry() for t in self.room.values() if t.present]
        for at in range(0, len(entries), page):
            out = header_of(msg, "terminallist_rsp")
            out["data"] = {"bEnd": at + page >= len(entries), "status": "connected",
                           "terminfo": entries[at:at + page]}
            await self.answer(conn, "terminallist_req", compact(out))

    async def on_confinfo_req(self, conn, msg):
        if not self.conference:
            return
        out = header_of(msg, "confinfo_ind")
        out["data"] = self.body_confinfo_ind({})
        await self.answer(conn, "confinfo_req", compact(out))

    async def on_applyChair_req(self, conn, msg):
        if not self.conference:
            return
        out = header_of(msg, "applyChair_rsp")
        out["data"] = self.body_applyChair_rsp({})
        granted = out["data"]["result"] == "granted"
        if granted:
            self.chair = self.term_label
        await self.answer(conn, "applyChair_req", compact(out))
        if granted:  # the chair holds every terminal's status (and, --chair-info, the meeting hears its chair)
            if self.chair_info:
                await self.push("simpleConfInfo_ind", self.current_conf_info())
            await self.push("termStatusList_notify", self.body_termStatusList_notify({}))

    async def chair_sets(self, msg, key):
        """A chair's mute ("mute") or quiet ("quiet") command for a present
        room terminal: set as "bturnon" says; the chair hears the new status."""
        if not self.conference or self.chair != self.term_label:
            return
        data = msg.get("data") if isinstance(msg.get("data"), dict) else {}
        label = data.get("label") if isinstance(data.get("label"), dict) else {}
        try:
            ter = self.room.get((int(label.get("mcu")), int(label.get("mt"))))
        except (TypeError, ValueError):
            ter = None
        if ter is None or not ter.present:
            LOG.info("%s: no present room terminal %s", msg.get("msgid"), label)
            return
        setattr(ter, key, bool(data.get("bturnon", True)))
        if key == "mute":
            await self.sound_of(ter)
        await self.push("termStatusList_notify", {"bEnd": True, "mtstatus": [ter.status()]})

    async def sound_of(self, ter):
        """A muted terminal's audio reaches the meeting as silence, as the
        room forwards it; unmuted, its sound again."""
        if self.sub_peer is None:
            return  # a later subscribe offers its audio as the mute says
        for s in ter.streams():
            if s["mediatype"] == "audio":
                reply = await self.sub_peer.call({"cmd": "sound", "stream": s["streamid"], "on": not ter.mute})
                if not reply.get("ok"):
                    LOG.error("the sound of %s: %s", s["streamid"], reply.get("error"))

    async def on_makeTerMute_cmd(self, conn, msg):
        await self.chair_sets(msg, "mute")

    async def on_makeTerQuiet_cmd(self, conn, msg):
        await self.chair_sets(msg, "quiet")

    async def on_cancelChair_ind(self, conn, msg):
        """The chair gives the chair back: the server's cancelChair_ind."""
        if not self.conference or self.chair != self.term_label:
            return
        self.chair = None
        await self.push("cancelChair_ind", None)
        if self.chair_info:
            await self.push("simpleConfInfo_ind", self.current_conf_info())

    async def on_specSpeaker_req(self, conn, msg):
        """A terminal made the speaker: specSpeaker_rsp, then the meeting's
        simpleConfInfo_ind (and specSpeaker_ind to this terminal when it is
        the one)."""
        if not self.conference:
            return
        data = msg.get("data") if isinstance(msg.get("data"), dict) else {}
        try:
            label = (int(data.get("mcu")), int(data.get("mt")))
        except (TypeError, ValueError):
            label = None
        ter = self.room.get(label) if label is not None else None
        granted = label == self.term_label or (ter is not None and ter.present)
        out = header_of(msg, "specSpeaker_rsp")
        out["data"] = {"result": "granted" if granted else "denied"}
        await self.answer(conn, "specSpeaker_req", compact(out))
        if not granted:
            return
        speaker = {"mcu": label[0], "mt": label[1]}
        self.speaker = label
        chair = {"mcu": self.chair[0], "mt": self.chair[1]} if self.chair else {"mcu": 0, "mt": 0}
        streamid = self.video_stream_of(label)
        await self.push("simpleConfInfo_ind", {
            "basic": {"speak": speaker, "chair": chair, "speak_streamid": streamid},
            "mixMod": 1, "vmpMod": 0, "streamids": [{"streamid": streamid}] if streamid else []})
        if label == self.term_label:
            await self.push("specSpeaker_ind", None)

    async def on_applySpeaker_req(self, conn, msg):
        """An application to speak goes to the chair: to this terminal only
        while it holds the chair."""
        if not self.conference or self.chair != self.term_label:
            return
        mcu, mt = self.term_label
        await self.push("applySpeaker_ind", {"label": {"mcu": mcu, "mt": mt},
                                             "streamid": self.video_stream_of(self.term_label)})

    async def on_changeMeeting_req(self, conn, msg):
        """An audience member asks to move into the meeting: the chair's
        answer, changeMeeting_rsp (--change-meeting-answer); once granted the
        server moves it, changeMeeting_cmd "Speaking"."""
        if not self.conference:
            return
        out = header_of(msg, "changeMeeting_rsp")
        out["data"] = {"result": str(self.change_meeting_answer)}
        await self.answer(conn, "changeMeeting_req", compact(out))
        if out["data"]["result"] == "granted":
            await self.push("changeMeeting_cmd", {"meeting_type": "Speaking"})

    async def on_delayConfTime_req(self, conn, msg):
        """A prolongation: delayConfTime_rsp (--delay-answer); once granted the
        meeting hears delayConfTime_ind with the minutes added."""
        if not self.conference:
            return
        data = msg.get("data") if isinstance(msg.get("data"), dict) else {}
        out = header_of(msg, "delayConfTime_rsp")
        out["data"] = self.body_delayConfTime_rsp({})
        await self.answer(conn, "delayConfTime_req", compact(out))
        if out["data"]["result"] == "granted":
            minutes = data.get("time") if isinstance(data.get("time"), int) else 0
            await self.push("delayConfTime_ind", {"time": minutes})

    async def on_dropTerminal(self, conn, msg):
        """The chair drops a terminal of the room: it leaves the meeting."""
        if not self.conference:
            return
        data = msg.get("data") if isinstance(msg.get("data"), dict) else {}
        try:
            label = (int(data.get("mcu")), int(data.get("mt")))
        except (TypeError, ValueError):
            return
        ter = self.room.get(label)
        if ter is None or not ter.present:
            LOG.info("dropTerminal: no present room terminal %s", label)
            return
        await self.room_leave({"label": f"{label[0]},{label[1]}", "reason": 1})

    async def on_confPassword_rsp(self, conn, msg):
        """The conference password: a wrong one is asked for again."""
        if not self.conference or not self.conf_password:
            return
        data = msg.get("data") if isinstance(msg.get("data"), dict) else {}
        if data.get("confpwd") != self.conf_password:
            LOG.info("confPassword_rsp: wrong password, asked again")
            await self.push("confPassword_req", None)

    async def on_custom_msg(self, conn, msg):
        """Transparent-channel requests and the conference-information
        subscription: their pushes come back as custom_msg."""
        if not self.conference:
            return
        data = msg.get("data") if isinstance(msg.get("data"), dict) else {}
        kind = data.get("type", "")
        try:
            value = json.loads(data.get("value", ""))
        except (TypeError, ValueError):
            LOG.info("custom_msg: the value is no JSON")
            return
        if not isinstance(value, dict):
            return
        answer = None
        if kind == "Transparent_channel_msg" and value.get("type") == "GetRangeTerlistReq":
            answer = {"type": "GetRangeTerlistRsp", "id": value.get("id", 1), "conf_164": self.conf_e164(),
                      "body": self.range_terlist(value.get("body") if isinstance(value.get("body"), dict) else {})}
        elif kind == "Transparent_channel_msg" and value.get("type") == "ConfStatusReq":
            # The conference's state and head count: every present terminal and this one.
            present = sum(1 for t in self.room.values() if t.present) + 1
            answer = {"type": "ConfStatusRsp", "id": value.get("id", 1), "conf_164": self.conf_e164(),
                      "body": {"conf_mute": 0, "isbanmtcancelmute": 0, "watermark": 0, "audience_num": present}}
        elif kind == "confinfo_subscribe" and value.get("type") == "Subscribe":
            present = sum(1 for t in self.room.values() if t.present) + 1
            body = {"conf_164": self.conf_e164(), "online_mt_num": present, "online_audience_num": 0}
            answer = {"type": "PushSubscribeDate", "body": json.dumps(body, separators=(",", ":"))}
        if answer is None:
            return
        text = json.dumps(answer, indent=3)
        out = header_of(msg, "custom_msg")
        out["data"] = {"type": kind, "value": text}
        await self.answer(conn, "custom_msg", compact(out))

    def main_conf_terminals(self):
        """The main conference's terminals in order, as (entry, online). With
        --main-conf-size the meeting hangs under a main conference of that
        many terminals, the first half online; without, the meeting is its
        own main conference: this terminal and the room's terminals, online
        while they are present."""
        if self.main_conf_size > 0:
            out = []
            for i in range(self.main_conf_size):
                mt = 100 + i
                out.append(({"label": {"mcu": 1, "mt": mt}, "alias": f"main {mt}", "e164": f"{5000 + mt}",
                             "ssrc": 7000 + mt, "addr": {"ip": f"10.1.{mt // 256}.{mt % 256}"}},
                            i < (self.main_conf_size + 1) // 2))
            return out
        return [(self.own_entry(), True)] + [(t.entry(), t.present) for t in self.room.values()]

    def range_terlist(self, body):
        """The main conference's terminals [start, end] ("status" 1 online, 2
        offline, else both), as the server sends them: a JSON text, zlib
        compressed, in Base64."""
        terminals = self.main_conf_terminals()
        last = len(terminals) - 1
        start = body.get("start", 0) if isinstance(body.get("start"), int) else 0
        end = body.get("end", last) if isinstance(body.get("end"), int) else last
        want = body.get("status", 0)
        items = []
        for i in range(max(start, 0), min(end, last) + 1):
            entry, online = terminals[i]
            if (want == 1 and not online) or (want == 2 and online):
                continue
            items.append({"label": entry["label"], "displayname": entry["alias"], "e164": entry["e164"],
                          "status": 1 if online else 0, "ssrc": entry.get("ssrc", 0), "mtcsrc": "",
                          "addr": {"ip": entry["addr"]["ip"]}, "audio_joinconf": 0, "subtype": 0})
        text = json.dumps({"bEnd": True, "terminfo": items}, separators=(",", ":"))
        return base64.b64encode(zlib.compress(text.encode())).decode()

    async def relay_puboffer(self, conn, msg, data):
        """A partial publish offer joined into the complete one, answered by
        the media peer; the answer's sections of the offered mids go back."""
        tpid = data.get("transportid", "")
        session, sections = split_sdp(data.get("sdp", "") if isinstance(data.get("sdp"), str) else "")
        infos = data.get("streaminfo") if isinstance(data.get("streaminfo"), list) else []
        pub = self.pub.setdefault(tpid, {"session": "", "sections": {}})
        pub["session"] = without_group(session)
        for section in sections:
            pub["sections"][sdp_mid(section)] = section  # a known mid keeps its place
        offer = pub["session"] + bundle_line(pub["sections"]) + "".join(pub["sections"].values())
        slides = bool(data.get("bSlides", False)) and bool(self.args.media_peer or self.slides_program)
        peer = (await self.slides_peer()) if slides else self.pub_peer()
        if peer is None:
            LOG.error("publish offer of %s: no slides peer", tpid)
            return
        reply = await peer.call({"cmd": "answer_publish", "sdp": offer, "mode": "sfu"})
        if not reply.get("ok"):
            LOG.error("publish offer of %s: the media peer gave no answer: %s", tpid, reply.get("error"))
            return
        answer_session, answer_sections = split_sdp(reply.get("sdp", ""))
        by_mid = {sdp_mid(section): section for section in answer_sections}
        answers, out_infos = [], []
        for i, section in enumerate(sections):
            mid = sdp_mid(section)
            if mid not in by_mid:
                LOG.error("publish offer of %s: the peer's answer has no mid %r", tpid, mid)
                return
            answers.append(by_mid[mid])
            info = dict(infos[i]) if i < len(infos) and isinstance(infos[i], dict) else {}
            info["streamid"] = server_stream_id(section, i)
            out_infos.append(info)
        out = header_of(msg, "sdp_pubanswer")
        out["data"] = {"transportid": tpid, "bSlides": bool(data.get("bSlides", False)),
                       "sdp": with_fingerprint(without_group(answer_session), answers) + "".join(answers),
                       "streaminfo": out_infos}
        await self.answer(conn, "sdp_puboffer", compact(out))

    async def relay_subscribe(self, conn, msg, data):
        """The media peer offers the subscribed streams; one sdp_suboffer each."""
        streams = data.get("streaminfo") if isinstance(data.get("streaminfo"), list) else []
        ids = [s.get("streamid", "") if isinstance(s, dict) else "" for s in streams]
        asked = list(ids)  # the request's order: branch "+i" names stream i of it, refused or not
        refused = [i for i in ids if i in self.sub_errors or self.listed_refused(i)]
        for streamid in refused:  # the server cannot deliver it: subscribe_error
            out = header_of(msg, "subscribe_error")
            if msg.get("branch") and len(ids) > 1:
                out["branch"] = f"{msg['branch']}+{ids.index(streamid) + 1}"
            reason = self.sub_errors.pop(streamid) if streamid in self.sub_errors else "producer_not_exist"
            out["data"] = {"transportid": data.get("transportid", ""), "streamid": streamid, "reason": reason}
            await self.answer(conn, "subscribe", compact(out))
        ids = [i for i in ids if i not in refused]
        if not ids:
            return
        if self.sub_peer is None:  # the meeting's receive connection goes to the first owner's peer
            owner = self.stream_owner(ids[0])
            self.sub_peer = (owner.peer if owner is not None and owner.peer is not None else self.pub_peer())
        tracks = []
        for streamid in ids:
            kind = self.remote_kind(streamid)
            if kind is None:
                LOG.error("subscribe: unknown stream %r", streamid)
                continue
            if streamid not in self.sub_mids:
                track = {"kind": kind, "stream": streamid}
                if kind == "audio":  # a muted terminal's audio is silence
                    owner = self.stream_owner(streamid)
                    track["sound"] = not (owner is not None and owner.mute)
                tracks.append(track)
        # The peer's packets reach the terminal as they are (no server in
        # between rewrites them): the peer numbers its header extensions as
        # the server's offer names them, so the numbers on the wire are the
        # ones the terminal registered.
        reply = await self.sub_peer.call({"cmd": "offer_subscribe", "tracks": tracks, "ice_restart": False,
                                          "extmap": SERVER_EXTMAP})
        if not reply.get("ok"):
            LOG.error("subscribe: the media peer made no offer: %s", reply.get("error"))
            return
        session, sections = split_sdp(reply.get("sdp", ""))
        # As the RTC server offers: the DTLS fingerprint at session level (the
        # adapter keeps the session's and drops the section's of the first offer).
        session = with_fingerprint(without_group(session), sections)
        self.sub_offer = {"session": session, "sections": [(sdp_mid(x), x) for x in sections]}
        self.sub_applied = False
        for media in reply.get("media", []):
            if media.get("active") and media.get("stream"):
                self.sub_mids[media["stream"]] = media.get("mid", "")
        by_mid = dict(self.sub_offer["sections"])
        branch = msg.get("branch", "")
        texts = []
        # The offer is taken once every section sent now, and every one never answered, has its answer.
        self.sub_pending = {mid for mid, _ in self.sub_offer["sections"] if mid not in self.sub_answers}
        for i, streamid in enumerate(ids):
            section = by_mid.get(self.sub_mids.get(streamid))
            if section is None:
                LOG.error("subscribe: the peer's offer has no section of %r", streamid)
                continue
            self.sub_pending.add(self.sub_mids.get(streamid))
            out = header_of(msg, "sdp_suboffer")
            if branch:
                out["branch"] = branch if len(asked) == 1 else f"{branch}+{asked.index(streamid) + 1}"
            out["data"] = {"transportid": data.get("transportid", ""), "bSlides": False,
                           "sdp": self.sub_offer["session"] + server_extmaps(without_mid_extension(section)),
                           "streaminfo": [{"streamid": streamid}]}
            texts.append(compact(out))
        for text in texts:
            await self.answer(conn, "subscribe", text)

    def listed_refused(self, streamid):
        """With --listed-sub-error: the stream is a present listed-only terminal's."""
        if not self.listed_sub_error:
            return False
        owner = self.stream_owner(streamid)
        return owner is not None and owner.peer is None

    def room_state(self):
        """The meeting as the room holds it (the "room_state" command)."""
        text = lambda label: f"{label[0]},{label[1]}" if label else ""  # noqa: E731
        present = [t for t in self.room.values() if t.present]
        return {"chair": text(self.chair), "speaker": text(self.speaker), "recorder": text(self.recorder),
                "record_type": self.record_type, "present": [text(t.label) for t in present],
                "muted": [text(t.label) for t in present if t.mute],
                "quiet": [text(t.label) for t in present if t.quiet]}

    def sub_offer_extmaps(self, mid):
        """The media peer's own header extension ids (URI -> id) of its offered section `mid`."""
        section = dict(self.sub_offer["sections"]).get(mid, "") if self.sub_offer else ""
        return {uri: ext_id for ext_id, uri in extmap_lines(section)}

    async def relay_subanswer(self, data):
        """The answer's sections back under the peer's mids; once every
        section of the peer's offer is answered, the peer takes the answer."""
        session, sections = split_sdp(data.get("sdp", "") if isinstance(data.get("sdp"), str) else "")
        infos = data.get("streaminfo") if isinstance(data.get("streaminfo"), list) else []
        if self.sub_offer is None:
            LOG.error("subscribe answer without a subscribe offer")
            return
        waiting = [mid for mid, _ in self.sub_offer["sections"] if mid in self.sub_pending]
        for i, section in enumerate(sections):
            info = infos[i] if i < len(infos) and isinstance(infos[i], dict) else {}
            mid = self.sub_mids.get(info.get("streamid", ""))
            if mid is None and waiting:
                mid = waiting[0]  # no stream id: the oldest section waiting
            if mid is None:
                LOG.error("subscribe answer: section %d belongs to no offered stream", i)
                continue
            if mid in waiting:
                waiting.remove(mid)
            self.sub_pending.discard(mid)
            self.sub_answers[mid] = with_mid(peer_extmaps(section, self.sub_offer_extmaps(mid)), mid)
        if waiting:
            LOG.info("subscribe answer: sections %s still unanswered", waiting)
            return
        if self.sub_applied:
            # One answer per offer: a late answer (of an offer the peer made
            # again) is kept for the next offer.
            LOG.info("subscribe answer: the peer's offer is answered already; kept for the next one")
            return
        self.sub_applied = True
        mids = [mid for mid, _ in self.sub_offer["sections"]]
        answer = (with_session_lines(without_group(session)) + bundle_line(mids)
                  + "".join(self.sub_answers[mid] for mid in mids))
        reply = await self.sub_peer.call({"cmd": "answer_subscribe", "sdp": answer})
        if not reply.get("ok"):
            LOG.error("subscribe answer: the media peer refused it: %s", reply.get("error"))

    async def on_restartICE_req(self, conn, msg):
        data = msg.get("data") if isinstance(msg.get("data"), dict) else {}
        self.ice += 1
        out = header_of(msg, "restartICE_rsp")
        out["data"] = {"transportid": data.get("transportid", ""), "ice_ufrag": f"ufrag{self.ice}r",
                       "ice_pwd": f"restartedpassword{self.ice:08d}"}
        await self.answer(conn, "restartICE_req", compact(out))

    def ice_lines(self):
        self.ice += 1
        return (f"a=ice-ufrag:fake{self.ice}\r\na=ice-pwd:fakepassword{self.ice:016d}\r\n"
                f"a=candidate:1 1 udp 2130706431 {self.host} {50000 + self.ice} typ host\r\n"
                "a=end-of-candidates\r\n")

    # -- control channel ---------------------------------------------------

    async def control(self, reader, writer):
        while True:
            line = await reader.readline()
            if not line:
                break
            try:
                req = json.loads(line)
                if not isinstance(req, dict):
                    raise ValueError("not an object")
                rsp = await self.command(req)
                await self.note()  # what the command changed (the recorder, a terminal) for room_state
            except Exception as e:  # a bad command answers an error, the fake goes on
                rsp = {"ok": False, "error": f"{type(e).__name__}: {e}"}
            writer.write((json.dumps(rsp) + "\n").encode())
            await writer.drain()
        writer.close()

    def select_frames(self, req):
        return [f for f in self.frames
                if ("msgid" not in req or f["msgid"] == req["msgid"]) and ("conn" not in req or f["conn"] == req["conn"])]

    async def command(self, req):
        cmd = req.get("cmd")
        timeout = float(req.get("timeout", 10))
        if cmd == "frames":
            return {"ok": True, "frames": self.select_frames(req)}
        if cmd == "wait":
            count = int(req.get("count", 1))
            ok = await self.wait_for(lambda: len(self.select_frames(req)) >= count, timeout)
            frames = self.select_frames(req)
            if not ok:
                return {"ok": False, "error": f"{len(frames)} of {count} {req.get('msgid')} frames", "frames": frames}
            return {"ok": True, "frames": frames}
        if cmd == "count":
            return {"ok": True, "count": len(self.select_frames(req))}
        if cmd == "peer":
            peer = self.peer_for(req)
            if peer is None:
                return {"ok": False, "error": "no such media peer (--media-peer, --room-peer)"}
            reply = await peer.call(req["request"], float(req.get("timeout", 60)))
            return {"ok": True, "reply": reply}
        if cmd in ("join", "leave", "play", "sub_error", "recorder"):
            return await getattr(self, "room_" + cmd)(req)
        if cmd == "conns":
            return {"ok": True, "open": [c.id for c in self.conns.values() if c.open], "total": self.total}
        if cmd == "wait_conns":
            total = int(req["total"])
            ok = await self.wait_for(lambda: self.total >= total, timeout)
            return {"ok": ok, "total": self.total, **({} if ok else {"error": f"{self.total} connections"})}
        if cmd == "wait_closed":
            cid = int(req["conn"])
            ok = await self.wait_for(lambda: cid in self.conns and not self.conns[cid].open, timeout)
            return {"ok": ok, **({} if ok else {"error": f"conn {cid} still open or unknown"})}
        if cmd == "send":
            if "text" in req:
                text = req["text"]
                conn = self.conn_for(req.get("conn"))
            else:
                msg = dict(req["msg"])
                callid = msg.get("callid", "")
                call = self.calls.get(callid)
                if call is not None:
                    msg.setdefault("from", call["to"])
                    msg.setdefault("to", call["from"])
                    if msg.get("cseq") == "next":
                        call["cseq"] += 1
                        msg["cseq"] = call["cseq"]
                msg.setdefault("from", "")
                msg.setdefault("to", "")
                if msg.get("cseq") == "next":
                    msg["cseq"] = 1
                if msg.get("branch") == "new":
                    msg["branch"] = new_branch()
                msg.setdefault("data", None)
                text = compact(msg)
                conn = self.conn_for(req.get("conn"), callid)
            repeat, fragments = int(req.get("repeat", 1)), int(req.get("fragments", 1))
            if req.get("background"):
                async def flood():
                    for _ in range(repeat):
                        if not await self.send_text(conn, text, fragments):
                            break
                if conn is None or not conn.open:
                    return {"ok": False, "error": "no open connection", "text": text}
                self.background.append(asyncio.ensure_future(flood()))
                return {"ok": True, "text": text, "conn": conn.id}
            sent = True
            for _ in range(repeat):
                sent = await self.send_text(conn, text, fragments) and sent
            if not sent:
                return {"ok": False, "error": "no open connection", "text": text}
            return {"ok": True, "text": text, "conn": conn.id}
        if cmd in ("close", "abort"):
            conn = self.conn_for(req.get("conn"))
            if conn is None or not conn.open:
                return {"ok": False, "error": "no open connection"}
            LOG.info("%s conn=%d", cmd, conn.id)
            if cmd == "close":
                await conn.ws.close(code=int(req.get("code", 1000)))
            else:
                conn.ws.transport.abort()
            return {"ok": True, "conn": conn.id}
        if cmd == "fault":
            self.faults.append(FaultRule(req["rule"]))
            return {"ok": True}
        if cmd == "set":
            key = req["key"]
            if not hasattr(self, key) or key in ("conns", "frames", "changed", "args"):
                return {"ok": False, "error": f"unknown option {key!r}"}
            setattr(self, key, req["value"])
            return {"ok": True}
        if cmd == "call":
            return await self.place_call(req)
        if cmd == "call_conference":
            return await self.place_conference_call(req)
        if cmd == "add":
            return await self.room_add(req)
        if cmd == "room_state":
            want = req.get("wait") if isinstance(req.get("wait"), dict) else {}
            ok = await self.wait_for(lambda: all(self.room_state().get(k) == v for k, v in want.items()), timeout)
            return {"ok": ok, **self.room_state(), **({} if ok else {"error": f"the room is not {want}"})}
        if cmd == "slides_peer":
            if self.args.media_peer or self.slides is not None:
                return {"ok": False, "error": "the slides peer's program is set already"}
            self.slides_program = str(req.get("path", ""))
            return {"ok": bool(self.slides_program)}
        if cmd == "refuse":
            number = str(req.get("number", ""))
            if not number:
                return {"ok": False, "error": "no number"}
            if req.get("on", True):
                self.refused_numbers.add(number)
            else:
                self.refused_numbers.discard(number)
            return {"ok": True}
        if cmd == "quiet":
            self.answering = False
            return {"ok": True}
        return {"ok": False, "error": f"unknown command {cmd!r}"}


# ---------------------------------------------------------------------------
# SDP of the fake's answers and offers.

def split_sdp(text):
    """(session part, [m-sections]) of an SDP text."""
    first = text.find("m=")
    if first < 0:
        return text, []
    sections = []
    start = first
    while True:
        nxt = text.find("\r\nm=", start)
        if nxt < 0:
            sections.append(text[start:])
            break
        sections.append(text[start:nxt + 2])
        start = nxt + 2
    return text[:first], sections


def sdp_mid(section):
    for line in section.split("\r\n"):
        if line.startswith("a=mid:"):
            return line[6:]
    return ""


def session_header():
    return ("v=0\r\no=- 4611731400430051336 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n"
            "a=ice-lite\r\na=fingerprint:sha-256 " + fake_fingerprint(0) + "\r\n")


def sdp_kind(section):
    """"audio", "video", "application", ... of an m-section."""
    return section[2:].split(" ", 1)[0] if section.startswith("m=") else ""


def server_stream_id(section, index):
    """The server's id of a published stream."""
    return f"server-{sdp_kind(section) or 'media'}-{sdp_mid(section) or index}"


def without_group(session):
    return "".join(line + "\r\n" for line in session.split("\r\n") if line and not line.startswith("a=group:"))


def with_fingerprint(session, sections):
    """The session part with a session-level "a=fingerprint" line: the first
    section's when the session has none."""
    if "a=fingerprint:" in session:
        return session
    for section in sections:
        for line in section.split("\r\n"):
            if line.startswith("a=fingerprint:"):
                return session + line + "\r\n"
    return session


def bundle_line(mids):
    return "a=group:BUNDLE " + " ".join(mids) + "\r\n"


def with_session_lines(session):
    """A session part that starts as SDP must (v, o, s, t), its other lines kept."""
    lines = [line for line in session.split("\r\n") if line]
    defaults = ["v=0", "o=- 4611731400430051337 2 IN IP4 127.0.0.1", "s=-", "t=0 0"]
    head = [next((line for line in lines if line.startswith(d[:2])), d) for d in defaults]
    rest = [line for line in lines if line[:2] not in ("v=", "o=", "s=", "t=")]
    return "".join(line + "\r\n" for line in head + rest)


def with_mid(section, mid):
    return "".join((f"a=mid:{mid}" if line.startswith("a=mid:") else line) + "\r\n"
                   for line in section.split("\r\n") if line)


# The RTP header extension ids of the server's offers: those of the
# adapter's probator section (mid 1, abs-send-time 4, transport-cc 5,
# video-orientation 11, toffset 12) and the audio level; one numbering for
# the whole BUNDLE group, as a server keeps it.
SERVER_EXTMAP = {
    "urn:ietf:params:rtp-hdrext:sdes:mid": 1,
    "http://www.webrtc.org/experiments/rtp-hdrext/abs-send-time": 4,
    "http://www.ietf.org/id/draft-holmer-rmcat-transport-wide-cc-extensions-01": 5,
    "urn:ietf:params:rtp-hdrext:ssrc-audio-level": 10,
    "urn:3gpp:video-orientation": 11,
    "urn:ietf:params:rtp-hdrext:toffset": 12,
}


def extmap_lines(section):
    """(id, URI) of the a=extmap lines of a section."""
    out = []
    for line in section.split("\r\n"):
        if line.startswith("a=extmap:"):
            head, _, rest = line[9:].partition(" ")
            ext_id = head.split("/", 1)[0]
            if ext_id.isdigit():
                out.append((int(ext_id), rest.split(" ", 1)[0]))
    return out


def renumber_extmaps(section, ids):
    """The section with its header extensions renumbered by URI (ids: URI ->
    id); an extension without a number there is left out."""
    out = []
    for line in section.split("\r\n"):
        if not line:
            continue
        if line.startswith("a=extmap:"):
            head, _, rest = line[9:].partition(" ")
            uri = rest.split(" ", 1)[0]
            if uri not in ids:
                continue
            direction = head[len(head.split("/", 1)[0]):]
            line = f"a=extmap:{ids[uri]}{direction} {rest}"
        out.append(line)
    return "".join(line + "\r\n" for line in out)


def server_extmaps(section):
    """A media peer's offered section as the server offers it: the server's
    extension numbering (a BUNDLE group must not give one id two meanings)."""
    return renumber_extmaps(section, SERVER_EXTMAP)


def peer_extmaps(section, peer_ids):
    """An answer section back in the media peer's own extension numbering."""
    return renumber_extmaps(section, peer_ids)


def without_mid_extension(section):
    return "".join(line + "\r\n" for line in section.split("\r\n")
                   if line and not (line.startswith("a=extmap:") and line.endswith(" urn:ietf:params:rtp-hdrext:sdes:mid")))


def parse_label(text):
    mcu, _, mt = text.partition(",")
    return int(mcu), int(mt)


def fake_fingerprint(n):
    return ":".join(f"{(n * 7 + i) % 256:02X}" for i in range(32))


FLIP = {"a=sendonly": "a=recvonly", "a=recvonly": "a=sendonly"}


def answer_section(section, ice):
    """The fake's answer to one offered m-section: the same media and mid, the
    direction turned round, setup passive, the fake's ICE lines."""
    lines = [l for l in section.split("\r\n") if l]
    out = []
    for line in lines:
        if line.startswith(("a=ice-", "a=candidate", "a=end-of-candidates", "a=fingerprint", "a=ssrc",
                            "a=msid")):
            continue
        if line.startswith("a=setup:"):
            line = "a=setup:passive"
        line = FLIP.get(line, line)
        out.append(line)
    return "\r\n".join(out) + "\r\n" + ice


def offer_section(mid, ice, ssrc):
    return ("m=video 9 UDP/TLS/RTP/SAVPF 96\r\nc=IN IP4 127.0.0.1\r\na=rtpmap:96 H264/90000\r\n"
            "a=setup:actpass\r\n" + f"a=mid:{mid}\r\n" + ice + "a=sendonly\r\na=rtcp-mux\r\n"
            f"a=ssrc:{ssrc} cname:fake\r\n")


def shorten(text):
    text = text.rstrip("\n")
    if len(text) <= LOG_FRAME_LIMIT:
        return text
    return f"{text[:LOG_FRAME_LIMIT]}... ({len(text)} characters)"


# ---------------------------------------------------------------------------

def add_arguments(parser):
    parser.add_argument("--scenario", default="server",
                        choices=["server", "silent", "stall-tls", "refuse-tls", "conference"])
    parser.add_argument("--media-peer", default="", help="the second media peer program (scenario conference)")
    parser.add_argument("--term-label", default="192,2", help="MCU,MT assigned to the terminal")
    parser.add_argument("--remote-label", default="192,3", help="MCU,MT of the other terminal's streams")
    parser.add_argument("--room-peer", action="append", default=[],
                        help="MCU,MT=PATH: a terminal of the room with its own media peer (repeatable)")
    parser.add_argument("--room-late", action="append", default=[],
                        help="MCU,MT of a --room-peer terminal that joins later (control command join)")
    parser.add_argument("--listed-sub-error", action="store_true",
                        help="answer every subscription of a listed-only room terminal's stream with subscribe_error")
    parser.add_argument("--dual-mode", type=int, default=0, choices=[0, 1],
                        help="the meeting's dualmod in confinfo_ind: 0 only the speaker shares, 1 anyone")
    parser.add_argument("--chair-answer", default="granted", help="the result of applyChair_rsp")
    parser.add_argument("--delay-answer", default="granted", help="the result of delayConfTime_rsp")
    parser.add_argument("--change-meeting-answer", default="denied",
                        help="the chair's answer to an audience member's changeMeeting_req (changeMeeting_rsp)")
    parser.add_argument("--chair-info", action="store_true",
                        help="a change of the chair is followed by simpleConfInfo_ind with the new chair")
    parser.add_argument("--conf-info-on-join", action="store_true",
                        help="a terminal that joins hears simpleConfInfo_ind: the chair, the speaker, discussion")
    parser.add_argument("--conf-password", default="", help="the meeting's password (confPassword_rsp checked)")
    parser.add_argument("--conf-name", default="room meeting", help="the meeting's name in confinfo_ind")
    parser.add_argument("--conf-start-now", action="store_true",
                        help="the meeting began when the server started (confinfo_ind's start_time, local time);"
                             " else 2026-12-19 09:30")
    parser.add_argument("--conf-duration", type=int, default=120, help="its minutes in confinfo_ind")
    parser.add_argument("--main-conf-size", type=int, default=0,
                        help="terminals of a main conference above the meeting (GetRangeTerlistRsp), the first"
                             " half online; 0 (default): the meeting is its own main conference")
    parser.add_argument("--user", default="1001", help="registration user of the digest")
    parser.add_argument("--password", default="secret", help="its password")
    parser.add_argument("--realm", default="rtc.fake")
    parser.add_argument("--algorithm", default="md5", choices=["md5", "sm3"])
    parser.add_argument("--expires", type=int, default=3600)
    parser.add_argument("--no-auth", action="store_true")
    parser.add_argument("--endless-challenge", action="store_true")
    parser.add_argument("--stale-once", action="store_true")
    parser.add_argument("--on-setup", default="connect", choices=["connect", "none", "redirect", "busy"])
    parser.add_argument("--refuse-number", action="append", default=[],
                        help="a called number whose setup gets bye PeerNotExist")
    parser.add_argument("--redirect-to", default="127.0.0.1:1", help="IP:PORT of a redirect")
    parser.add_argument("--redirect-callid", default="", help="new call id of a redirect")
    parser.add_argument("--fault", action="append", default=[], help="MSGID:ACTION[:TIMES]")
    parser.add_argument("--self-test", action="store_true")


async def serve(args):
    import websockets

    stop = asyncio.Event()
    loop = asyncio.get_running_loop()
    for signum in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(signum, stop.set)

    fake = Fake(args)
    sock = fakepeer.listen(args)
    tls = fakepeer.server_tls_context(args)
    fake.port = sock.getsockname()[1]
    control = await asyncio.start_server(fake.control, host="127.0.0.1", port=0, limit=MAX_FRAME)
    control_port = control.sockets[0].getsockname()[1]
    scheme = "wss" if tls else "ws"

    if args.scenario in ("stall-tls", "refuse-tls"):
        held = []

        async def raw(reader, writer):
            peer = writer.get_extra_info("peername")
            fake.total += 1
            LOG.info("%s: connection %d from %s", args.scenario, fake.total, peer)
            await fake.note()
            if args.scenario == "refuse-tls":
                writer.transport.abort()
                return
            held.append(writer)  # say nothing until the client gives up
            await reader.read()
            LOG.info("stall-tls: connection from %s ended", peer)

        server = await asyncio.start_server(raw, sock=sock)
        fakepeer.ready(port=fake.port, scheme=scheme, control=control_port)
        await stop.wait()
        server.close()
    else:
        for peer in fake.all_peers():
            await peer.start()
        try:
            async with websockets.serve(fake.handler, sock=sock, ssl=tls, close_timeout=0.5, max_size=MAX_FRAME,
                                        ping_interval=None, compression=None):
                fakepeer.ready(port=fake.port, scheme=scheme, control=control_port)
                await stop.wait()
        finally:
            for peer in fake.all_peers():
                await peer.stop()
            if fake.slides is not None:
                await fake.slides.stop()
    control.close()


def main():
    args = fakepeer.parse_args(__doc__.split("\n\n")[0], add_arguments=add_arguments)
    if args.self_test:
        return self_test()
    asyncio.run(serve(args))
    return 0


def _import_fakepeer():
    """fakepeer.py of zur's peers: ZURTEST_PEERS_DIR, else beside zur in the tree."""
    here = os.path.dirname(os.path.abspath(__file__))
    candidates = [os.environ.get("ZURTEST_PEERS_DIR", ""),
                  os.path.join(here, "..", "..", "..", "zur", "testing", "peers")]
    for folder in candidates:
        if folder and os.path.exists(os.path.join(folder, "fakepeer.py")):
            sys.path.insert(0, folder)
            break
    import fakepeer as module
    return module


fakepeer = _import_fakepeer()

if __name__ == "__main__":
    sys.exit(main())
