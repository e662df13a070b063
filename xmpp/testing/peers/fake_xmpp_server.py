"""A small XMPP server (RFC 6120) for what prosody will not do on demand.

It speaks a real server's client stream: the stream header with an id and
version 1.0, features with STARTTLS (with --tls-cert/--tls-key), SASL
(SCRAM-SHA-1 and/or PLAIN, checked against --user/--password; SCRAM with
the server signature of RFC 5802), resource binding and the session, and
then answers iq get/set with an empty result. --mode chooses what goes wrong
once the client is signed in (or, for doctype, at once):

    normal          nothing
    conflict        <conflict/> stream error, then the stream's end
    system-shutdown <system-shutdown/> stream error, then the stream's end
    malformed       a stanza that is not well formed
    oversized       a message of 2 MiB
    doctype         a DOCTYPE with nested entities (billion laughs) before the stream
    silent          reads everything, never writes again
    bad-signature   SCRAM success with a wrong server signature
    close           closes the connection without ending the stream
    inject-after-proceed  clear-text features right behind <proceed/>, in the same write

With --roster FILE it answers the client's roster get with the items in
FILE (with --roster-ver V: a get whose ver is V gets an empty result, the
roster being unchanged). With --script each line read on stdin is sent as
it is to the signed-in client (roster pushes, for instance), and every
stanza the signed-in client sends is printed on stdout as "STANZA <xml>".
A line "FLOOD <n> <prefix>" sends n available presences, each from its own
sender (<prefix><i>@<domain>/r, i from 0), in large writes, then one from
<prefix>last@<domain>/r, and prints "FLOODED <n> <prefix>" once all are
written. With --unanswered-set NS an iq set whose payload is in namespace NS gets
no answer at all. With --flood N (and --flood-prefix P) each client gets that flood
in answer to its initial presence.

It prints "READY port=<p>" once it listens (fakepeer.py) and logs every
stanza it reads and writes on stderr ("IN ..." / "OUT ..."), SASL payloads
masked, and "CLEAR-AFTER-STARTTLS <n>" when bytes that are no TLS record
arrive after <proceed/>.
"""

import asyncio
import base64
import hashlib
import hmac
import logging
import os
import ssl
import sys
import uuid
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape, quoteattr

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "zur", "testing",
                                "peers"))
import fakepeer  # noqa: E402

NS_STREAM = "http://etherx.jabber.org/streams"
NS_CLIENT = "jabber:client"
NS_TLS = "urn:ietf:params:xml:ns:xmpp-tls"
NS_SASL = "urn:ietf:params:xml:ns:xmpp-sasl"
NS_BIND = "urn:ietf:params:xml:ns:xmpp-bind"
NS_SESSION = "urn:ietf:params:xml:ns:xmpp-session"
NS_XSTREAM = "urn:ietf:params:xml:ns:xmpp-streams"
NS_STANZAS = "urn:ietf:params:xml:ns:xmpp-stanzas"
NS_ROSTER = "jabber:iq:roster"

# The signed-in sessions, newest last (--script sends stdin lines to it).
SIGNED_IN = []

SCRAM_ITERATIONS = 4096

BILLION_LAUGHS = (
    "<?xml version='1.0'?>"
    "<!DOCTYPE stream:stream ["
    "<!ENTITY lol 'lol'>"
    + "".join(f"<!ENTITY lol{i} '{('&lol' + (str(i - 1) if i > 1 else '') + ';') * 10}'>" for i in range(1, 10))
    + "]>"
)

log = logging.getLogger("fake_xmpp")


def tag(name):
    ns, _, local = name[1:].partition("}") if name.startswith("{") else ("", "", name)
    return ns, local


def hi(password, salt, iterations):
    return hashlib.pbkdf2_hmac("sha1", password.encode(), salt, iterations)


def hmac_sha1(key, data):
    return hmac.new(key, data, hashlib.sha1).digest()


def parse_scram(text):
    fields = {}
    for part in text.split(","):
        if len(part) >= 2 and part[1] == "=":
            fields[part[0]] = part[2:]
    return fields


class Session:
    def __init__(self, args, reader, writer):
        self.args = args
        self.reader = reader
        self.writer = writer
        self.tls = False
        self.authenticated = False
        self.user = None
        self.silent = False
        self.scram = None
        self.after_proceed = False
        self.done = False
        self.signed = False
        self.flooded = False
        self.new_parser()

    def new_parser(self):
        self.parser = ET.XMLPullParser(events=("start", "end"))
        self.depth = 0

    async def send(self, text, masked=None):
        if self.silent or self.done:
            return
        log.info("OUT %s", masked if masked is not None else text[:300])
        self.writer.write(text.encode())
        await self.writer.drain()

    async def run(self):
        try:
            while not self.done:
                data = await self.reader.read(65536)
                if not data:
                    break
                if self.after_proceed and not self.tls:
                    log.info("CLEAR-AFTER-STARTTLS %d", len(data))
                    break
                if self.silent:
                    log.info("IN (ignored) %d bytes", len(data))
                    continue
                try:
                    self.parser.feed(data)
                    events = list(self.parser.read_events())
                except ET.ParseError as e:
                    log.info("IN not well formed: %s", e)
                    await self.stream_error("not-well-formed")
                    break
                for event, element in events:
                    await self.on_event(event, element)
                    if self.done or self.after_proceed:
                        break
                if self.after_proceed and not self.tls:
                    await self.start_tls()
        except (ConnectionError, ssl.SSLError) as e:
            log.info("connection ended: %s", e)
        finally:
            try:
                self.writer.close()
            except Exception:  # noqa: BLE001
                pass

    async def start_tls(self):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(self.args.tls_cert, self.args.tls_key)
        try:
            await self.writer.start_tls(context)
        except (ssl.SSLError, ConnectionError, OSError) as e:
            log.info("TLS handshake failed: %s", e)
            # What comes after a failed handshake would be clear text.
            try:
                rest = await asyncio.wait_for(self.reader.read(65536), 5)
            except Exception:  # noqa: BLE001
                rest = b""
            if rest:
                log.info("CLEAR-AFTER-STARTTLS %d", len(rest))
            self.done = True
            return
        log.info("TLS established")
        self.tls = True
        self.after_proceed = False
        self.new_parser()

    async def on_event(self, event, element):
        if event == "start":
            self.depth += 1
            if self.depth == 1:
                await self.open_stream(element)
            return
        self.depth -= 1
        if self.depth == 0:
            log.info("IN </stream:stream>")
            await self.send("</stream:stream>")
            self.done = True
        elif self.depth == 1:
            await self.on_stanza(element)

    async def open_stream(self, root):
        if tag(root.tag) != (NS_STREAM, "stream"):
            await self.stream_error("invalid-namespace")
            return
        log.info("IN stream to=%s version=%s", root.get("to"), root.get("version"))
        prefix = ""
        if self.args.mode == "doctype" and not self.authenticated:
            prefix = BILLION_LAUGHS
        header = (f"{prefix or '<?xml version=' + chr(39) + '1.0' + chr(39) + '?>'}"
                  f"<stream:stream xmlns='{NS_CLIENT}' xmlns:stream='{NS_STREAM}' "
                  f"id='{uuid.uuid4()}' from={quoteattr(self.args.domain)} version='1.0' xml:lang='en'>")
        if prefix:
            header += "<message><body>&lol9;</body></message>"
        features = "<stream:features>"
        if self.authenticated:
            features += f"<bind xmlns='{NS_BIND}'/>"
            if self.args.session == "required":
                features += f"<session xmlns='{NS_SESSION}'/>"
            elif self.args.session == "optional":
                features += f"<session xmlns='{NS_SESSION}'><optional/></session>"
        else:
            if self.args.tls_cert and not self.tls:
                features += f"<starttls xmlns='{NS_TLS}'/>"
            mechanisms = [m for m in self.args.mechanisms.split(",") if m]
            if mechanisms:
                features += f"<mechanisms xmlns='{NS_SASL}'>"
                features += "".join(f"<mechanism>{m}</mechanism>" for m in mechanisms)
                features += "</mechanisms>"
        features += "</stream:features>"
        await self.send(header + features)

    async def stream_error(self, condition, text=None):
        body = f"<{condition} xmlns='{NS_XSTREAM}'/>"
        if text:
            body += f"<text xmlns='{NS_XSTREAM}'>{escape(text)}</text>"
        await self.send(f"<stream:error>{body}</stream:error></stream:stream>")
        self.done = True

    async def on_stanza(self, element):
        ns, local = tag(element.tag)
        masked = ns == NS_SASL
        log.info("IN %s", f"<{local} xmlns='{ns}'>***" if masked else ET.tostring(element, encoding="unicode")[:300])
        if self.args.script and self.signed:
            text = ET.tostring(element, encoding="unicode").replace("\n", " ")
            print(f"STANZA {text}", flush=True)
        if (ns, local) == (NS_TLS, "starttls"):
            if not self.args.tls_cert or self.tls:
                await self.send(f"<failure xmlns='{NS_TLS}'/></stream:stream>")
                self.done = True
                return
            proceed = f"<proceed xmlns='{NS_TLS}'/>"
            if self.args.mode == "inject-after-proceed":
                # What a man in the middle would add to the clear-text read.
                proceed += (f"<stream:features><mechanisms xmlns='{NS_SASL}'><mechanism>PLAIN</mechanism>"
                            "</mechanisms></stream:features>")
            await self.send(proceed)
            self.after_proceed = True
            return
        if ns == NS_SASL:
            await self.on_sasl(local, element)
            return
        if (ns, local) == (NS_CLIENT, "iq"):
            await self.on_iq(element)
            return
        if ((ns, local) == (NS_CLIENT, "presence") and self.args.flood and not self.flooded
                and element.get("to") is None and element.get("type") is None):
            # The client's initial presence: a real server answers it with
            # the presences of the contacts, here the flood.
            self.flooded = True
            await self.flood(f"FLOOD {self.args.flood} {self.args.flood_prefix}")
        # messages and other presences: nothing to do for a fake

    async def sasl_failure(self, condition):
        await self.send(f"<failure xmlns='{NS_SASL}'><{condition}/></failure>")

    async def sasl_success(self, data=None):
        payload = f"<success xmlns='{NS_SASL}'>{data or ''}</success>"
        await self.send(payload, masked=f"<success xmlns='{NS_SASL}'>***</success>")
        self.authenticated = True
        self.new_parser()

    async def on_sasl(self, local, element):
        text = (element.text or "").strip()
        try:
            payload = base64.b64decode(text, validate=True) if text and text != "=" else b""
        except ValueError:
            await self.sasl_failure("incorrect-encoding")
            return
        if local == "auth":
            mechanism = element.get("mechanism")
            if mechanism not in self.args.mechanisms.split(","):
                await self.sasl_failure("invalid-mechanism")
                return
            if mechanism == "PLAIN":
                parts = payload.split(b"\0")
                if len(parts) != 3:
                    await self.sasl_failure("malformed-request")
                    return
                user, password = parts[1].decode(errors="replace"), parts[2].decode(errors="replace")
                if user == self.args.user and password == self.args.password:
                    self.user = user
                    await self.sasl_success()
                else:
                    await self.sasl_failure("not-authorized")
                return
            # SCRAM-SHA-1, client-first message: gs2 header "n,," then bare part
            text = payload.decode(errors="replace")
            if not text.startswith("n,,"):
                await self.sasl_failure("malformed-request")
                return
            bare = text[3:]
            fields = parse_scram(bare)
            if "n" not in fields or "r" not in fields:
                await self.sasl_failure("malformed-request")
                return
            salt = os.urandom(16)
            nonce = fields["r"] + base64.b64encode(os.urandom(18)).decode()
            server_first = f"r={nonce},s={base64.b64encode(salt).decode()},i={SCRAM_ITERATIONS}"
            self.scram = {"user": fields["n"], "bare": bare, "nonce": nonce, "salt": salt,
                          "server_first": server_first}
            await self.send(f"<challenge xmlns='{NS_SASL}'>{base64.b64encode(server_first.encode()).decode()}"
                            "</challenge>", masked=f"<challenge xmlns='{NS_SASL}'>***</challenge>")
            return
        if local == "response" and self.scram is not None:
            scram, self.scram = self.scram, None
            text = payload.decode(errors="replace")
            fields = parse_scram(text)
            without_proof = text.rsplit(",p=", 1)[0]
            if fields.get("r") != scram["nonce"] or fields.get("c") != "biws" or "p" not in fields:
                await self.sasl_failure("malformed-request")
                return
            salted = hi(self.args.password, scram["salt"], SCRAM_ITERATIONS)
            client_key = hmac_sha1(salted, b"Client Key")
            stored_key = hashlib.sha1(client_key).digest()
            auth_message = f"{scram['bare']},{scram['server_first']},{without_proof}".encode()
            client_signature = hmac_sha1(stored_key, auth_message)
            try:
                proof = base64.b64decode(fields["p"], validate=True)
            except ValueError:
                await self.sasl_failure("malformed-request")
                return
            expected = bytes(a ^ b for a, b in zip(client_key, client_signature))
            if scram["user"] != self.args.user or not hmac.compare_digest(proof, expected):
                await self.sasl_failure("not-authorized")
                return
            server_key = hmac_sha1(salted, b"Server Key")
            signature = hmac_sha1(server_key, auth_message)
            if self.args.mode == "bad-signature":
                signature = bytes(b ^ 0x5A for b in signature)
            self.user = scram["user"]
            await self.sasl_success(base64.b64encode(b"v=" + base64.b64encode(signature)).decode())
            return
        if local == "abort":
            self.scram = None
            await self.sasl_failure("aborted")
            return
        await self.sasl_failure("malformed-request")

    async def on_iq(self, iq):
        kind, ident = iq.get("type"), iq.get("id", "")
        child = next(iter(iq), None)
        child_tag = tag(child.tag) if child is not None else ("", "")
        jid = f"{self.user}@{self.args.domain}"
        if not self.authenticated:
            await self.stream_error("not-authorized")
            return
        if kind == "set" and child_tag == (NS_BIND, "bind"):
            resource = (child.findtext(f"{{{NS_BIND}}}resource") or "").strip() or f"fake-{uuid.uuid4().hex[:8]}"
            self.full_jid = f"{jid}/{resource}"
            await self.send(f"<iq type='result' id={quoteattr(ident)}><bind xmlns='{NS_BIND}'>"
                            f"<jid>{escape(self.full_jid)}</jid></bind></iq>")
            if self.args.session != "required":  # the client may start at once
                await self.signed_in()
            return
        if kind == "set" and child_tag == (NS_SESSION, "session"):
            await self.send(f"<iq type='result' id={quoteattr(ident)} from={quoteattr(self.args.domain)}/>")
            await self.signed_in()
            return
        if kind == "get" and child_tag == (NS_ROSTER, "query") and self.args.roster:
            ver = self.args.roster_ver
            if ver is not None and child.get("ver") == ver:
                await self.send(f"<iq type='result' id={quoteattr(ident)}/>")
                return
            with open(self.args.roster, encoding="utf-8") as f:
                items = f.read()
            ver_attr = f" ver={quoteattr(ver)}" if ver is not None else ""
            await self.send(f"<iq type='result' id={quoteattr(ident)}><query xmlns='{NS_ROSTER}'{ver_attr}>"
                            f"{items}</query></iq>")
            return
        if kind == "set" and child_tag[0] in self.args.unanswered_set:
            log.info("IQ set %s left unanswered", child_tag[0])
            return
        if kind in ("get", "set"):
            await self.send(f"<iq type='result' id={quoteattr(ident)} from={quoteattr(self.args.domain)}/>")

    async def flood(self, command):
        """Presences from many distinct senders, as fast as the socket takes them."""
        _, count, prefix = command.split()
        count = int(count)
        domain = self.args.domain
        log.info("OUT %d presences from %s<i>@%s", count, prefix, domain)
        to = quoteattr(self.full_jid)
        head, tail = f"<presence from='{prefix}", f"@{domain}/r' to={to}><priority>1</priority></presence>"
        for first in range(0, count, 1000):
            self.writer.write("".join(f"{head}{i}{tail}" for i in range(first, min(first + 1000, count))).encode())
            await self.writer.drain()
        self.writer.write(f"{head}last{tail}".encode())
        await self.writer.drain()
        print(f"FLOODED {count} {prefix}", flush=True)

    async def signed_in(self):
        """The client's stream is up: the mode's trouble starts here."""
        self.signed = True
        SIGNED_IN.append(self)
        mode = self.args.mode
        if mode in ("conflict", "system-shutdown"):
            await self.stream_error(mode, "Replaced by new connection" if mode == "conflict" else None)
        elif mode == "malformed":
            await self.send(f"<message from={quoteattr(self.args.domain)}><body>broken</message>")
        elif mode == "oversized":
            await self.send(f"<message from={quoteattr(self.args.domain)}><body>" + "x" * (2 << 20)
                            + "</body></message>", masked="<message> of 2 MiB")
        elif mode == "silent":
            self.silent = True
        elif mode == "close":
            self.done = True


def add_arguments(parser):
    parser.add_argument("--domain", default="localhost")
    parser.add_argument("--user", default="alice")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--mechanisms", default="SCRAM-SHA-1,PLAIN",
                        help="comma-separated SASL mechanisms to offer (empty: none)")
    parser.add_argument("--session", choices=("required", "optional", "none"), default="optional")
    parser.add_argument("--roster", help="file with the roster items a roster get is answered with")
    parser.add_argument("--roster-ver", default=None, help="the version of --roster")
    parser.add_argument("--script", action="store_true",
                        help="send stdin lines to the signed-in client, print its stanzas on stdout")
    parser.add_argument("--unanswered-set", action="append", default=[],
                        help="a namespace whose iq set is never answered (may be given again)")
    parser.add_argument("--flood", type=int, default=0,
                        help="presences from that many distinct senders once the client is signed in")
    parser.add_argument("--flood-prefix", default="f", help="the node prefix of the --flood senders")
    parser.add_argument("--mode", default="normal",
                        choices=("normal", "conflict", "system-shutdown", "malformed", "oversized", "doctype",
                                 "silent", "bad-signature", "close", "inject-after-proceed"))


async def main(args):
    stop = fakepeer._stop_event()
    sock = fakepeer.listen(args)

    async def handle(reader, writer):
        log.info("client connected")
        await Session(args, reader, writer).run()
        log.info("client gone")

    server = await asyncio.start_server(handle, sock=sock, limit=4 << 20)
    if args.script:
        loop = asyncio.get_running_loop()
        lines = asyncio.StreamReader(limit=4 << 20)
        await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(lines), sys.stdin)

        async def forward():
            while True:
                line = await lines.readline()
                if not line:
                    return
                text = line.decode().strip()
                live = [s for s in SIGNED_IN if not s.done]
                if text.startswith("FLOOD ") and live:
                    await live[-1].flood(text)
                    continue
                if text and live:
                    await live[-1].send(text)
                elif text:
                    log.info("no signed-in client for %s", text[:100])

        asyncio.ensure_future(forward())
    fakepeer.ready(port=sock.getsockname()[1], tls=1 if args.tls_cert else 0)
    async with server:
        await stop.wait()


if __name__ == "__main__":
    asyncio.run(main(fakepeer.parse_args("a small XMPP server with faults on demand", add_arguments=add_arguments)))
