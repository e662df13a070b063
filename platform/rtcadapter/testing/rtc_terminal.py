#!/usr/bin/env python3
"""A terminal for the registrar's end-to-end tests: it speaks the RTC
signalling messages (one compact JSON object per WebSocket text message,
keys in byte order, a line feed at the end) over ws or wss, on as many
connections as the test opens, and registers, unregisters and places calls
as a terminal does, with every field a terminal sends.

Usage (through zurtest::PeerProcess, stdin a pipe):

    rtc_terminal.py --server 127.0.0.1:PORT [--tls --ca CA_FILE]
    READY terminal=1

Commands, one a line (words; options as key=value):

    open CONN                       a new connection named CONN
                                    -> OPEN CONN local=IP:PORT | FAILED CONN error=...
    register CONN CALLID [user=1001] [password=secret] [scheme=digest|token]
             [token=T] [name=USER] [expires=3600] [product=P] [version=V]
                                    register_req (cseq 1), regscheme and userid
    unregister CONN CALLID          unregister_req "Success"
    setup CONN CALLID [caller=1001] [callee=2002]
                                    setup (tsxver 1, a branch), a terminal's body
    close CONN                      closes the connection (CLOSED follows)
    ping                            -> PONG (every earlier line was printed)
    quit                            closes everything and exits

Lines printed besides (asynchronously):

    RECV CONN MSGID callid=C reason=R text=JSON     every received message
    CHALLENGE CONN callid=C algorithm=A realm=R scheme=N
                                    a register_rsp 101: answered at once on the
                                    same connection (digest MD5 or SM3 with
                                    hashlib, or the token block)
    REGISTER_RSP CONN callid=C result=N reason=R    any other register_rsp
    UNREGISTER_RSP CONN callid=C reason=R
    CLOSED CONN code=N                              the connection ended

The digest is RFC 2617's with qop "auth": HA1 = H(user:realm:password),
HA2 = H("register_req":uri), the uri the server's numeric host; H is MD5
when the algorithm text holds "md5", else SM3.
"""

import argparse
import asyncio
import hashlib
import json
import secrets
import ssl
import sys

import websockets

sys.dont_write_bytecode = True  # run from the source tree: leave no cache there

BRANCH_ALPHABET = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"

AUTH_RESULTS = {1: "Success", 101: "Need Auth", 102: "Auth Type Error", 103: "Auth Failed",
                104: "Duplicated", 105: "Not Allowed"}
AUTH_RESULT_OF = {text: value for value, text in AUTH_RESULTS.items()}


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def compact(msg):
    return json.dumps(msg, separators=(",", ":"), sort_keys=True, ensure_ascii=False) + "\n"


def hash_hex(algorithm, text):
    data = text.encode("utf-8")
    if "md5" in algorithm:
        return hashlib.md5(data).hexdigest()
    return hashlib.new("sm3", data).hexdigest()


def digest_response(algorithm, username, realm, password, uri, nonce, nc, cnonce, qop):
    ha1 = hash_hex(algorithm, f"{username}:{realm}:{password}")
    ha2 = hash_hex(algorithm, f"register_req:{uri}")
    if qop:
        return hash_hex(algorithm, f"{ha1}:{nonce}:{nc}:{cnonce}:{qop}:{ha2}")
    return hash_hex(algorithm, f"{ha1}:{nonce}:{ha2}")


def branch():
    return "".join(secrets.choice(BRANCH_ALPHABET) for _ in range(32))


class Registration:
    def __init__(self, conn, callid, options):
        self.conn = conn
        self.callid = callid
        self.user = options.get("user", "1001")
        self.name = options.get("name", self.user)
        self.password = options.get("password", "secret")
        self.scheme = options.get("scheme", "digest")
        self.token = options.get("token", "")
        self.expires = int(options.get("expires", "3600"))
        self.vendor = {"product": options.get("product", "rtc terminal"), "version": options.get("version", "1.0")}
        self.cseq = 0


class Terminal:
    def __init__(self, host, port, tls, ca):
        self.host = host
        self.port = port
        self.scheme = "wss" if tls else "ws"
        self.ssl = None
        if tls:
            self.ssl = ssl.create_default_context(ssl.Purpose.SERVER_AUTH, cafile=ca)
        self.conns = {}     # name -> websocket
        self.readers = {}   # name -> task
        self.regs = {}      # callid -> Registration
        self.cseq = {}      # call id -> last cseq

    def url(self):
        host = f"[{self.host}]" if ":" in self.host else self.host
        return f"{self.scheme}://{host}:{self.port}"

    def local(self, name):
        addr = self.conns[name].local_address
        return addr[0], addr[1]

    def party(self, user, host, port):
        return f"{user}@[{host}]:{port}" if ":" in host else f"{user}@{host}:{port}"

    async def send(self, name, msg):
        ws = self.conns.get(name)
        if ws is None:
            say(f"ERROR {name} no connection")
            return
        text = compact(msg)
        sys.stderr.write(f"send conn={name} {text}")
        sys.stderr.flush()
        try:
            await ws.send(text)
        except websockets.ConnectionClosed:
            say(f"ERROR {name} closed before sending {msg.get('msgid')}")

    # ---- commands

    async def open(self, name):
        try:
            ws = await websockets.connect(self.url(), ssl=self.ssl, compression=None, max_size=16 * 1024 * 1024,
                                          ping_interval=None, open_timeout=10)
        except Exception as exc:  # noqa: BLE001 - the test reads the reason
            say(f"FAILED {name} error={type(exc).__name__}:{exc}".replace("\n", " "))
            return
        self.conns[name] = ws
        host, port = self.local(name)
        say(f"OPEN {name} local={host}:{port}")
        self.readers[name] = asyncio.create_task(self.read(name, ws))

    def register_req(self, reg, answer=None):
        host, port = self.local(reg.conn)
        data = {"regname": [{"name": reg.name}], "regaddr": [{"ip": host, "port": port}],
                "vendor": reg.vendor, "expires": reg.expires}
        msg = {"callid": reg.callid, "msgid": "register_req", "from": self.party(reg.name, host, port),
               "to": self.party(reg.name, self.host, self.port), "data": data}
        if answer is None:
            data["regscheme"] = reg.scheme
            data["userid"] = reg.user
            reg.cseq += 1
            msg["cseq"] = reg.cseq
        else:
            data["auth"] = answer  # the answer to a challenge carries no cseq
        return msg

    async def register(self, name, callid, options):
        reg = Registration(name, callid, options)
        old = self.regs.get(callid)
        if old is not None:
            reg.cseq = old.cseq
        self.regs[callid] = reg
        await self.send(name, self.register_req(reg))

    async def unregister(self, name, callid):
        reg = self.regs.get(callid)
        cseq = (reg.cseq + 1) if reg else 1
        if reg:
            reg.cseq = cseq
        await self.send(name, {"callid": callid, "msgid": "unregister_req", "from": "", "to": "", "cseq": cseq,
                               "data": {"reason": "Success"}})

    async def setup(self, name, callid, options):
        host, port = self.local(name)
        caller = options.get("caller", "1001")
        callee = options.get("callee", "2002")
        rate = int(options.get("rate", "1024"))
        video = {"max-width": 1280, "max-height": 720, "max-fps": 30, "max-br": rate, "profile": "h264bp"}
        data = {"caller": caller, "callee": callee, "vendor": {"product": "rtc terminal", "version": "1.0"},
                "custom": [],
                "mediacap": {"audio": {"pttype": "opus", "payload": 111, "samplerate": 48000},
                             "video": [{"pttype": "H264", "payload": 96, "cap": video}]},
                "conf_bitrate": rate, "mix": False, "meeting_type": "Speaking", "conf_scale": 0,
                "max_vmp_num": 0, "audio_joinconf": False, "term_set": {"rp_type": 0, "screen_num": 1},
                "call_priority": 0, "forward_count": 0}
        self.cseq[callid] = self.cseq.get(callid, 0) + 1
        await self.send(name, {"callid": callid, "msgid": "setup", "from": self.party(caller, host, port),
                               "to": self.party(callee, self.host, self.port), "branch": branch(), "tsxver": 1,
                               "cseq": self.cseq[callid], "data": data})

    async def close(self, name):
        ws = self.conns.get(name)
        if ws is not None:
            await ws.close()

    # ---- receiving

    async def read(self, name, ws):
        try:
            async for text in ws:
                if isinstance(text, bytes):
                    say(f"RECV {name} binary len={len(text)}")
                    continue
                await self.received(name, text)
        except websockets.ConnectionClosed:
            pass
        finally:
            say(f"CLOSED {name} code={ws.close_code}")
            if self.conns.get(name) is ws:
                del self.conns[name]

    async def received(self, name, text):
        try:
            msg = json.loads(text)
        except ValueError:
            say(f"RECV {name} nojson text={text.strip()}")
            return
        if not isinstance(msg, dict):
            say(f"RECV {name} nojson text={text.strip()}")
            return
        msgid = msg.get("msgid", "")
        callid = msg.get("callid", "")
        data = msg.get("data") if isinstance(msg.get("data"), dict) else {}
        reason = data.get("reason", "")
        say(f"RECV {name} {msgid} callid={callid} reason={str(reason).replace(' ', '_')} text={text.strip()}")
        if msgid == "register_rsp":
            await self.on_register_rsp(name, callid, data, reason)
        elif msgid == "unregister_rsp":
            say(f"UNREGISTER_RSP {name} callid={callid} reason={str(reason).replace(' ', '_')}")

    async def on_register_rsp(self, name, callid, data, reason):
        result = AUTH_RESULT_OF.get(reason, 0)
        reg = self.regs.get(callid)
        if result != 101 or reg is None or reg.conn != name:
            say(f"REGISTER_RSP {name} callid={callid} result={result} reason={str(reason).replace(' ', '_')}")
            return
        challenge = data.get("auth") if isinstance(data.get("auth"), dict) else {}
        algorithm = str(challenge.get("algorithm", ""))
        realm = str(challenge.get("realm", ""))
        scheme = challenge.get("scheme", 1)
        say(f"CHALLENGE {name} callid={callid} algorithm={algorithm} realm={realm} scheme={scheme}")
        if reg.scheme == "token":
            answer = {"scheme": "token", "userid": reg.user, "token": reg.token}
        else:
            nonce = str(challenge.get("nonce", ""))
            qop = str(challenge.get("qop", ""))
            cnonce = secrets.token_hex(16) if qop else ""
            nc = "00000001" if qop else ""
            answer = {"scheme": "digest", "username": reg.user, "realm": realm, "nonce": nonce, "uri": self.host,
                      "response": digest_response(algorithm, reg.user, realm, reg.password, self.host, nonce, nc,
                                                  cnonce, qop),
                      "algorithm": algorithm, "cnonce": cnonce, "opaque": str(challenge.get("opaque", "")),
                      "qop": qop, "nc": nc}
        await self.send(name, self.register_req(reg, answer))


def parse_options(words):
    options = {}
    for word in words:
        key, sep, value = word.partition("=")
        if sep:
            options[key] = value
    return options


async def commands(terminal):
    loop = asyncio.get_running_loop()
    reader = asyncio.StreamReader()
    await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    while True:
        raw = await reader.readline()
        if not raw:
            break
        line = raw.decode("utf-8", "replace").rstrip("\n")
        words = line.split()
        if not words:
            continue
        cmd, args = words[0], words[1:]
        try:
            if cmd == "ping":
                say("PONG")
            elif cmd == "quit":
                break
            elif cmd == "open" and len(args) == 1:
                await terminal.open(args[0])
            elif cmd == "register" and len(args) >= 2:
                await terminal.register(args[0], args[1], parse_options(args[2:]))
            elif cmd == "unregister" and len(args) == 2:
                await terminal.unregister(args[0], args[1])
            elif cmd == "setup" and len(args) >= 2:
                await terminal.setup(args[0], args[1], parse_options(args[2:]))
            elif cmd == "close" and len(args) == 1:
                await terminal.close(args[0])
            else:
                say(f"ERROR unknown command: {line}")
        except Exception as exc:  # noqa: BLE001 - reported to the test
            say(f"ERROR {cmd}: {type(exc).__name__}: {exc}".replace("\n", " "))
    for name in list(terminal.conns):
        await terminal.close(name)
    for task in list(terminal.readers.values()):
        try:
            await asyncio.wait_for(task, 5)
        except (asyncio.TimeoutError, asyncio.CancelledError):
            pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--server", required=True, help="HOST:PORT of the registrar")
    parser.add_argument("--tls", action="store_true")
    parser.add_argument("--ca", default=None, help="CA file that verifies the registrar (wss)")
    args = parser.parse_args()
    host, _, port = args.server.rpartition(":")
    terminal = Terminal(host.strip("[]"), int(port), args.tls, args.ca)
    say("READY terminal=1")
    asyncio.run(commands(terminal))


if __name__ == "__main__":
    main()
