#!/usr/bin/env python3
"""A fake data-conference server for the terminal's data-conference tests.

It listens for WebSocket connections on two loopback ports, plain ws and wss
(--tls-cert/--tls-key, the run's test CA), with the sub-protocol
"lws-mirror-protocol" (a handshake that does not offer it gets HTTP 400, no
upgrade). Each text is one JSON object named by "msgtype"; the fake answers
the terminal's requests ("MT_DCS_..._REQ") with the server's messages
("DCS_MT_..._RSP") as a real server fills them, keeps a little state
(registered users, conferences with members, operators and whiteboards) so
that later answers agree with earlier ones, sends the notices a real server
sends to the other members of a conference, and logs every frame in and out
on stderr ("recv conn=login#1 ..." / "send conn=conf#2 ..."), with the values
of "userpwd" and "account_token" masked.

Usage (through zurtest::PeerProcess with a stdin pipe, or mtdcstest::FakeDcs):

    fake_dcs_server.py --tls-cert C --tls-key K [--user U]
                       [--password P | --password-file F] [--users-file F]
                       [--real-relay] [--frames-file F] [--web-file F]
                       [--uploads-file F] [--web-plain-http]
                       [--picture-wait-ms MS]
    READY port=43211 tls_port=43212 web_port=43213 web_scheme=https control_port=43214

    --user, --password   the only credentials the registration accepts
                         (without --user any user and password are taken);
                         --password-file reads the password from a file, so
                         that it stays out of command lines and logs
    --users-file F       the accounts the registration accepts, a JSON list
                         [{"user", "password", "e164"}, ...] (over --user);
                         a user's number is its "e164" (when given)
    --real-relay         relays as a real server: a drawing
                         (DCS_MT_DRAWENTITY_NTF) and the notices of new,
                         deleted and switched boards and of added and
                         removed operators go to every member, the asker
                         included (after its _RSP); a switch sends no
                         CURRENT_WHITEBOARD notice, an operator who joins
                         (the creator among them) hears its right
                         (DCS_MT_ADD_OPERATOR_NTF with itself), a member who
                         joins a conference with a current board gets it
                         (DCS_MT_CURRENT_WHITEBOARD_NTF), both after the
                         join's answer; a download-address request tells no other
                         member. Without it the asker gets only its _RSP
                         and the others the notices listed below, as the
                         older tests expect
    --picture-wait-ms MS how long a picture's download waits for its upload
                         (default 30000)
    --frames-file F      every received text as one JSON line
                         {"conn": NAME, "text": TEXT}, flushed at once
    --web-file F         every web request as one JSON line {"method",
                         "path", "query", "cookie", "status"}
    --uploads-file F     every upload as one JSON line {"path", "cookie",
                         "size", "filename", "bytes" (Base64)}
    --web-plain-http     the web server speaks HTTP (default HTTPS with
                         --tls-cert/--tls-key)

The web server (its own loopback port, "web_port" of the ready line) holds
the boards' files. Every board URL in the answers and notices points there
(WEB = https://127.0.0.1:<web_port>, or http:// with --web-plain-http):
    WEB/dcs/<conference>/<tab>/element      the board's element-cache index
    WEB/dcs/<conference>/<tab>/download     WEB/dcs/<conference>/<tab>/upload
    WEB/dcs/<conference>/<tab>/<page>/<picture>/download (and /upload)
A GET answers the file the test put at its path ("webput"), else what the
fake keeps (below), else 404. A POST is an upload: a multipart form whose
"size" field, "file" part (name and bytes) and Cookie header are recorded;
it is answered {"success":1}. A scripted answer ("webscript") goes before
all of them. The web log shows the Cookie header's values masked.

The board store. Every drawing the conference relays (a DRAWENTITY request,
or a DCS_MT_DRAWENTITY_NTF sent by "notify") is kept under its board
("whiteboard"."wbindex", a board of the conference) and page
("wbpageid", 0-1023) as {"msgsequence", "fromE164", "data"}, at most 200000
a board; a deleted board's go with it. The board's element address serves
them in the form of the element replay:
    WEB/dcs/<conference>/<tab>/element    the index {"wbindex", "filenum",
        "filelist": [{"id": 1.., "source": "/dcs/<conference>/<tab>/element/<page>"}]},
        one file per page that holds drawings, in page order (filenum 0
        for a board without drawings)
    WEB/dcs/<conference>/<tab>/element/<page>
        {"wbindex", "pagelist"}: pages 0 to <page>, the earlier ones with
        an empty "elementlist", the page's own with its drawings in the
        order they were relayed
An unknown conference or board, or a page without drawings: 404.

Pictures. An upload to WEB/dcs/<conference>/<tab>/<page>/<picture>/upload
keeps the "file" part's bytes; WEB/dcs/<conference>/<tab>/<page>/<picture>/download
(any page) serves them. A download asked for before the upload waits for
it (--picture-wait-ms, then 404). A fault set by "picturefault" binds to
the next upload (each later one with "always") and changes how that
picture is served:
    oversized    200 with Content-Length 32 MiB + 64 KiB: its bytes, then
                 zero bytes (over the client's 32 MiB answer cap)
    slow         200 with its length, its bytes trickled in pieces 250 ms
                 apart so that the last one would go 61 s later (past the
                 client's 60 s transfer cap); slow:MS spreads them over MS
                 ms. The client's own limit ends it; a test makes that fast
                 in the client's process (HttpStack_SetTransferTimeLimit)
    truncated    200 with its whole length, half of its bytes, then the
                 connection closes
    short        a complete 200 answer of only the first half of its bytes

Connections are named by the first text they send: "login" for a
registration, keep-alive, unregistration, create or address request, "conf"
for anything else (a join or any request inside a conference). Commands
name connections by these names, or "all".

Answers ("success" true unless said; "error_code" only on a failure):
    USER_REGIST      "account_token" (fresh per registration); wrong
                     credentials: 25552
    USER_UPDATEREG, USER_UNREG
                     the token must be one the fake gave (else 25556); the
                     unregistration forgets it
    CREATE_CONF      token; "confE164" (an empty one gets a new number),
                     "confname", "confmode", "conftype", "confaddr" {"ip"
                     "127.0.0.1", "domain" "", "port" the port the request
                     came in on}; an existing conference: 25601 (with its
                     "confE164")
    GET_CONFADDR     token; "confE164", "confaddr"; unknown conference 25602
    JOIN_CONF        token; "confE164", "confname", "confmode", "conftype",
                     "isoper", "isconfadmin"; the other connections of the
                     conference get DCS_MT_USERJOIN_CONF_NTF
    QUIT_CONF, RELEASE_CONF, SET_CONFINFO, ADD_USER, DEL_USER,
    ADD_OPERATOR, DEL_OPERATOR, APPLY_OPER, CANCEL_OPER, GET_USERLIST,
    NEW_WHITEBOARD, DEL_WHITEBOARD, DEL_ALLWHITEBOARD, GET_WHITEBOARD,
    GET_CURWHITEBOARD, GET_ALLWHITEBOARD, SWITCH, DOWNLOAD_IMAGE,
    UPLOAD_IMAGE     on a connection that joined the conference (else 25604;
                     unknown conference 25602, unknown board 25603), with the
                     notices to the other members (USERQUIT_CONF,
                     RELEASE_CONF, UPDATE_CONFINFO, ADD_/DEL_OPERATOR,
                     USER_APPLYOPER, NEW_/DEL_/DEL_ALLWHITEBOARD, SWITCH and
                     CURRENT_WHITEBOARD, DOWNLOADIMAGE/UPLOADIMAGE); an added
                     user the fake does not know (no registered user) or a
                     deleted one that is no member is left out and the asking
                     connection gets DCS_MT_ADDUSER_FAIL_NTF /
                     DCS_MT_DELUSER_FAIL_NTF with them
    DRAWENTITY       DCS_MT_DRAWENTITY_RSP with the same "entity" "data" and
                     "msgsequence", "fromE164" (the sender's number), "msgid",
                     "confE164", "whiteboard"; the same as
                     DCS_MT_DRAWENTITY_NTF to the other members (made from
                     the answer before a script's overlay)
    REJECT_JOINCONF (notice): no answer
    REJECT_OPERATOR (command): no answer; each applicant of its "operlist"
                     gets DCS_MT_REJECT_OPER_NTF
A member whose connection drops: the other members get
DCS_MT_USERQUIT_CONF_NTF (its "online" false).
A registered user's number is the next of 1000000000001, 1000000000002, ...
in the order of first registration.

Commands on stdin, one per line; each answers "OK" (after its output lines,
which begin with "= ") or "ERR reason" on stdout (the log goes to stderr,
which may be the same pipe). The control port ("control_port" of the ready
line, plain TCP on loopback) takes the same lines and answers each on the
connection in the same form, for a test that did not start the fake (the
demo platform's, tools/demo/orb_demo.py):
    script MSGTYPE ACTION [always]
                     the next answer to MSGTYPE (every later one with
                     "always"): ACTION a JSON object whose members go over
                     the answer (null removes one; an overlay that makes
                     the answer a failure ("success" false) keeps only its
                     "msgtype" and "confE164" besides its own members, and
                     changes no state), "drop" (no answer),
                     "close" (close the connection instead), "raw:TEXT"
                     (TEXT sent as it stands instead) or "late:MS" (the
                     answer as it is, MS milliseconds later: a slow server;
                     the connection's other frames are answered meanwhile)
    send CONN TEXT   sends TEXT and a line feed on the named connections
    notify CONN MSGTYPE [OVERLAY]
                     sends the server message MSGTYPE (a "DCS_MT_..._NTF" or
                     DCS_MT_INVITE_CONF_CMD) on the named connections, every
                     member filled from the fake's state as a server fills
                     it: the conference is OVERLAY's "confE164", else the one
                     the first named connection joined, else the only one;
                     the member it tells of is another one ("dcs-guest",
                     1000000000900); an invitation's "confaddr" is the
                     fake's own (the port of the first named connection);
                     DCS_MT_DRAWENTITY_NTF takes the conference's next
                     "msgid" and "msgsequence". OVERLAY's members go over
                     it (objects merged, null removes one).
    close CONN       closes them (code 1000)
    refuse on|off    refuses (HTTP 503) or accepts new handshakes
    frames [MSGTYPE] the number of received texts (all in --frames-file,
                     each line with its "msgtype"); with MSGTYPE only those
                     of that "msgtype"
    waitframes N MS [MSGTYPE]
                     waits until N texts (of that "msgtype") were received
                     or MS milliseconds passed, then as frames
    conns            the number of open connections
    webput PATH BASE64
                     GET PATH answers these bytes from now on
    webscript PATH ACTION [always]
                     the next request of PATH (every later one with
                     "always") is answered by ACTION: "500" (status 500),
                     "empty" (200 without a body), "slow" (no answer until
                     the client gives up, at most 30 s), "status:N" (N, no
                     body) or "body:TEXT" (200 with TEXT)
    webrequests      the number of web requests answered (all in --web-file)
    waitwebrequests N MS
                     waits until N web requests were answered or MS
                     milliseconds passed, then as webrequests
    uploads          the number of uploads taken (all in --uploads-file)
    picturefault oversized|slow|slow:MS|truncated|short [always]
                     the next picture uploaded (every later one with
                     "always") is served with that fault (see Pictures)
    picturefault clear
                     the faults not yet taken are dropped
    pictures         the number of pictures kept
    waitpictures N MS
                     waits until N pictures are kept or MS milliseconds
                     passed, then as pictures
    elements [TAB]   the number of drawings kept (of the board TAB)
    waitelements N MS [TAB]
                     waits until N drawings are kept or MS milliseconds
                     passed, then as elements
"""

import asyncio
import base64
import copy
import json
import logging
import os
import re
import secrets
import signal
import sys
import time
import urllib.parse

LOG = logging.getLogger("fake_dcs")
PROTOCOL = "lws-mirror-protocol"
MAX_FRAME = 8 << 20
LOG_TEXT_LIMIT = 4096

ERR_CREDENTIALS = 25552
ERR_TOKEN = 25556
ERR_CONF_EXISTS = 25601
ERR_NO_CONF = 25602
ERR_NO_BOARD = 25603
ERR_NOT_JOINED = 25604

# The board store and the pictures.
MAX_PAGE = 1023  # pages above are relayed, not kept
MAX_ELEMENTS = 200000  # entities kept per board
PICTURE_WAIT_MS = 30000  # a picture asked for before its upload is waited for this long
OVERSIZED_BYTES = (32 << 20) + (64 << 10)  # over the client's 32 MiB answer cap
SLOW_MS = 61000  # past the client's 60 s transfer cap
SLOW_STEP = 0.25  # a slow picture's bytes go in pieces this far apart (seconds)
PICTURE_FAULTS = ("oversized", "slow", "truncated", "short")
_ELEMENT_PATH = re.compile(r"^/dcs/([^/]+)/([^/]+)/element(?:/([0-9]{1,4}))?$")
_PICTURE_PATH = re.compile(r"^/dcs/([^/]+)/([^/]+)/([0-9]{1,10})/([^/]+)/(upload|download)$")

LOGIN_REQUESTS = {"MT_DCS_USER_REGIST_REQ", "MT_DCS_USER_UPDATEREG_REQ", "MT_DCS_USER_UNREG_REQ",
                  "MT_DCS_CREATE_CONF_REQ", "MT_DCS_GET_CONFADDR_REQ"}

_COOKIE_VALUE = re.compile(r"(=)[^;]*")
_SECRET = re.compile(r'("(?:userpwd|account_token)"\s*:\s*)"(?:[^"\\]|\\.)*"')


def mask(text):
    """A text for a log line: secrets masked, long texts cut."""
    text = _SECRET.sub(r'\1"******"', text)
    if len(text) > LOG_TEXT_LIMIT:
        text = text[:LOG_TEXT_LIMIT] + f"...({len(text)} characters)"
    return text.replace("\n", "\\n")


def write_json(value):
    """Compact JSON with sorted members and a line feed, as the server writes it."""
    return json.dumps(value, separators=(",", ":"), sort_keys=True, ensure_ascii=False) + "\n"


def merge(body, overlay):
    """Puts the overlay's members over the body: objects are merged, null removes a member."""
    for key, value in overlay.items():
        if value is None:
            body.pop(key, None)
        elif isinstance(value, dict) and isinstance(body.get(key), dict):
            merge(body[key], value)
        else:
            body[key] = value


def say(line):
    print(line, flush=True)


def load_accounts(path):
    """The accounts of --users-file: [{"user", "password", "e164"}, ...] -> {user: {"password", "e164"}}."""
    with open(path, encoding="utf-8") as f:
        entries = json.load(f)
    if not isinstance(entries, list):
        raise ValueError("--users-file: a JSON list of accounts")
    accounts = {}
    for entry in entries:
        if not isinstance(entry, dict) or not all(isinstance(entry.get(key), str) and entry.get(key)
                                                  for key in ("user", "password")):
            raise ValueError("--users-file: every account has a \"user\" and a \"password\"")
        e164 = entry.get("e164", "")
        if not isinstance(e164, str) or (e164 and not e164.isdigit()):
            raise ValueError("--users-file: an account's \"e164\" is digits")
        accounts[entry["user"]] = {"password": entry["password"], "e164": e164}
    return accounts


class Conn:
    def __init__(self, number, ws, port):
        self.number = number
        self.ws = ws
        self.port = port  # the local port the connection came in on
        self.name = ""  # "login" or "conf" after the first text
        self.user = None  # the user name of the token it used
        self.conf = None  # the conference it joined

    def label(self):
        return f"{self.name or 'new'}#{self.number}"


class Fake:
    def __init__(self, args, password):
        self.args = args
        self.password = password
        self.conns = []
        self.count = 0
        self.refuse = False
        self.scripts = {}  # msgtype -> [(action, always)]
        self.late_answers = set()  # the tasks of answers held back by "late:MS"
        self.tokens = {}  # token -> user name
        self.users = {}  # user name -> {"e164", "mttype"}
        self.confs = {}  # conf E.164 -> conference
        self.next_conf = 1
        self.next_anony = 1
        self.frames = 0
        self.frames_of = {}  # msgtype -> number of received texts
        self.frames_changed = asyncio.Event()
        self.frames_file = open(args.frames_file, "a", encoding="utf-8") if args.frames_file else None
        # The web server: files by path, scripted answers by path, what it answered and took.
        self.web_base = ""  # set once its port is known
        self.web_files = {}  # path -> bytes
        self.web_scripts = {}  # path -> [(action, always)]
        self.web_count = 0
        self.web_changed = asyncio.Event()
        self.upload_count = 0
        self.web_file = open(args.web_file, "a", encoding="utf-8") if args.web_file else None
        self.uploads_file = open(args.uploads_file, "a", encoding="utf-8") if args.uploads_file else None
        # The accounts of --users-file: user name -> {"password", "e164"}.
        self.accounts = load_accounts(args.users_file) if args.users_file else None
        # The uploaded pictures: (conference, tab, picture id) -> {"bytes", "fault"}; the faults the next
        # uploads get ([mode, always]); a condition set at every upload.
        self.pictures = {}
        self.picture_faults = []
        self.pictures_changed = asyncio.Event()
        self.elements_changed = asyncio.Event()

    # ---------------------------------------------------------------- connections

    def process_request(self, path, headers):
        from http import HTTPStatus
        if self.refuse:
            LOG.info("handshake refused (refuse on)")
            return HTTPStatus.SERVICE_UNAVAILABLE, [], b"refused\n"
        offered = [p.strip() for value in headers.get_all("Sec-WebSocket-Protocol") for p in value.split(",")]
        if PROTOCOL not in offered:
            LOG.info("handshake without %s (offered %s): no upgrade", PROTOCOL, offered)
            return HTTPStatus.BAD_REQUEST, [], b"sub-protocol lws-mirror-protocol required\n"
        return None

    async def handler(self, ws, path=None):
        self.count += 1
        conn = Conn(self.count, ws, ws.local_address[1])
        self.conns.append(conn)
        LOG.info("open conn=%s port=%d from %s", conn.label(), conn.port, ws.remote_address)
        try:
            async for message in ws:
                if isinstance(message, bytes):
                    LOG.info("recv conn=%s binary %d bytes (ignored)", conn.label(), len(message))
                    continue
                await self.received(conn, message)
        except Exception as exc:  # noqa: BLE001 - a broken connection is logged
            LOG.info("conn=%s ended: %s", conn.label(), type(exc).__name__)
        finally:
            self.conns.remove(conn)
            LOG.info("closed conn=%s code=%s", conn.label(), ws.close_code)
            if conn.conf is not None:
                conf = self.confs.get(conn.conf)
                conn.conf = None
                if conf is not None and conn in conf["conns"]:
                    # A member's connection dropped: the others are told it left.
                    notice = {"msgtype": "DCS_MT_USERQUIT_CONF_NTF", "confE164": conf["e164"],
                              "confname": conf["name"], "user": self.user_object(conf, self.user_e164(conn.user))}
                    conf["conns"].discard(conn)
                    notice["user"]["online"] = False
                    for target in list(conf["conns"]):
                        await self.send(target, write_json(notice))

    async def send(self, conn, text):
        LOG.info("send conn=%s %s", conn.label(), mask(text))
        try:
            await conn.ws.send(text)
        except Exception as exc:  # noqa: BLE001
            LOG.info("send conn=%s failed: %s", conn.label(), type(exc).__name__)

    def named(self, name):
        return [c for c in self.conns if name == "all" or c.name == name]

    # ---------------------------------------------------------------- frames in

    async def received(self, conn, text):
        try:
            msg = json.loads(text)
        except (ValueError, RecursionError):
            msg = None  # not JSON, or nested too deep for the reader: no message
        msgtype = msg.get("msgtype") if isinstance(msg, dict) else None
        if not conn.name:
            conn.name = "login" if msgtype in LOGIN_REQUESTS else "conf"
        LOG.info("recv conn=%s %s", conn.label(), mask(text))
        if self.frames_file is not None:
            line = {"conn": conn.name, "text": text}
            if isinstance(msgtype, str):
                line["msgtype"] = msgtype
            self.frames_file.write(json.dumps(line, ensure_ascii=False) + "\n")
            self.frames_file.flush()
        self.frames += 1
        if isinstance(msgtype, str):
            self.frames_of[msgtype] = self.frames_of.get(msgtype, 0) + 1
        self.frames_changed.set()
        if not isinstance(msgtype, str):
            LOG.info("conn=%s: not a message object, no answer", conn.label())
            return
        answer_of = getattr(self, "on_" + msgtype[len("MT_DCS_"):].lower(), None) \
            if msgtype.startswith("MT_DCS_") else None
        if answer_of is None:
            LOG.info("conn=%s: %s is no request the fake answers", conn.label(), msgtype)
            return
        try:
            result = answer_of(conn, msg)
        except Exception:  # noqa: BLE001 - a request the fake cannot take ends neither it nor the connection
            LOG.warning("conn=%s: %s not answered", conn.label(), msgtype, exc_info=True)
            return
        if result is None:
            return
        answer, commit = result
        if answer is None:
            # A command of the terminal: no answer, only the notices it makes.
            for target, notice in (commit() or []):
                await self.send(target, write_json(notice))
            return
        action = self.take_script(msgtype)
        if action == "drop":
            LOG.info("script: %s dropped", msgtype)
            return
        if action == "close":
            LOG.info("script: conn=%s closed instead of answering %s", conn.label(), msgtype)
            await conn.ws.close()
            return
        if isinstance(action, str) and action.startswith("raw:"):
            await self.send(conn, action[4:])
            return
        if isinstance(action, str) and action.startswith("late:"):
            LOG.info("script: %s answered %s ms late", msgtype, action[5:])
            # The task is kept until it ends (the loop holds only a weak reference).
            task = asyncio.get_running_loop().create_task(
                self.answer_late(conn, answer, commit, int(action[5:]) / 1000.0))
            self.late_answers.add(task)
            task.add_done_callback(self.late_answers.discard)
            return
        if isinstance(action, dict):
            if action.get("success") is False and answer.get("success") is not False:
                # A refusal carries what a server's refusal carries.
                answer = {key: answer[key] for key in ("msgtype", "confE164") if key in answer}
            for key, value in action.items():
                if value is None:
                    answer.pop(key, None)
                else:
                    answer[key] = value
        await self.send_answer(conn, answer, commit)

    def received_count(self, msgtype=None):
        return self.frames if msgtype is None else self.frames_of.get(msgtype, 0)

    async def answer_late(self, conn, answer, commit, seconds):
        """An answer held back by a "late:MS" script: sent, with its notices, once the time is up."""
        await asyncio.sleep(seconds)
        await self.send_answer(conn, answer, commit)

    async def send_answer(self, conn, answer, commit):
        """The answer sent; unless it is a refusal, its change is committed first and its notices follow it."""
        notices = []
        if answer.get("success") is not False and commit is not None:
            notices = commit() or []
        await self.send(conn, write_json(answer))
        for target, notice in notices:
            await self.send(target, write_json(notice))

    def take_script(self, msgtype):
        rules = self.scripts.get(msgtype)
        if not rules:
            return None
        action, always = rules[0]
        if not always:
            rules.pop(0)
        return action

    # ---------------------------------------------------------------- helpers

    @staticmethod
    def rsp(msg, **members):
        name = msg["msgtype"]
        body = {"msgtype": "DCS_MT_" + name[len("MT_DCS_"):-len("_REQ")] + "_RSP", "success": True}
        body.update(members)
        return body

    @staticmethod
    def fail(answer, code):
        answer["success"] = False
        answer["error_code"] = code
        return answer, None

    @staticmethod
    def text(msg, key):
        value = msg.get(key)
        return value if isinstance(value, str) else ""

    @staticmethod
    def number(msg, key, default=0):
        value = msg.get(key)
        return value if isinstance(value, int) and not isinstance(value, bool) else default

    def token_user(self, msg):
        token = msg.get("account_token")
        return self.tokens.get(token) if isinstance(token, str) else None

    def user_e164(self, name):
        return self.users[name]["e164"] if name in self.users else ""

    def user_object(self, conf, e164, mttype=None):
        member = conf["members"].get(e164, {"mttype": 0, "username": ""})
        online = any(c.user is not None and self.user_e164(c.user) == e164 for c in conf["conns"])
        return {"username": member["username"], "userE164": e164,
                "mttype": member["mttype"] if mttype is None else mttype, "online": online,
                "isoper": e164 in conf["operators"], "isconfadmin": e164 == conf["admin"]}

    def confaddr(self, conn):
        return {"ip": "127.0.0.1", "domain": "", "port": conn.port}

    def others(self, conn, conf):
        return [c for c in conf["conns"] if c is not conn]

    def told(self, conn, conf):
        """Who hears of a change to the boards or the operators: every member (the asker included) in a
        real relay, else the other members."""
        return list(conf["conns"]) if self.args.real_relay else self.others(conn, conf)

    def in_conf(self, conn, msg, answer):
        """The conference the request names, when the connection joined it; else the failure answer."""
        e164 = self.text(msg, "confE164")
        answer.setdefault("confE164", e164)
        conf = self.confs.get(e164)
        if conf is None:
            return None, self.fail(answer, ERR_NO_CONF)
        if conn not in conf["conns"]:
            return None, self.fail(answer, ERR_NOT_JOINED)
        return conf, None

    def board_of(self, conn, conf, msg):
        wb = msg.get("whiteboard")
        tab = wb.get("wbindex") if isinstance(wb, dict) else None
        return conf["boards"].get(tab) if isinstance(tab, str) else None

    def users_from(self, msg, key):
        entries = msg.get(key)
        out = []
        if isinstance(entries, list):
            for entry in entries:
                if isinstance(entry, dict) and isinstance(entry.get("userE164"), str):
                    out.append((entry["userE164"], self.number(entry, "mttype")))
        return out

    def member_name(self, e164):
        for name, user in self.users.items():
            if user["e164"] == e164:
                return name
        return ""

    # ---------------------------------------------------------------- registration

    def on_user_regist_req(self, conn, msg):
        answer = self.rsp(msg)
        name = self.text(msg, "username")
        if self.accounts is not None:
            account = self.accounts.get(name)
            if account is None or not secrets.compare_digest(self.text(msg, "userpwd").encode("utf-8"),
                                                             account["password"].encode("utf-8")):
                return self.fail(answer, ERR_CREDENTIALS)
        elif self.args.user is not None and (name != self.args.user or self.text(msg, "userpwd") != self.password):
            return self.fail(answer, ERR_CREDENTIALS)
        token = secrets.token_hex(16)
        answer["account_token"] = token

        def commit():
            if name not in self.users:
                number = self.accounts[name]["e164"] if self.accounts is not None else ""
                self.users[name] = {"e164": number or str(1000000000000 + len(self.users) + 1)}
            self.users[name]["mttype"] = self.number(msg, "mttype")
            self.tokens[token] = name
            conn.user = name
        return answer, commit

    def on_user_updatereg_req(self, conn, msg):
        answer = self.rsp(msg)
        if self.token_user(msg) is None:
            return self.fail(answer, ERR_TOKEN)
        return answer, None

    def on_user_unreg_req(self, conn, msg):
        answer = self.rsp(msg)
        if self.token_user(msg) is None:
            return self.fail(answer, ERR_TOKEN)

        def commit():
            self.tokens.pop(msg["account_token"], None)
        return answer, commit

    # ---------------------------------------------------------------- conferences

    def on_create_conf_req(self, conn, msg):
        user = self.token_user(msg)
        e164 = self.text(msg, "confE164")
        if not e164:
            e164 = str(8800000000000 + self.next_conf)
        answer = self.rsp(msg, confE164=e164)
        if user is None:
            return self.fail(answer, ERR_TOKEN)
        if e164 in self.confs:
            return self.fail(answer, ERR_CONF_EXISTS)
        confmode = 2 if self.number(msg, "confmode", 1) == 2 else 1
        conftype = 2 if self.number(msg, "conftype", 1) == 2 else 1
        answer.update(confname=self.text(msg, "confname"), confmode=confmode, conftype=conftype,
                      confaddr=self.confaddr(conn))

        def commit():
            if not self.text(msg, "confE164"):
                self.next_conf += 1
            admin = msg.get("confadmin")
            admin_e164 = admin.get("userE164") if isinstance(admin, dict) else None
            if not isinstance(admin_e164, str) or not admin_e164:
                admin_e164 = self.user_e164(user)
            conf = {"e164": e164, "name": answer["confname"], "mode": confmode, "type": conftype,
                    "admin": admin_e164, "members": {}, "operators": {admin_e164}, "boards": {},
                    "current": None, "conns": set(), "msgid": 0, "sequence": 0, "elements": {}}
            creator = self.user_e164(user)
            conf["members"][creator] = {"mttype": self.users[user].get("mttype", 0), "username": user}
            for member_e164, mttype in self.users_from(msg, "userlist"):
                conf["members"].setdefault(member_e164, {"mttype": mttype, "username": self.member_name(member_e164)})
            self.confs[e164] = conf
        return answer, commit

    def on_get_confaddr_req(self, conn, msg):
        e164 = self.text(msg, "confE164")
        answer = self.rsp(msg, confE164=e164)
        if self.token_user(msg) is None:
            return self.fail(answer, ERR_TOKEN)
        if e164 not in self.confs:
            return self.fail(answer, ERR_NO_CONF)
        answer["confaddr"] = self.confaddr(conn)
        return answer, None

    def on_join_conf_req(self, conn, msg):
        user = self.token_user(msg)
        e164 = self.text(msg, "confE164")
        answer = self.rsp(msg, confE164=e164)
        if user is None:
            return self.fail(answer, ERR_TOKEN)
        conf = self.confs.get(e164)
        if conf is None:
            return self.fail(answer, ERR_NO_CONF)
        me = self.user_e164(user)
        answer.update(confname=conf["name"], confmode=conf["mode"], conftype=conf["type"],
                      isoper=me in conf["operators"], isconfadmin=me == conf["admin"])

        def commit():
            conn.user = user
            conn.conf = e164
            conf["members"].setdefault(me, {"mttype": self.users[user].get("mttype", 0), "username": user})
            conf["members"][me]["username"] = user
            conf["conns"].add(conn)
            notice = {"msgtype": "DCS_MT_USERJOIN_CONF_NTF", "confE164": e164, "confname": conf["name"],
                      "user": self.user_object(conf, me)}
            notices = [(c, notice) for c in self.others(conn, conf)]
            if self.args.real_relay and me in conf["operators"]:
                # An operator (the conference's creator among them) hears its right as it joins, before any
                # board list it asks for: it may draw, and make the first board of an empty conference.
                users = [self.user_object(conf, me)]
                notices.append((conn, {"msgtype": "DCS_MT_ADD_OPERATOR_NTF", "confE164": e164,
                                       "confname": conf["name"], "userlist": users,
                                       "operlist": copy.deepcopy(users)}))
            board = conf["boards"].get(conf["current"]) if conf["current"] is not None else None
            if self.args.real_relay and board is not None:
                # A newcomer hears which board the conference is on.
                notices.append((conn, {"msgtype": "DCS_MT_CURRENT_WHITEBOARD_NTF", "confE164": e164,
                                       "whiteboard": dict(board)}))
            return notices
        return answer, commit

    def on_quit_conf_req(self, conn, msg):
        answer = self.rsp(msg)
        conf, failed = self.in_conf(conn, msg, answer)
        if failed:
            return failed

        def commit():
            me = self.user_e164(conn.user)
            notice = {"msgtype": "DCS_MT_USERQUIT_CONF_NTF", "confE164": conf["e164"], "confname": conf["name"],
                      "user": self.user_object(conf, me)}
            conf["conns"].discard(conn)
            conn.conf = None
            return [(c, notice) for c in conf["conns"]]
        return answer, commit

    def on_release_conf_req(self, conn, msg):
        answer = self.rsp(msg)
        conf, failed = self.in_conf(conn, msg, answer)
        if failed:
            return failed

        def commit():
            del self.confs[conf["e164"]]
            for key in [key for key in self.pictures if key[0] == conf["e164"]]:
                del self.pictures[key]
            for c in conf["conns"]:
                c.conf = None
            notice = {"msgtype": "DCS_MT_RELEASE_CONF_NTF", "confE164": conf["e164"]}
            return [(c, notice) for c in self.others(conn, conf)]
        return answer, commit

    def on_reject_joinconf_ntf(self, conn, msg):
        return None

    def on_reject_operator_cmd(self, conn, msg):
        conf = self.confs.get(self.text(msg, "confE164"))
        if conf is None or conn not in conf["conns"]:
            return None

        def commit():
            # Each applicant whose application was rejected is told so.
            notices = []
            for e164, mttype in self.users_from(msg, "operlist"):
                notice = {"msgtype": "DCS_MT_REJECT_OPER_NTF", "confE164": conf["e164"], "confname": conf["name"],
                          "user": self.user_object(conf, e164, mttype)}
                notices += [(c, notice) for c in conf["conns"]
                            if c is not conn and c.user is not None and self.user_e164(c.user) == e164]
            return notices
        return None, commit

    def on_set_confinfo_req(self, conn, msg):
        answer = self.rsp(msg)
        conf, failed = self.in_conf(conn, msg, answer)
        if failed:
            return failed
        mode = 2 if self.number(msg, "confmode", 1) == 2 else 1
        answer.update(confname=self.text(msg, "confname"), confmode=mode, conftype=conf["type"])

        def commit():
            conf["name"] = answer["confname"]
            conf["mode"] = mode
            notice = {"msgtype": "DCS_MT_UPDATE_CONFINFO_NTF", "confE164": conf["e164"], "confname": conf["name"],
                      "confmode": conf["mode"], "conftype": conf["type"]}
            return [(c, notice) for c in self.others(conn, conf)]
        return answer, commit

    def on_add_user_req(self, conn, msg):
        answer = self.rsp(msg)
        conf, failed = self.in_conf(conn, msg, answer)
        if failed:
            return failed

        def commit():
            unknown = []
            for e164, mttype in self.users_from(msg, "userlist"):
                if not self.member_name(e164):
                    unknown.append((e164, mttype))  # no user of the server: not added
                    continue
                conf["members"].setdefault(e164, {"mttype": mttype, "username": self.member_name(e164)})
            return self.user_fail_notice(conn, conf, "DCS_MT_ADDUSER_FAIL_NTF", unknown)
        return answer, commit

    def user_fail_notice(self, conn, conf, msgtype, entries):
        """The notice of the users an add or delete could not take, to the asking connection."""
        if not entries:
            return []
        users = [{"username": "", "userE164": e164, "mttype": mttype, "online": False, "isoper": False,
                  "isconfadmin": False} for e164, mttype in entries]
        notice = {"msgtype": msgtype, "confE164": conf["e164"], "confname": conf["name"], "userlist": users,
                  "operlist": copy.deepcopy(users)}
        return [(conn, notice)]

    def on_del_user_req(self, conn, msg):
        answer = self.rsp(msg)
        conf, failed = self.in_conf(conn, msg, answer)
        if failed:
            return failed

        def commit():
            unknown = []
            for e164, mttype in self.users_from(msg, "userlist"):
                if e164 not in conf["members"]:
                    unknown.append((e164, mttype))
                    continue
                conf["members"].pop(e164, None)
                conf["operators"].discard(e164)
            return self.user_fail_notice(conn, conf, "DCS_MT_DELUSER_FAIL_NTF", unknown)
        return answer, commit

    def operator_notice(self, conn, conf, msgtype, entries):
        # The members whose right changed, under both lists (the user list gives their names).
        users = [self.user_object(conf, e164, mttype) for e164, mttype in entries]
        notice = {"msgtype": msgtype, "confE164": conf["e164"], "confname": conf["name"], "userlist": users,
                  "operlist": copy.deepcopy(users)}
        return [(c, notice) for c in self.told(conn, conf)]

    def on_add_operator_req(self, conn, msg):
        answer = self.rsp(msg)
        conf, failed = self.in_conf(conn, msg, answer)
        if failed:
            return failed

        def commit():
            entries = self.users_from(msg, "operlist")
            for e164, _ in entries:
                conf["operators"].add(e164)
            return self.operator_notice(conn, conf, "DCS_MT_ADD_OPERATOR_NTF", entries)
        return answer, commit

    def on_del_operator_req(self, conn, msg):
        answer = self.rsp(msg)
        conf, failed = self.in_conf(conn, msg, answer)
        if failed:
            return failed

        def commit():
            entries = self.users_from(msg, "operlist")
            for e164, _ in entries:
                conf["operators"].discard(e164)
            return self.operator_notice(conn, conf, "DCS_MT_DEL_OPERATOR_NTF", entries)
        return answer, commit

    def on_apply_oper_req(self, conn, msg):
        answer = self.rsp(msg)
        conf, failed = self.in_conf(conn, msg, answer)
        if failed:
            return failed

        def commit():
            notice = {"msgtype": "DCS_MT_USER_APPLYOPER_NTF", "confE164": conf["e164"], "confname": conf["name"],
                      "user": self.user_object(conf, self.user_e164(conn.user))}
            return [(c, notice) for c in self.others(conn, conf)]
        return answer, commit

    def on_cancel_oper_req(self, conn, msg):
        answer = self.rsp(msg)
        conf, failed = self.in_conf(conn, msg, answer)
        if failed:
            return failed

        def commit():
            conf["operators"].discard(self.user_e164(conn.user))
        return answer, commit

    def on_get_userlist_req(self, conn, msg):
        answer = self.rsp(msg)
        conf, failed = self.in_conf(conn, msg, answer)
        if failed:
            return failed
        answer["userlist"] = [self.user_object(conf, e164) for e164 in conf["members"]]
        return answer, None

    # ---------------------------------------------------------------- whiteboards

    def on_new_whiteboard_req(self, conn, msg):
        answer = self.rsp(msg)
        conf, failed = self.in_conf(conn, msg, answer)
        if failed:
            return failed
        wb = msg.get("whiteboard") if isinstance(msg.get("whiteboard"), dict) else {}
        tab = self.text(wb, "wbindex") or secrets.token_hex(8)
        base = f"{self.web_base}/dcs/{conf['e164']}/{tab}"
        board = {"wbname": self.text(wb, "wbname"), "wbmode": 2 if self.number(wb, "wbmode", 1) == 2 else 1,
                 "wbpagenum": self.number(wb, "wbpagenum", 1), "wbcreatetime": int(time.time()),
                 "wbindex": tab, "wbpageid": 1, "wbcreator": self.text(wb, "wbcreator") or self.user_e164(conn.user),
                 "wbwidth": self.number(wb, "wbwidth"), "wbheight": self.number(wb, "wbheight"),
                 "wbanonyid": self.next_anony, "wbserialnumber": self.number(wb, "wbserialnumber"),
                 "uploadurl": base + "/upload", "downloadurl": base + "/download", "elementurl": base + "/element"}
        answer.update(wbindex=tab, whiteboard=board)

        def commit():
            self.next_anony += 1
            conf["boards"][tab] = board
            conf["current"] = tab
            notice = {"msgtype": "DCS_MT_NEW_WHITEBOARD_NTF", "confE164": conf["e164"], "whiteboard": board}
            return [(c, notice) for c in self.told(conn, conf)]
        return answer, commit

    def on_del_whiteboard_req(self, conn, msg):
        answer = self.rsp(msg)
        conf, failed = self.in_conf(conn, msg, answer)
        if failed:
            return failed
        board = self.board_of(conn, conf, msg)
        wb = msg.get("whiteboard") if isinstance(msg.get("whiteboard"), dict) else {}
        tab = self.text(wb, "wbindex")
        answer.update(wbindex=tab, whiteboard={"wbindex": tab})
        if board is None:
            return self.fail(answer, ERR_NO_BOARD)

        def commit():
            del conf["boards"][tab]
            conf["elements"].pop(tab, None)
            if conf["current"] == tab:
                conf["current"] = next(iter(conf["boards"]), None)
            notice = {"msgtype": "DCS_MT_DEL_WHITEBOARD_NTF", "confE164": conf["e164"],
                      "whiteboard": {"wbindex": tab}, "fromE164": self.user_e164(conn.user)}
            return [(c, notice) for c in self.told(conn, conf)]
        return answer, commit

    def on_del_allwhiteboard_req(self, conn, msg):
        answer = self.rsp(msg)
        conf, failed = self.in_conf(conn, msg, answer)
        if failed:
            return failed

        def commit():
            conf["boards"].clear()
            conf["elements"].clear()
            conf["current"] = None
            notice = {"msgtype": "DCS_MT_DEL_ALLWHITEBOARD_NTF", "confE164": conf["e164"],
                      "fromE164": self.user_e164(conn.user)}
            return [(c, notice) for c in self.told(conn, conf)]
        return answer, commit

    def board_answer(self, msg, answer, board):
        if board is None:
            return self.fail(answer, ERR_NO_BOARD)
        answer.update(wbindex=board["wbindex"], whiteboard=dict(board))
        return answer, None

    def on_get_whiteboard_req(self, conn, msg):
        answer = self.rsp(msg)
        conf, failed = self.in_conf(conn, msg, answer)
        if failed:
            return failed
        return self.board_answer(msg, answer, self.board_of(conn, conf, msg))

    def on_get_curwhiteboard_req(self, conn, msg):
        answer = self.rsp(msg)
        conf, failed = self.in_conf(conn, msg, answer)
        if failed:
            return failed
        return self.board_answer(msg, answer, conf["boards"].get(conf["current"]))

    def on_get_allwhiteboard_req(self, conn, msg):
        answer = self.rsp(msg)
        conf, failed = self.in_conf(conn, msg, answer)
        if failed:
            return failed
        answer["whiteboardlist"] = [dict(board) for board in conf["boards"].values()]
        return answer, None

    def on_switch_req(self, conn, msg):
        answer = self.rsp(msg)
        conf, failed = self.in_conf(conn, msg, answer)
        if failed:
            return failed
        board = self.board_of(conn, conf, msg)
        if board is None:
            return self.fail(answer, ERR_NO_BOARD)
        switched = dict(board)
        switched["wbpageid"] = self.number(msg["whiteboard"], "wbpageid", board["wbpageid"])
        answer.update(wbindex=board["wbindex"], whiteboard=switched)

        def commit():
            board["wbpageid"] = switched["wbpageid"]
            conf["current"] = board["wbindex"]
            notice = {"msgtype": "DCS_MT_SWITCH_NTF", "confE164": conf["e164"], "whiteboard": dict(board)}
            current = {"msgtype": "DCS_MT_CURRENT_WHITEBOARD_NTF", "confE164": conf["e164"],
                       "whiteboard": dict(board)}
            if self.args.real_relay:
                # Every member follows the switch; the current-board notice is a newcomer's.
                return [(c, notice) for c in conf["conns"]]
            others = self.others(conn, conf)
            return [(c, notice) for c in others] + [(c, current) for c in others]
        return answer, commit

    def image_answer(self, conn, msg):
        answer = self.rsp(msg)
        conf, failed = self.in_conf(conn, msg, answer)
        if failed:
            return failed
        board = self.board_of(conn, conf, msg)
        if board is None:
            return self.fail(answer, ERR_NO_BOARD)
        wb = msg["whiteboard"]
        page = self.number(wb, "wbpageid")
        picture = self.text(wb, "wbpicentityid")
        base = f"{self.web_base}/dcs/{conf['e164']}/{board['wbindex']}/{page}/{picture}"
        answer["whiteboard"] = {"wbindex": board["wbindex"], "wbpageid": page, "wbpicentityid": picture,
                                "uploadurl": base + "/upload", "downloadurl": base + "/download"}
        download = msg["msgtype"] == "MT_DCS_DOWNLOAD_IMAGE_REQ"
        notice = {"msgtype": "DCS_MT_" + ("DOWNLOADIMAGE" if download else "UPLOADIMAGE") + "_NTF",
                  "confE164": conf["e164"], "whiteboard": dict(answer["whiteboard"])}

        def commit():
            if download and self.args.real_relay:
                return []  # where one member fetches a picture is no other member's business
            return [(c, notice) for c in self.others(conn, conf)]
        return answer, commit

    def on_download_image_req(self, conn, msg):
        return self.image_answer(conn, msg)

    def on_upload_image_req(self, conn, msg):
        return self.image_answer(conn, msg)

    def on_drawentity_req(self, conn, msg):
        answer = self.rsp(msg)
        conf, failed = self.in_conf(conn, msg, answer)
        if failed:
            return failed
        entity = msg.get("entity") if isinstance(msg.get("entity"), dict) else {}
        wb = msg.get("whiteboard") if isinstance(msg.get("whiteboard"), dict) else {}
        answer.update(msgid=conf["msgid"] + 1, whiteboard={"wbindex": self.text(wb, "wbindex"),
                                                           "wbpageid": self.number(wb, "wbpageid")},
                      entity={"data": self.text(entity, "data"), "msgsequence": conf["sequence"] + 1,
                              "fromE164": self.user_e164(conn.user)})

        # The others' copy is the server's own answer, made before a script
        # puts anything over the answer.
        notice = copy.deepcopy(answer)
        notice["msgtype"] = "DCS_MT_DRAWENTITY_NTF"
        notice.pop("success", None)

        def commit():
            conf["msgid"] += 1
            conf["sequence"] += 1
            self.keep_element(conf, notice)
            # A real server reports every drawing to every member, the sender included.
            return [(c, notice) for c in self.told(conn, conf)]
        return answer, commit

    def keep_element(self, conf, body):
        """Files a relayed drawing under its board and page (the board's element files serve them)."""
        wb = body.get("whiteboard") if isinstance(body.get("whiteboard"), dict) else {}
        entity = body.get("entity") if isinstance(body.get("entity"), dict) else {}
        tab = self.text(wb, "wbindex")
        page = self.number(wb, "wbpageid", -1)
        if tab not in conf["boards"]:
            LOG.info("element of no board (tab %s) relayed, not kept", mask(tab)[:80])
            return
        if not 0 <= page <= MAX_PAGE:
            LOG.info("element of page %d (tab %s) relayed, not kept (pages 0-%d)", page, tab, MAX_PAGE)
            return
        pages = conf["elements"].setdefault(tab, {})
        if sum(len(kept) for kept in pages.values()) >= MAX_ELEMENTS:
            LOG.info("board %s holds %d elements: a further one is not kept", tab, MAX_ELEMENTS)
            return
        pages.setdefault(page, []).append({"msgsequence": self.number(entity, "msgsequence"),
                                           "fromE164": self.text(entity, "fromE164"),
                                           "data": self.text(entity, "data")})
        self.elements_changed.set()

    def element_count(self, tab=None):
        count = 0
        for conf in self.confs.values():
            for board, pages in conf["elements"].items():
                if tab is None or board == tab:
                    count += sum(len(kept) for kept in pages.values())
        return count

    # ---------------------------------------------------------------- notices on command

    GUEST = {"username": "dcs-guest", "userE164": "1000000000900", "mttype": 1, "online": True,
             "isoper": False, "isconfadmin": False}

    def notice_conf(self, conn, overlay):
        """The conference a notice is about: the overlay's "confE164", the connection's, else the only one."""
        e164 = overlay.get("confE164") if isinstance(overlay.get("confE164"), str) else None
        if e164 is None and conn is not None and conn.conf is not None:
            e164 = conn.conf
        if e164 is None and len(self.confs) == 1:
            e164 = next(iter(self.confs))
        e164 = e164 or ""
        conf = self.confs.get(e164)
        if conf is None:
            conf = {"e164": e164, "name": "", "mode": 1, "type": 1, "boards": {}, "current": None,
                    "msgid": 0, "sequence": 0}
        return conf

    def default_board(self, conf, conn):
        board = conf["boards"].get(conf["current"]) if conf["current"] is not None else None
        if board is not None:
            return dict(board)
        base = f"{self.web_base}/dcs/{conf['e164']}/tab-0"
        return {"wbname": "", "wbmode": 1, "wbpagenum": 1, "wbcreatetime": int(time.time()), "wbindex": "tab-0",
                "wbpageid": 1, "wbcreator": self.GUEST["userE164"], "wbwidth": 0, "wbheight": 0, "wbanonyid": 0,
                "wbserialnumber": 0, "uploadurl": base + "/upload", "downloadurl": base + "/download",
                "elementurl": base + "/element"}

    def notice(self, msgtype, conn, overlay):
        """The notice `msgtype` as a server fills it (another member, "dcs-guest" 1000000000900, does what it
        tells of), the overlay's members over it (objects merged; null removes). None for an unknown one."""
        conf = self.notice_conf(conn, overlay)
        e164 = conf["e164"]
        guest = dict(self.GUEST)
        board = self.default_board(conf, conn)
        image = {"wbindex": board["wbindex"], "wbpageid": board["wbpageid"], "wbpicentityid": "pic-1",
                 "uploadurl": board["uploadurl"], "downloadurl": board["downloadurl"]}
        bodies = {
            "DCS_MT_INVITE_CONF_CMD": lambda: {"confaddr": {"ip": "127.0.0.1", "domain": "",
                                                            "port": conn.port if conn else 0}},
            "DCS_MT_USERJOIN_CONF_NTF": lambda: {"confname": conf["name"], "user": guest},
            "DCS_MT_USERQUIT_CONF_NTF": lambda: {"confname": conf["name"], "user": dict(guest, online=False)},
            "DCS_MT_USER_APPLYOPER_NTF": lambda: {"confname": conf["name"], "user": guest},
            "DCS_MT_REJECT_OPER_NTF": lambda: {"confname": conf["name"], "user": guest},
            "DCS_MT_RELEASE_CONF_NTF": lambda: {},
            "DCS_MT_DROP_CONFCALL_NTF": lambda: {},
            "DCS_MT_JOIN_CASCADE_CONF_NTF": lambda: {},
            "DCS_MT_CASCADE_DEL_ALLWHITEBOARD_NTF": lambda: {},
            "DCS_MT_UPDATE_CONFINFO_NTF": lambda: {"confname": conf["name"], "confmode": conf["mode"],
                                                   "conftype": conf["type"]},
            "DCS_MT_ADD_OPERATOR_NTF": lambda: {"confname": conf["name"], "operlist": [dict(guest, isoper=True)]},
            "DCS_MT_DEL_OPERATOR_NTF": lambda: {"confname": conf["name"], "operlist": [guest]},
            "DCS_MT_ADDUSER_FAIL_NTF": lambda: {"confname": conf["name"], "userlist": [dict(guest, online=False)],
                                                "operlist": [dict(guest, online=False)]},
            "DCS_MT_DELUSER_FAIL_NTF": lambda: {"confname": conf["name"], "userlist": [dict(guest, online=False)],
                                                "operlist": [dict(guest, online=False)]},
            "DCS_MT_NEW_WHITEBOARD_NTF": lambda: {"whiteboard": board},
            "DCS_MT_SWITCH_NTF": lambda: {"whiteboard": board},
            "DCS_MT_CURRENT_WHITEBOARD_NTF": lambda: {"whiteboard": board},
            "DCS_MT_DEL_WHITEBOARD_NTF": lambda: {"whiteboard": {"wbindex": board["wbindex"]},
                                                  "fromE164": guest["userE164"]},
            "DCS_MT_DEL_ALLWHITEBOARD_NTF": lambda: {"fromE164": guest["userE164"]},
            "DCS_MT_DATA_SYNC_NTF": lambda: {"whiteboardlist": [dict(b) for b in conf["boards"].values()]},
            "DCS_MT_DOWNLOADIMAGE_NTF": lambda: {"whiteboard": image},
            "DCS_MT_UPLOADIMAGE_NTF": lambda: {"whiteboard": image},
            # Another member's drawing: the server's next message number and sequence.
            "DCS_MT_DRAWENTITY_NTF": lambda: {"msgid": conf["msgid"] + 1,
                                              "whiteboard": {"wbindex": board["wbindex"],
                                                             "wbpageid": board["wbpageid"]},
                                              "entity": {"data": "", "msgsequence": conf["sequence"] + 1,
                                                         "fromE164": guest["userE164"]}},
        }
        if msgtype not in bodies:
            return None
        body = {"msgtype": msgtype, "confE164": e164}
        body.update(bodies[msgtype]())
        merge(body, overlay)
        if msgtype == "DCS_MT_DRAWENTITY_NTF" and e164 in self.confs:
            conf["msgid"] += 1
            conf["sequence"] += 1
            self.keep_element(conf, body)
        return body

    # ---------------------------------------------------------------- web server

    def take_web_script(self, path):
        entries = self.web_scripts.get(path)
        if not entries:
            return None
        action, always = entries[0]
        if not always:
            entries.pop(0)
        return action

    def web_record(self, request, status, cookie):
        self.web_count += 1
        if self.web_file is not None:
            self.web_file.write(json.dumps({"method": request.method, "path": request.path,
                                            "query": request.query_string, "cookie": cookie,
                                            "status": status}) + "\n")
            self.web_file.flush()
        self.web_changed.set()

    async def web_upload(self, request):
        """The multipart form of an upload: "size", the "file" part's name and bytes."""
        size, filename, data = "", "", b""
        if request.content_type.startswith("multipart/"):
            reader = await request.multipart()
            async for part in reader:
                if part.name == "file":
                    filename = part.filename or ""
                    data = await part.read(decode=False)
                elif part.name == "size":
                    size = (await part.read(decode=False)).decode("utf-8", "replace")
                else:
                    await part.read(decode=False)
        else:
            await request.read()
        return size, filename, data

    async def web_handle(self, request):
        from aiohttp import web
        from aiohttp.http_exceptions import HttpProcessingError
        cookie = request.headers.get("Cookie", "")
        LOG.info("web %s %s cookie=%s", request.method, request.path, _COOKIE_VALUE.sub(r"\1******", cookie))
        action = self.take_web_script(request.path)
        if request.method == "POST":
            try:
                size, filename, data = await self.web_upload(request)
            except (ValueError, RuntimeError, HttpProcessingError) as exc:  # a form the reader cannot take
                LOG.info("web upload %s: a broken form (%s): 400", request.path, type(exc).__name__)
                self.web_record(request, 400, cookie)
                return web.Response(status=400, body=b"bad form\n", content_type="text/plain")
            self.upload_count += 1
            if self.uploads_file is not None:
                self.uploads_file.write(json.dumps({"path": request.path, "cookie": cookie, "size": size,
                                                    "filename": filename,
                                                    "bytes": base64.b64encode(data).decode("ascii")}) + "\n")
                self.uploads_file.flush()
            LOG.info("web upload %s size=%s file=%s (%d bytes)", request.path, size, filename, len(data))
            if action is None:
                self.keep_picture(request.path, data)
        status, body = 404, b"not found\n"
        if action is None:
            if request.method == "POST":
                status, body = 200, b'{"success":1}'
            elif request.path in self.web_files:
                status, body = 200, self.web_files[request.path]
            elif request.method == "GET":
                served = await self.board_file(request, cookie)
                if isinstance(served, bytes):
                    status, body = 200, served
                elif served is not None:
                    return served
        elif action == "500":
            status, body = 500, b"server error\n"
        elif action == "empty":
            status, body = 200, b""
        elif action == "slow":
            # Recorded at once (status 0): the client gives up long before the answer.
            self.web_record(request, 0, cookie)
            await asyncio.sleep(30)
            return web.Response(status=200, body=b"")
        elif action.startswith("status:"):
            status, body = int(action[len("status:"):]), b""
        elif action.startswith("body:"):
            status, body = 200, action[len("body:"):].encode("utf-8")
        LOG.info("web answer %s %d (%d bytes)", request.path, status, len(body))
        self.web_record(request, status, cookie)
        return web.Response(status=status, body=body, content_type="application/octet-stream")

    # ---------------------------------------------------------------- board files and pictures

    def keep_picture(self, path, data):
        """An upload to a picture's upload address: kept for its download address, with the next fault."""
        m = _PICTURE_PATH.match(path)
        if m is None or m.group(5) != "upload":
            return
        fault = None
        if self.picture_faults:
            fault, always = self.picture_faults[0]
            if not always:
                self.picture_faults.pop(0)
        self.pictures[(m.group(1), m.group(2), m.group(4))] = {"bytes": bytes(data), "fault": fault}
        LOG.info("picture %s of board %s kept (%d bytes%s)", m.group(4), m.group(2), len(data),
                 f", served {fault}" if fault else "")
        self.pictures_changed.set()

    def element_index(self, conf, tab):
        """The board's element-cache index: one element file per page that holds elements."""
        pages = sorted(page for page, kept in conf["elements"].get(tab, {}).items() if kept)
        base = f"/dcs/{urllib.parse.quote(conf['e164'], safe='')}/{urllib.parse.quote(tab, safe='')}/element"
        return {"wbindex": tab, "filenum": len(pages),
                "filelist": [{"id": i + 1, "source": f"{base}/{page}"} for i, page in enumerate(pages)]}

    @staticmethod
    def element_file(tab, page, kept):
        """One page's element file: the page's position in "pagelist" is its page id."""
        pagelist = [{"elementlist": []} for _ in range(page)]
        pagelist.append({"elementlist": [dict(element) for element in kept]})
        return {"wbindex": tab, "pagelist": pagelist}

    async def board_file(self, request, cookie):
        """A GET of a board's element files or of an uploaded picture: the bytes, a response of its own
        (a picture served with a fault), or None (not found)."""
        m = _ELEMENT_PATH.match(request.path)
        if m is not None:
            conf = self.confs.get(m.group(1))
            tab = m.group(2)
            if conf is None or tab not in conf["boards"]:
                return None
            if m.group(3) is None:
                return json.dumps(self.element_index(conf, tab), separators=(",", ":")).encode("utf-8")
            page = int(m.group(3))
            kept = conf["elements"].get(tab, {}).get(page)
            if not kept:
                return None
            return json.dumps(self.element_file(tab, page, kept), separators=(",", ":")).encode("utf-8")
        m = _PICTURE_PATH.match(request.path)
        if m is None or m.group(5) != "download":
            return None
        key = (m.group(1), m.group(2), m.group(4))
        # A member may ask before the uploader's upload is through: the answer waits for it.
        await self.wait_until(self.pictures_changed, lambda: key in self.pictures,
                              self.args.picture_wait_ms / 1000.0)
        picture = self.pictures.get(key)
        if picture is None:
            LOG.info("picture %s: no upload within %d ms", m.group(4), self.args.picture_wait_ms)
            return None
        fault = picture["fault"]
        data = picture["bytes"]
        if fault is None:
            return data
        if fault == "short":
            LOG.info("picture %s served short: %d of %d bytes", m.group(4), len(data) // 2, len(data))
            return data[: len(data) // 2]
        return await self.faulty_picture(request, cookie, m.group(4), data, fault)

    async def faulty_picture(self, request, cookie, picture, data, fault):
        """An oversized, slow or truncated answer, streamed until done or until the client gives up."""
        from aiohttp import web
        response = web.StreamResponse(status=200, headers={"Content-Type": "application/octet-stream"})
        if fault == "oversized":
            response.content_length = max(OVERSIZED_BYTES, len(data))
        else:
            response.content_length = len(data)
        self.web_record(request, 200, cookie)
        LOG.info("picture %s served %s (Content-Length %d)", picture, fault, response.content_length)
        sent = 0
        try:
            await response.prepare(request)
            if fault == "oversized":
                await response.write(data)
                sent = len(data)
                zeros = bytes(1 << 20)
                while sent < response.content_length:
                    piece = min(len(zeros), response.content_length - sent)
                    await response.write(zeros[:piece])
                    sent += piece
                await response.write_eof()
            elif fault == "truncated":
                await response.write(data[: len(data) // 2])
                sent = len(data) // 2
                request.transport.close()
            else:
                total_ms = int(fault.split(":", 1)[1]) if ":" in fault else SLOW_MS
                steps = max(1, int(total_ms / 1000.0 / SLOW_STEP))
                for step in range(steps):
                    await asyncio.sleep(SLOW_STEP)
                    piece = data[step * len(data) // steps:(step + 1) * len(data) // steps]
                    if piece:
                        await response.write(piece)
                        sent += len(piece)
                await response.write_eof()
        except (ConnectionError, RuntimeError, asyncio.CancelledError) as exc:
            LOG.info("picture %s: the client left after %d bytes (%s)", picture, sent, type(exc).__name__)
            if isinstance(exc, asyncio.CancelledError):
                raise
        return response

    # ---------------------------------------------------------------- commands

    async def command(self, line, emit=say):
        words = line.split(" ", 2)
        cmd = words[0]
        if cmd == "script" and len(words) == 3:
            rest = words[2]
            always = False
            if rest.endswith(" always"):
                rest, always = rest[: -len(" always")], True
            if rest in ("drop", "close") or rest.startswith("raw:"):
                action = rest
            elif rest.startswith("late:"):
                if not rest[5:].isdigit() or int(rest[5:]) > 120000:
                    return "ERR late:MS takes 0 to 120000 milliseconds"
                action = rest
            else:
                try:
                    action = json.loads(rest)
                except ValueError as exc:
                    return f"ERR overlay is no JSON: {exc}"
                if not isinstance(action, dict):
                    return "ERR overlay is no JSON object"
            self.scripts.setdefault(words[1], []).append((action, always))
            return "OK"
        if cmd == "send" and len(words) == 3:
            targets = self.named(words[1])
            if not targets:
                return f"ERR no open connection {words[1]}"
            for conn in targets:
                await self.send(conn, words[2] + "\n")
            return "OK"
        if cmd == "notify" and len(words) == 3:
            rest = words[2].split(" ", 1)
            overlay = {}
            if len(rest) == 2:
                try:
                    overlay = json.loads(rest[1])
                except ValueError as exc:
                    return f"ERR overlay is no JSON: {exc}"
                if not isinstance(overlay, dict):
                    return "ERR overlay is no JSON object"
            targets = self.named(words[1])
            if not targets:
                return f"ERR no open connection {words[1]}"
            body = self.notice(rest[0], targets[0], overlay)
            if body is None:
                return f"ERR no notice {rest[0][:80]}"
            for conn in targets:
                await self.send(conn, write_json(body))
            return "OK"
        if cmd == "close" and len(words) == 2:
            targets = self.named(words[1])
            if not targets:
                return f"ERR no open connection {words[1]}"
            for conn in targets:
                LOG.info("close conn=%s (command)", conn.label())
                await conn.ws.close(1000)
            return "OK"
        if cmd == "refuse" and len(words) == 2 and words[1] in ("on", "off"):
            self.refuse = words[1] == "on"
            return "OK"
        if cmd == "frames" and len(words) <= 2:
            emit(f"= {self.received_count(words[1] if len(words) == 2 else None)}")
            return "OK"
        if cmd == "waitframes" and len(words) == 3:
            parts = words[2].split(" ")
            if len(parts) > 2:
                return "ERR waitframes N MS [MSGTYPE]"
            msgtype = parts[1] if len(parts) == 2 else None
            try:
                want, within = int(words[1]), int(parts[0]) / 1000.0
            except ValueError:
                return "ERR waitframes N MS [MSGTYPE]"
            await self.wait_until(self.frames_changed, lambda: self.received_count(msgtype) >= want, within)
            emit(f"= {self.received_count(msgtype)}")
            return "OK"
        if cmd == "conns" and len(words) == 1:
            emit(f"= {len([c for c in self.conns if c.ws.open])}")
            return "OK"
        if cmd == "webput" and len(words) == 3:
            if not words[1].startswith("/"):
                return "ERR webput PATH BASE64"
            try:
                self.web_files[words[1]] = base64.b64decode(words[2], validate=True)
            except ValueError as exc:
                return f"ERR no Base64: {exc}"
            return "OK"
        if cmd == "webput" and len(words) == 2 and words[1].startswith("/"):
            self.web_files[words[1]] = b""
            return "OK"
        if cmd == "webscript" and len(words) == 3:
            rest = words[2]
            always = False
            if rest.endswith(" always"):
                rest, always = rest[: -len(" always")], True
            status = rest[len("status:"):] if rest.startswith("status:") else ""
            if not (rest in ("500", "empty", "slow") or rest.startswith("body:")
                    or (status.isdigit() and 100 <= int(status) <= 599)):
                return "ERR webscript PATH 500|empty|slow|status:N|body:TEXT [always]"
            self.web_scripts.setdefault(words[1], []).append((rest, always))
            return "OK"
        if cmd == "webrequests" and len(words) == 1:
            emit(f"= {self.web_count}")
            return "OK"
        if cmd == "waitwebrequests" and len(words) == 3:
            try:
                want, within = int(words[1]), int(words[2]) / 1000.0
            except ValueError:
                return "ERR waitwebrequests N MS"
            await self.wait_until(self.web_changed, lambda: self.web_count >= want, within)
            emit(f"= {self.web_count}")
            return "OK"
        if cmd == "uploads" and len(words) == 1:
            emit(f"= {self.upload_count}")
            return "OK"
        if cmd == "picturefault" and len(words) >= 2:
            mode = words[1]
            rest = words[2] if len(words) == 3 else ""
            if mode == "clear" and not rest:
                self.picture_faults.clear()
                return "OK"
            slow_ms = mode[len("slow:"):] if mode.startswith("slow:") else None
            if (mode not in PICTURE_FAULTS and not (slow_ms and slow_ms.isdigit() and 0 < int(slow_ms) <= 600000)) \
                    or rest not in ("", "always"):
                return "ERR picturefault oversized|slow|slow:MS|truncated|short [always] | clear"
            self.picture_faults.append((mode, rest == "always"))
            return "OK"
        if cmd == "pictures" and len(words) == 1:
            emit(f"= {len(self.pictures)}")
            return "OK"
        if cmd == "waitpictures" and len(words) == 3:
            try:
                want, within = int(words[1]), int(words[2]) / 1000.0
            except ValueError:
                return "ERR waitpictures N MS"
            await self.wait_until(self.pictures_changed, lambda: len(self.pictures) >= want, within)
            emit(f"= {len(self.pictures)}")
            return "OK"
        if cmd == "elements" and len(words) <= 2:
            emit(f"= {self.element_count(words[1] if len(words) == 2 else None)}")
            return "OK"
        if cmd == "waitelements" and len(words) == 3:
            parts = words[2].split(" ")
            tab = parts[1] if len(parts) == 2 else None
            try:
                if len(parts) > 2:
                    raise ValueError
                want, within = int(words[1]), int(parts[0]) / 1000.0
            except ValueError:
                return "ERR waitelements N MS [TAB]"
            await self.wait_until(self.elements_changed, lambda: self.element_count(tab) >= want, within)
            emit(f"= {self.element_count(tab)}")
            return "OK"
        return f"ERR unknown command: {mask(line)[:200]}"

    @staticmethod
    async def wait_until(event, done, within):
        """Waits (bounded) until done() holds; the event is set at every change."""
        deadline = time.monotonic() + within
        while not done():
            left = deadline - time.monotonic()
            if left <= 0:
                return
            event.clear()
            try:
                await asyncio.wait_for(event.wait(), left)
            except asyncio.TimeoutError:
                return

    async def control(self, reader, writer):
        """One connection of the control port: command lines in, their output and "OK" / "ERR ..." out."""
        LOG.info("control connection opened")
        try:
            while True:
                raw = await reader.readline()
                if not raw:
                    break
                line = raw.decode("utf-8", "replace").rstrip("\r\n")
                if not line:
                    continue
                LOG.info("control command %s", mask(line))
                out = []
                try:
                    answer = await self.command(line, out.append)
                except Exception as exc:  # noqa: BLE001 - reported to the caller
                    answer = f"ERR {type(exc).__name__}: {exc}".replace("\n", " ")
                writer.write("".join(text + "\n" for text in out + [answer]).encode("utf-8"))
                await writer.drain()
        except (ConnectionError, asyncio.IncompleteReadError, ValueError) as exc:
            LOG.info("control connection ended: %s", type(exc).__name__)
        finally:
            writer.close()

    async def commands(self, stop):
        loop = asyncio.get_running_loop()
        reader = asyncio.StreamReader(limit=MAX_FRAME)
        await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
        while True:
            raw = await reader.readline()
            if not raw:
                break
            line = raw.decode("utf-8", "replace").rstrip("\n")
            if not line:
                continue
            LOG.info("command %s", mask(line))
            try:
                answer = await self.command(line)
            except Exception as exc:  # noqa: BLE001 - reported to the test
                answer = f"ERR {type(exc).__name__}: {exc}".replace("\n", " ")
            say(answer)
        stop.set()


async def serve(args, password):
    import websockets

    stop = asyncio.Event()
    loop = asyncio.get_running_loop()
    for signum in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(signum, stop.set)
    fake = Fake(args, password)
    plain = fakepeer.listen(args)
    tls_args = type(args)(**vars(args))
    tls_args.port = 0
    secure = fakepeer.listen(tls_args)
    tls = fakepeer.server_tls_context(args)
    options = dict(subprotocols=[PROTOCOL], process_request=fake.process_request, close_timeout=0.5,
                   max_size=MAX_FRAME, ping_interval=None, compression=None)
    from aiohttp import web
    web_args = type(args)(**vars(args))
    web_args.port = 0
    web_sock = fakepeer.listen(web_args)
    web_tls = None if args.web_plain_http else tls
    web_port = web_sock.getsockname()[1]
    fake.web_base = f"{'http' if web_tls is None else 'https'}://127.0.0.1:{web_port}"
    app = web.Application(client_max_size=64 * 1024 * 1024)
    app.router.add_route("*", "/{tail:.*}", fake.web_handle)
    runner = web.AppRunner(app, access_log=None)
    await runner.setup()
    site = web.SockSite(runner, web_sock, ssl_context=web_tls, shutdown_timeout=0.5)
    await site.start()
    control_args = type(args)(**vars(args))
    control_args.port = 0
    control_sock = fakepeer.listen(control_args)
    control = await asyncio.start_server(fake.control, sock=control_sock, limit=MAX_FRAME)
    try:
        async with websockets.serve(fake.handler, sock=plain, **options):
            async with websockets.serve(fake.handler, sock=secure, ssl=tls, **options):
                fakepeer.ready(port=plain.getsockname()[1], tls_port=secure.getsockname()[1], web_port=web_port,
                               web_scheme="http" if web_tls is None else "https",
                               control_port=control_sock.getsockname()[1])
                commands = asyncio.ensure_future(fake.commands(stop)) if not sys.stdin.isatty() else None
                await stop.wait()
                if commands is not None:
                    commands.cancel()
    finally:
        control.close()
        await runner.cleanup()


def add_arguments(parser):
    parser.add_argument("--user", help="the only user name the registration accepts")
    parser.add_argument("--password", help="its password")
    parser.add_argument("--password-file", help="a file holding its password")
    parser.add_argument("--frames-file", help="every received text as a JSON line")
    parser.add_argument("--web-file", help="every web request as a JSON line")
    parser.add_argument("--uploads-file", help="every upload as a JSON line")
    parser.add_argument("--web-plain-http", action="store_true", help="the web server speaks HTTP")
    parser.add_argument("--picture-wait-ms", type=int, default=PICTURE_WAIT_MS,
                        help="how long a picture's download waits for its upload")
    parser.add_argument("--users-file", help="a JSON list of the accounts the registration accepts")
    parser.add_argument("--real-relay", action="store_true",
                        help="drawings go to every member, the sender included; a download-address request tells "
                             "no other member")


def main():
    args = fakepeer.parse_args(__doc__.split("\n\n")[0], add_arguments=add_arguments)
    if not args.tls_cert:
        print("--tls-cert and --tls-key are required (the fake serves ws and wss)", file=sys.stderr)
        return 2
    password = args.password or ""
    if args.password_file:
        with open(args.password_file, encoding="utf-8") as f:
            password = f.read().rstrip("\n")
    asyncio.run(serve(args, password))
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
