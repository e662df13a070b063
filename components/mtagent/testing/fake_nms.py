#!/usr/bin/env python3
"""A fake network-management server (NMS) for the NMS adapter's tests.

One process, two listeners on the same loopback address (--host, 127.0.0.1
or ::1): the NMS link (TCP) and the log upload's file server (HTTP). It
answers the terminal as an NMS does, sends the NMS's requests and commands
when told to, breaks the framing on demand, and records everything it
receives.

Usage (through nmstest::FakeNms, which starts it with zurtest::PeerProcess
and a stdin pipe):

    fake_nms.py [--host 127.0.0.1|::1] [--port N] [--refuse]
    READY port=43211 http_port=43212 host=127.0.0.1

    port       the NMS link (TCP): --port, or a free port without it (0)
    http_port  the upload endpoint (HTTP), a free port

--port lets a test start the fake where a terminal already tries to connect
(a port it held refusing until then). With --refuse the link's port is
bound but not listening, so that every connect there is refused, until the
command "listen"; bound without SO_REUSEADDR, it stays the fake's alone all
the while.

The link: frames of a 4-byte big-endian length (not counting itself) and a
JSON text, in both directions. Every received frame is recorded and logged
on stderr ("recv conn=1 len=N TEXT"; every sent one as "send conn=1 ...");
the value of "key" is shown masked. Answers:

    "EV_REG_REQ"        {"eventid": "EV_REG_ACK"}, or (reg nack N)
                        {"eventid": "EV_REG_NACK", "reasoncode": N}, or
                        nothing (reg silent)
    "EV_HEARTBEAT_REQ"  {"eventid": "EV_HEARTBEAT_ACK"}, or nothing
                        (heartbeat silent)
    anything else       nothing
A connection whose peer ends its sending (a logout shuts the socket for
writing) is closed by the fake; it counts as ended by the peer, as does one
the peer resets or closes (not one the fake closes). A received frame
declaring more than 1048576 bytes closes the connection. The devid and devtype of a
connection's last "EV_REG_REQ" are what the fake's requests carry.

The upload endpoint: any path; a POST with a multipart/form-data body is
recorded (its form fields in order and its file part) and answered 200
{"errno":0,"errstr":""} (or as "upload" below sets). Anything else is
recorded too and answered 400 {"errno":1,"errstr":"not a multipart POST"}.

Commands on stdin, one per line; each answers "OK" (after its output lines,
which begin with "= ") or "ERR reason" on stdout (the log goes to stderr,
which may be the same pipe). CONN below is the newest open connection; a
TEXT may also be given as hex:HEX (any bytes, line ends included).

    reg ack | reg nack N | reg silent
                     the answer to "EV_REG_REQ" from now on (default ack)
    heartbeat ack | heartbeat silent
                     the answer to "EV_HEARTBEAT_REQ" (default ack)
    upload ok | upload errno N [TEXT] | upload body TEXT | upload status N [TEXT]
                     the upload answer from now on: {"errno":0,"errstr":""};
                     {"errno":N,"errstr":TEXT}; status 200 with TEXT as the
                     body (e.g. no JSON); status N with TEXT (default empty)
    send TEXT        TEXT (any text, e.g. a JSON object) as one frame on CONN
    request EVENTID [OVERLAY]
                     the NMS message EVENTID on CONN with every member an NMS
                     sends (below), OVERLAY's members (a JSON object) over
                     them (null removes one)
    raw HEX          the bytes (hexadecimal) as they stand, one write on CONN
    split N TEXT     the frame of TEXT cut into N pieces: the first is written
                     now, the others wait for "piece" (= {"left": K})
    piece            writes the next waiting piece
    pieces           writes every waiting piece, one write each
    fault two [ARRAY]
                     two frames in one write: the two elements of ARRAY
                     (objects or texts; default EV_VOLUME_REQ and
                     EV_CONFIG_RESTART_CMD as "request" makes them)
    fault zero       a frame of length 0
    fault oversize [N [M]]
                     a length field of N (default 40000), then M bytes "x"
                     (default N), written in the background
    fault nonjson [TEXT]
                     a frame whose text is no JSON (default "this is not json")
    fault numeric    {"eventid": 29004}: a numeric "eventid"
    fault close      closes CONN (an orderly end)
    fault reset      closes CONN with a reset
    close            closes every open connection
    listen           the link (started with --refuse) listens from now on
    frames           = one line per received frame, oldest first:
                     {"conn": 1, "len": N, "text": TEXT, "eventid": E or null}
    waitframe EVENTID K MS
                     waits up to MS ms until the K-th (0 first) received frame
                     with that "eventid" ("*": any frame) exists: = that frame;
                     "ERR timeout" when none came
    uploads          = one line per upload request
    waitupload K MS  waits up to MS ms for the K-th upload request: = it,
                     {"method", "path", "query", "content_type", "fields":
                     [[NAME, VALUE], ...], "file_field", "filename",
                     "file" (base64), "verdict"}
    conns            = {"open": N, "total": M, "ended": E}: E of the M
                     accepted connections were ended by the peer (the
                     terminal), not by the fake
    waitconns N MS   waits up to MS ms until N connections were accepted in
                     all; = {"open", "total", "ended"}
    waitended N MS   waits up to MS ms until N connections were ended by the
                     peer; = {"open", "total", "ended"}

The NMS's messages ("request"), each with exactly these members:
    EV_PFMINFO_REQ                  devid
    EV_GETLOG_REQ                   devid, devtype, file_server_upload_dir
                                    ("/upload/"), key ("nms-upload-key-0001")
    EV_VOLUME_REQ                   (none)
    EV_CONFIG_1ST_VIDEO_FORMAT_CMD  devid, devtype, cfg ("1080P60")
    EV_CONFIG_REG_ADDR_CMD          devid, devtype, cfg ("127.0.0.1")
    EV_CONFIG_NETWORK_CMD           devid, devtype, cfg {pkt_loss_resend 1,
                                    audio_first 0, fec 1, decode_payload_auto 0}
    EV_CONFIG_RESTART_CMD           (none)
    EV_MEDIA_COLLECT_CONFIG_CMD     operate ("start"), config {media "video",
                                    codec "H264", interval "30"}
    EV_PACKETCAPTURE_START_REQ      devid, devtype, file_server_upload_dir,
                                    netcard ("eth0"), key
    EV_PACKETCAPTURE_STOP_REQ       devid, devtype
    EV_AUDIO_VIDEO_STATUS_REQ       devid
and "eventid" first. devid and devtype are those of CONN's last
"EV_REG_REQ" ("" before one).
"""

import asyncio
import base64
import copy
import json
import logging
import os
import re
import socket
import struct
import sys

LOG = logging.getLogger("fake_nms")
MAX_RECV_FRAME = 1 << 20
LOG_TEXT_LIMIT = 4096
DEFAULT_UPLOAD_DIR = "/upload/"
DEFAULT_UPLOAD_KEY = "nms-upload-key-0001"

_SECRET = re.compile(r'("key"\s*:\s*)"(?:[^"\\]|\\.)*"')


def mask(text):
    """The text with the value of every "key" member masked."""
    return _SECRET.sub(r'\1"***"', text)


def compact(value):
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


def say(line):
    """One line of the control channel's answer (stdout, flushed)."""
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def out(value):
    say("= " + compact(value))


def frame(payload):
    return struct.pack(">I", len(payload)) + payload


def text_bytes(value):
    """A JSON object dumped, a text as it stands (UTF-8), or bytes."""
    if isinstance(value, bytes):
        return value
    if isinstance(value, (dict, list)):
        value = compact(value)
    return value.encode("utf-8")


def arg_bytes(text):
    """A command's TEXT argument: "hex:HEX" any bytes, else the text."""
    if text.startswith("hex:"):
        return bytes.fromhex(text[4:])
    return text.encode("utf-8")


def overlay(body, extra):
    """extra's members over body (objects merged one level, null removes)."""
    for key, value in extra.items():
        if value is None:
            body.pop(key, None)
        elif isinstance(value, dict) and isinstance(body.get(key), dict):
            for k, v in value.items():
                if v is None:
                    body[key].pop(k, None)
                else:
                    body[key][k] = v
        else:
            body[key] = value
    return body


class Conn:
    def __init__(self, number, writer):
        self.number = number
        self.writer = writer
        self.open = True
        self.ended_by_peer = False
        self.devid = ""
        self.devtype = ""


class Fake:
    def __init__(self):
        self.conns = []
        self.frames = []
        self.uploads = []
        self.reg = ("ack", 0)
        self.heartbeat = "ack"
        self.upload = ("ok", 0, "")
        self.pieces = []
        self.pieces_conn = None
        self.changed = asyncio.Condition()
        self.background = set()
        self.link = None  # the link's socket
        self.server = None  # its server, once it listens

    async def listen(self):
        """Serves the link (its socket listens from now on)."""
        self.server = await asyncio.start_server(self.serve_conn, sock=self.link)

    async def notify(self):
        async with self.changed:
            self.changed.notify_all()

    async def wait(self, predicate, ms):
        try:
            async with self.changed:
                await asyncio.wait_for(self.changed.wait_for(predicate), ms / 1000.0)
            return True
        except asyncio.TimeoutError:
            return False

    # ---------------------------------------------------------------- link

    def current(self):
        for conn in reversed(self.conns):
            if conn.open:
                return conn
        return None

    async def write(self, conn, data, what):
        LOG.info("send conn=%d %s", conn.number, what)
        conn.writer.write(data)
        await conn.writer.drain()

    async def send_text(self, conn, text):
        payload = text_bytes(text)
        await self.write(conn, frame(payload),
                         "len=%d %s" % (len(payload), mask(payload.decode("utf-8", "replace"))[:LOG_TEXT_LIMIT]))

    async def serve_conn(self, reader, writer):
        conn = Conn(len(self.conns) + 1, writer)
        self.conns.append(conn)
        LOG.info("accept conn=%d from %s", conn.number, writer.get_extra_info("peername"))
        await self.notify()
        try:
            while True:
                head = await reader.readexactly(4)
                (length,) = struct.unpack(">I", head)
                if length > MAX_RECV_FRAME:
                    LOG.warning("conn=%d declares %d bytes: closing", conn.number, length)
                    conn.open = False
                    break
                payload = await reader.readexactly(length)
                await self.received(conn, payload)
        except asyncio.IncompleteReadError as exc:
            LOG.info("conn=%d ended by the peer (%d bytes of a frame left)", conn.number, len(exc.partial))
        except (ConnectionError, OSError) as exc:
            LOG.info("conn=%d failed: %s", conn.number, exc)
        finally:
            # A connection the fake closed is marked closed before its reader
            # sees the end; any other end came from the peer.
            conn.ended_by_peer = conn.open
            conn.open = False
            writer.close()
            LOG.info("closed conn=%d", conn.number)
            await self.notify()

    async def received(self, conn, payload):
        text = payload.decode("utf-8", "replace")
        LOG.info("recv conn=%d len=%d %s", conn.number, len(payload), mask(text)[:LOG_TEXT_LIMIT])
        eventid = None
        message = None
        try:
            message = json.loads(text)
            if isinstance(message, dict) and isinstance(message.get("eventid"), str):
                eventid = message["eventid"]
        except ValueError:
            message = None
        self.frames.append({"conn": conn.number, "len": len(payload), "text": text, "eventid": eventid})
        await self.notify()
        if eventid == "EV_REG_REQ":
            if isinstance(message.get("devid"), str):
                conn.devid = message["devid"]
            if isinstance(message.get("devtype"), str):
                conn.devtype = message["devtype"]
            mode, code = self.reg
            if mode == "ack":
                await self.send_text(conn, {"eventid": "EV_REG_ACK"})
            elif mode == "nack":
                await self.send_text(conn, {"eventid": "EV_REG_NACK", "reasoncode": code})
        elif eventid == "EV_HEARTBEAT_REQ" and self.heartbeat == "ack":
            await self.send_text(conn, {"eventid": "EV_HEARTBEAT_ACK"})

    def request(self, conn, eventid):
        """The NMS message eventid with every member an NMS sends."""
        dev = {"devid": conn.devid, "devtype": conn.devtype}
        bodies = {
            "EV_PFMINFO_REQ": {"devid": conn.devid},
            "EV_GETLOG_REQ": dict(dev, file_server_upload_dir=DEFAULT_UPLOAD_DIR, key=DEFAULT_UPLOAD_KEY),
            "EV_VOLUME_REQ": {},
            "EV_CONFIG_1ST_VIDEO_FORMAT_CMD": dict(dev, cfg="1080P60"),
            "EV_CONFIG_REG_ADDR_CMD": dict(dev, cfg="127.0.0.1"),
            "EV_CONFIG_NETWORK_CMD": dict(dev, cfg={"pkt_loss_resend": 1, "audio_first": 0, "fec": 1,
                                                    "decode_payload_auto": 0}),
            "EV_CONFIG_RESTART_CMD": {},
            "EV_MEDIA_COLLECT_CONFIG_CMD": {"operate": "start",
                                            "config": {"media": "video", "codec": "H264", "interval": "30"}},
            "EV_PACKETCAPTURE_START_REQ": dict(dev, file_server_upload_dir=DEFAULT_UPLOAD_DIR, netcard="eth0",
                                               key=DEFAULT_UPLOAD_KEY),
            "EV_PACKETCAPTURE_STOP_REQ": dict(dev),
            "EV_AUDIO_VIDEO_STATUS_REQ": {"devid": conn.devid},
        }
        if eventid not in bodies:
            return None
        body = {"eventid": eventid}
        body.update(copy.deepcopy(bodies[eventid]))
        return body

    async def close_conn(self, conn, reset=False):
        if reset:
            sock = conn.writer.get_extra_info("socket")
            if sock is not None:
                sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            conn.writer.transport.abort()
        else:
            conn.writer.close()
        conn.open = False
        LOG.info("%s conn=%d", "reset" if reset else "close", conn.number)
        await self.notify()

    def spawn(self, coro):
        task = asyncio.ensure_future(coro)
        self.background.add(task)
        task.add_done_callback(self.background.discard)

    async def write_quietly(self, conn, data, what):
        try:
            await self.write(conn, data, what)
        except (ConnectionError, OSError) as exc:
            LOG.info("conn=%d: write of %s ended: %s", conn.number, what, exc)

    # ---------------------------------------------------------------- upload

    async def on_http(self, request):
        from aiohttp import web

        record = {"method": request.method, "path": request.path, "query": request.query_string,
                  "content_type": request.content_type, "fields": [], "file_field": None, "filename": None,
                  "file": "", "verdict": "ok"}
        if request.method == "POST" and request.content_type == "multipart/form-data":
            reader = await request.multipart()
            while True:
                part = await reader.next()
                if part is None:
                    break
                data = await part.read()
                if part.filename is not None:
                    record["file_field"] = part.name
                    record["filename"] = part.filename
                    record["file"] = base64.b64encode(bytes(data)).decode("ascii")
                else:
                    record["fields"].append([part.name, bytes(data).decode("utf-8", "replace")])
        else:
            await request.read()
            record["verdict"] = "not a multipart POST"
        shown = [[name, "***" if name == "key" else value] for name, value in record["fields"]]
        LOG.info("upload %s %s fields=%s file=%s (%d bytes) verdict=%s", request.method, request.path_qs,
                 json.dumps(shown), record["filename"], len(base64.b64decode(record["file"])), record["verdict"])
        self.uploads.append(record)
        await self.notify()
        if record["verdict"] != "ok":
            return web.json_response({"errno": 1, "errstr": record["verdict"]}, status=400, dumps=compact)
        mode, code, text = self.upload
        if mode == "ok":
            return web.json_response({"errno": 0, "errstr": ""}, dumps=compact)
        if mode == "errno":
            return web.json_response({"errno": code, "errstr": text}, dumps=compact)
        if mode == "body":
            return web.Response(text=text, content_type="text/plain")
        return web.Response(status=code, text=text, content_type="text/plain")

    # ---------------------------------------------------------------- control

    def counts(self):
        return {"open": len([c for c in self.conns if c.open]), "total": len(self.conns),
                "ended": len([c for c in self.conns if c.ended_by_peer])}

    async def command(self, line):
        words = line.split(" ", 1)
        cmd = words[0]
        rest = words[1] if len(words) > 1 else ""
        args = rest.split()
        if cmd == "reg":
            if args == ["ack"] or args == ["silent"]:
                self.reg = (args[0], 0)
                return "OK"
            if len(args) == 2 and args[0] == "nack":
                self.reg = ("nack", int(args[1]))
                return "OK"
            return "ERR reg ack | reg nack N | reg silent"
        if cmd == "heartbeat" and args in (["ack"], ["silent"]):
            self.heartbeat = args[0]
            return "OK"
        if cmd == "upload":
            parts = rest.split(" ", 2)
            if parts == ["ok"]:
                self.upload = ("ok", 0, "")
            elif parts[0] == "errno" and len(parts) >= 2:
                self.upload = ("errno", int(parts[1]), parts[2] if len(parts) > 2 else "")
            elif parts[0] == "body" and len(parts) >= 2:
                self.upload = ("body", 200, rest.split(" ", 1)[1])
            elif parts[0] == "status" and len(parts) >= 2:
                self.upload = ("status", int(parts[1]), parts[2] if len(parts) > 2 else "")
            else:
                return "ERR upload ok | errno N [TEXT] | body TEXT | status N [TEXT]"
            return "OK"
        if cmd == "frames":
            for f in self.frames:
                out(f)
            return "OK"
        if cmd == "uploads":
            for u in self.uploads:
                out(u)
            return "OK"
        if cmd == "conns":
            out(self.counts())
            return "OK"
        if cmd == "waitconns" and len(args) == 2:
            want, ms = int(args[0]), int(args[1])
            await self.wait(lambda: len(self.conns) >= want, ms)
            out(self.counts())
            return "OK"
        if cmd == "waitended" and len(args) == 2:
            want, ms = int(args[0]), int(args[1])
            await self.wait(lambda: self.counts()["ended"] >= want, ms)
            out(self.counts())
            return "OK"
        if cmd == "waitframe" and len(args) == 3:
            eventid, k, ms = args[0], int(args[1]), int(args[2])

            def matching():
                return [f for f in self.frames if eventid == "*" or f["eventid"] == eventid]

            if not await self.wait(lambda: len(matching()) > k, ms):
                return "ERR timeout"
            out(matching()[k])
            return "OK"
        if cmd == "waitupload" and len(args) == 2:
            k, ms = int(args[0]), int(args[1])
            if not await self.wait(lambda: len(self.uploads) > k, ms):
                return "ERR timeout"
            out(self.uploads[k])
            return "OK"
        if cmd == "listen" and not args:
            if self.server is not None:
                return "ERR the link listens already"
            await self.listen()
            return "OK"
        if cmd == "close" and not args:
            for conn in self.conns:
                if conn.open:
                    await self.close_conn(conn)
            return "OK"

        conn = self.current()
        if cmd == "piece" or cmd == "pieces":
            if not self.pieces or self.pieces_conn is None or not self.pieces_conn.open:
                return "ERR no waiting piece"
            while self.pieces:
                data = self.pieces.pop(0)
                await self.write(self.pieces_conn, data, "piece of %d bytes" % len(data))
                if cmd == "piece":
                    break
            out({"left": len(self.pieces)})
            return "OK"
        if conn is None:
            return "ERR no open connection"
        if cmd == "send" and rest:
            await self.send_text(conn, arg_bytes(rest))
            return "OK"
        if cmd == "request" and args:
            body = self.request(conn, args[0])
            if body is None:
                return "ERR unknown request " + args[0]
            extra = rest.partition(" ")[2] or "{}"
            await self.send_text(conn, overlay(body, json.loads(extra)))
            return "OK"
        if cmd == "raw" and args:
            data = bytes.fromhex(rest.replace(" ", ""))
            await self.write(conn, data, "raw %d bytes" % len(data))
            return "OK"
        if cmd == "split" and len(args) >= 2:
            n = int(args[0])
            data = frame(arg_bytes(rest.split(" ", 1)[1]))
            if n < 1 or n > len(data):
                return "ERR split: 1 to %d pieces" % len(data)
            size = len(data) // n
            cuts = [i * size for i in range(n)] + [len(data)]
            self.pieces = [data[cuts[i]:cuts[i + 1]] for i in range(n)]
            self.pieces_conn = conn
            first = self.pieces.pop(0)
            await self.write(conn, first, "piece of %d bytes (frame of %d in %d pieces)" % (len(first), len(data), n))
            out({"left": len(self.pieces)})
            return "OK"
        if cmd == "fault" and args:
            kind = args[0]
            tail = rest.partition(" ")[2]
            if kind == "two":
                items = json.loads(tail) if tail else [self.request(conn, "EV_VOLUME_REQ"),
                                                       self.request(conn, "EV_CONFIG_RESTART_CMD")]
                if not isinstance(items, list) or len(items) != 2:
                    return "ERR fault two: an array of two"
                payloads = [text_bytes(i) for i in items]
                await self.write(conn, frame(payloads[0]) + frame(payloads[1]),
                                 "two frames in one write: %s" % mask(" | ".join(p.decode("utf-8", "replace")
                                                                                 for p in payloads)))
                return "OK"
            if kind == "zero":
                await self.write(conn, frame(b""), "a frame of length 0")
                return "OK"
            if kind == "oversize":
                nums = [int(x) for x in tail.split()] if tail else []
                declared = nums[0] if nums else 40000
                follow = nums[1] if len(nums) > 1 else declared
                data = struct.pack(">I", declared) + b"x" * follow
                self.spawn(self.write_quietly(conn, data, "length %d, then %d bytes" % (declared, follow)))
                return "OK"
            if kind == "nonjson":
                await self.send_text(conn, arg_bytes(tail) if tail else b"this is not json")
                return "OK"
            if kind == "numeric":
                await self.send_text(conn, {"eventid": 29004})
                return "OK"
            if kind == "close":
                await self.close_conn(conn)
                return "OK"
            if kind == "reset":
                await self.close_conn(conn, reset=True)
                return "OK"
        return "ERR unknown command: " + mask(line)[:200]

    async def commands(self, stop):
        loop = asyncio.get_running_loop()
        reader = asyncio.StreamReader(limit=8 << 20)
        await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
        while True:
            raw = await reader.readline()
            if not raw:
                break
            line = raw.decode("utf-8", "replace").rstrip("\n")
            if not line:
                continue
            LOG.info("command %s", mask(line)[:LOG_TEXT_LIMIT])
            try:
                answer = await self.command(line)
            except Exception as exc:  # noqa: BLE001 - reported to the test
                answer = f"ERR {type(exc).__name__}: {exc}".replace("\n", " ")
            say(answer)
        stop.set()


def bound_only(args):
    """The link's socket bound on --host at --port (0: a free one) but not
    listening: a connect there is refused. Without SO_REUSEADDR no other
    socket can bind the port while it is held (listen() takes it over)."""
    family = socket.AF_INET6 if ":" in args.host else socket.AF_INET
    sock = socket.socket(family, socket.SOCK_STREAM)
    sock.bind((args.host, args.port))
    sock.setblocking(False)
    return sock


async def serve(args):
    from aiohttp import web

    stop = fakepeer._stop_event()
    fake = Fake()
    fake.link = bound_only(args) if args.refuse else fakepeer.listen(args)
    http = fakepeer.listen(args, port=0)
    if not args.refuse:
        await fake.listen()
    app = web.Application(client_max_size=64 << 20)
    app.router.add_route("*", "/{tail:.*}", fake.on_http)
    runner = web.AppRunner(app, access_log=None)
    await runner.setup()
    site = web.SockSite(runner, http, shutdown_timeout=0.5)
    await site.start()
    fakepeer.ready(port=fake.link.getsockname()[1], http_port=http.getsockname()[1], host=args.host)
    commands = asyncio.ensure_future(fake.commands(stop)) if not sys.stdin.isatty() else None
    await stop.wait()
    if commands is not None:
        commands.cancel()
    if fake.server is not None:
        fake.server.close()
    for conn in fake.conns:
        if conn.open:
            conn.writer.close()
    await runner.cleanup()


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


def main():
    args = fakepeer.parse_args(
        __doc__.split("\n\n")[0],
        add_arguments=lambda parser: parser.add_argument(
            "--refuse", action="store_true", help="the link refuses connects until the command \"listen\""))
    asyncio.run(serve(args))
    return 0


if __name__ == "__main__":
    sys.exit(main())
