#!/usr/bin/env python3
"""The demo platform of orb: every server orb talks to, faked on 127.0.0.1.

    tools/demo/orb_demo.py [--build DIR] [--dir DIR]
    READY /tmp/orb-demo-XXXX/demo.json

It starts, each on free loopback ports, with a test CA of the run:
  - the address server (components/mtaps/testing/fake_aps_server.py),
  - the web API (platform/webapi/testing/fake_webapi_server.py, HTTPS),
    which also serves the account's portrait (a picture of one colour,
    named by the account's record), with its meeting platform (--meeting-platform: conferences, bookings,
    recordings, the personal room and the booking deadline in memory),
    which drives the RTC server's room (an instant meeting calls its
    creator in, a recording brings the recorder in),
  - the RTC server (platform/rtcadapter/testing/fake_rtc_server.py, plain
    ws, scenario conference) with the meeting's other participant,
    "terminal 3" (192,3): a second media peer (build/bin/mtrtcmp_peer)
    whose camera is the quadrants pattern with a moving bar (--room full:
    the full room below),
  - the data-conference server (components/mtdcs/testing/fake_dcs_server.py)
    with both accounts, relaying as a real server (--real-relay: a drawing
    and the board notices reach every member, the sender included); it
    keeps the boards' drawings and pictures and takes commands on its
    control port ("dcs_control_port" below; picture faults among them),
  - a second account, bob (demo_platform.json "second_account"), with his
    own address server, web API (the platform's routes with his values)
    and RTC server (registration only), on the same data-conference server
    and prosody: a second client logs in as bob with demo-bob.json,
  - the network test server (build/bin/medianet_bwt_server, the media
    library's fake bandwidth-test server) behind a 4096 kbps throttle both
    ways, which the address server names (m_tNdsAddrInfo): a bandwidth
    test asked of orb (the client API's BandwidthTestCmd) measures it
    through the misc component and the media library's client
    ("nts_port" below),
  - the network-management server (components/mtagent/testing/fake_nms.py),
    which the address server names (m_tNmsAddrInfo) for both accounts: the
    terminal's agent registers there and keeps its heartbeat ("nms_port"),
  - prosody (XMPP over STARTTLS) with two accounts: alice (orb's user) and
    bob (a second client), who is listed in the fake organization and, in a
    test build, online as an echo (tools/demo/echo_peer.py over
    build/tests/xmpp_peer: every text he gets comes back as "echo: <text>"),
    so that a newcomer can chat at once; --no-echo-peer leaves him offline,
    --xmpp-port (with --xmpp-ca) uses a caller's XMPP server instead;
    --directory-delay-ms answers the organization's user domains that much
    later (the contacts tab shows its loading meanwhile);
    --setup-delay-ms sets how long the RTC server waits before it answers a
    call's set-up (the platform's 800 ms; 0 for the join benchmark).
What the fakes play is the platform the stack's tests play
(app/mtstack/testing/platform/*.json), with the demo's additions
(tools/demo/demo_platform.json): the account's password (one the login
page takes as typed), the rights a user of a platform has (meetings of
its own, the data conference; in the meeting it speaks, shares the screen
to a slides peer of the room and draws), the meeting 1239990001
("演示会议": the platform knows its name, times and link, and its
conference information tells the same; any number but the refused one
joins; the call is answered after 0.8 s,
so the calling window shows first; the chair is granted to whoever asks
and, as a platform does, the meeting then hears the conference's
information naming its new chair), the IM accounts, and the platform's
operations service: a feedback is taken, its log archive first.

--room full plays a fuller meeting for the in-meeting road: two media
peers, terminals 3 and 4 (192,3 and 192,4), each a process of
build/bin/mtrtcmp_peer sending the quadrants pattern, and eight terminals
that are listed only (192,5 to 192,8 and 192,10 to 192,13; 192,9 is the
meeting platform's recorder), whose streams the RTC server answers with
subscribe_error; the meeting hears its chair and speaker after each change,
anyone may share the screen, which goes to a slides peer of the same
program, and the account
may record in the cloud (its account information enables the video right).

Everything lives in a folder of the run (mode 0700; --dir: made there): the
CA, the certificates, the fakes' logs, and demo.json (mode 0600), which
orb --demo reads: the address server's address and ports, the CA file, the
platform's client credential, the account with its password, the meeting,
and under "services" the other ports, "accounts" (alice and bob: user,
password, e164, name, niid and "profile", the file of that account) and the
data-conference server's "dcs_web_port" and "dcs_control_port". Beside it
demo-bob.json (mode 0600), a profile of the same form for bob (his address
server and account), which orb --demo takes too. The accounts are in these
files only, never on a command line (the RTC servers get their arguments
through a file, tools/demo/run_fake.py; the data-conference server reads
both accounts from one). Once everything answers it prints "READY PATH" and
nothing else on stdout (its own log: DIR/demo.log).
tools/demo/demo_accounts_check.py checks the two accounts on a running demo.

It leads a process group of its own, and ends that group (every fake, the
media peer, prosody) and removes the folder when it gets SIGTERM, SIGINT or
SIGHUP, when its parent ends, or when one of its servers ends; exit status
0 after a stop by signal, 1 when something failed.
"""

import argparse
import base64
import ctypes
import json
import os
import select
import shutil
import signal
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
import zlib

sys.dont_write_bytecode = True

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
PLATFORM_DIR = os.path.join(ROOT, "app", "mtstack", "testing", "platform")
PYTHON = "/usr/bin/python3"
HOST = "127.0.0.1"
# Every start step's bound.
READY_WITHIN = 30.0
PR_SET_PDEATHSIG = 1

FAKE_APS = os.path.join(ROOT, "components", "mtaps", "testing", "fake_aps_server.py")
FAKE_WEB = os.path.join(ROOT, "platform", "webapi", "testing", "fake_webapi_server.py")
FAKE_RTC = os.path.join(ROOT, "platform", "rtcadapter", "testing", "fake_rtc_server.py")
FAKE_DCS = os.path.join(ROOT, "components", "mtdcs", "testing", "fake_dcs_server.py")
FAKE_NMS = os.path.join(ROOT, "components", "mtagent", "testing", "fake_nms.py")
# The network test server's throttle, both ways (kbps of 1024 bit/s).
NTS_THROTTLE_KBPS = 4096


class DemoError(Exception):
    pass


def log(text):
    print(f"orb_demo: {text}", file=sys.stderr, flush=True)


# The signals main() takes through sigwait (blocked in this process).
STOPS = {signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGCHLD}


def die_with_parent():
    """The kernel sends SIGTERM when the parent ends."""
    try:
        libc = ctypes.CDLL(None, use_errno=True)
        libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)
    except OSError:
        pass


def child_start():
    """In a child before its program: the stop signals unblocked, its end with this process."""
    signal.pthread_sigmask(signal.SIG_UNBLOCK, STOPS)
    die_with_parent()


def read_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def filled(value, values):
    """Every "{{key}}" in the texts of value replaced (the platform files' form)."""
    if isinstance(value, str):
        out = value
        start = out.find("{{")
        while start >= 0:
            end = out.find("}}", start)
            if end < 0:
                break
            key = out[start + 2:end]
            if key not in values:
                raise DemoError(f"the platform files name no value {{{{{key}}}}}")
            out = out[:start] + values[key] + out[end + 2:]
            start = out.find("{{", start + len(values[key]))
        return out
    if isinstance(value, list):
        return [filled(v, values) for v in value]
    if isinstance(value, dict):
        return {k: filled(v, values) for k, v in value.items()}
    return value


def write_private(path, text):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW, 0o600)
    with os.fdopen(fd, "w", encoding="utf-8") as f:
        f.write(text)


def openssl(args, logfile):
    run = subprocess.run(["openssl"] + args, stdout=logfile, stderr=logfile, stdin=subprocess.DEVNULL,
                         timeout=READY_WITHIN, check=False)
    if run.returncode != 0:
        raise DemoError(f"openssl {args[0]} failed (see the run's openssl.log)")


def make_ca(folder):
    """A CA of the run and a server certificate for 127.0.0.1 and localhost."""
    new_key = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    p = lambda name: os.path.join(folder, name)  # noqa: E731
    with open(p("openssl.log"), "w", encoding="utf-8") as logfile:
        openssl(["req", "-x509"] + new_key + ["-keyout", p("ca.key"), "-out", p("ca.pem"), "-days", "2", "-subj",
                                              "/CN=orb demo CA", "-addext", "basicConstraints=critical,CA:TRUE",
                                              "-addext", "keyUsage=critical,keyCertSign,cRLSign"], logfile)
        openssl(["req"] + new_key + ["-keyout", p("server.key"), "-out", p("server.csr"), "-subj", "/CN=127.0.0.1"],
                logfile)
        with open(p("server.ext"), "w", encoding="utf-8") as ext:
            ext.write("basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                      "extendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n")
        openssl(["x509", "-req", "-in", p("server.csr"), "-CA", p("ca.pem"), "-CAkey", p("ca.key"), "-days", "2",
                 "-extfile", p("server.ext"), "-out", p("server.pem")], logfile)
    for name in ("ca.key", "server.key"):
        os.chmod(p(name), 0o600)
    return p("ca.pem"), p("server.pem"), p("server.key")


def local_offset(when):
    """The local zone's offset at a time, as "+08:00"."""
    seconds = -(time.altzone if time.localtime(when).tm_isdst > 0 else time.timezone)
    sign = "+" if seconds >= 0 else "-"
    seconds = abs(seconds)
    return f"{sign}{seconds // 3600:02d}:{seconds % 3600 // 60:02d}"


# The demo account's portrait: one colour, 64 x 64.
DEMO_PORTRAIT_RGB = (0xE0, 0x40, 0x30)


def portrait_png(rgb, size=64):
    """A PNG of one colour (8-bit RGB, no filter)."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    row = b"\x00" + bytes(rgb) * size
    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(row * size))
            + chunk(b"IEND", b""))


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind((HOST, 0))
        return s.getsockname()[1]


class Child:
    """One server of the platform: its process, its ready values, its log."""

    def __init__(self, name, argv, folder, stdin_pipe=False):
        self.name = name
        self.values = {}
        self.log_path = os.path.join(folder, name + ".log")
        self.log = open(self.log_path, "ab")
        self.proc = subprocess.Popen(argv, stdin=subprocess.PIPE if stdin_pipe else subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=self.log, cwd=folder,
                                     preexec_fn=child_start, close_fds=True)

    def await_ready(self):
        """The "READY k=v ..." line, within READY_WITHIN; then its stdout goes to its log."""
        deadline = time.monotonic() + READY_WITHIN
        buffer = b""
        fd = self.proc.stdout.fileno()
        while b"\n" not in buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise DemoError(f"{self.name} is not ready within {READY_WITHIN:.0f} s (see {self.log_path})")
            readable, _, _ = select.select([fd], [], [], left)
            if not readable:
                continue
            chunk = os.read(fd, 4096)
            if not chunk:
                raise DemoError(f"{self.name} ended before it was ready (see {self.log_path})")
            buffer += chunk
        line, rest = buffer.split(b"\n", 1)
        words = line.decode("utf-8", "replace").split()
        if not words or words[0] != "READY":
            raise DemoError(f"{self.name} said something else than READY (see {self.log_path})")
        for word in words[1:]:
            key, _, value = word.partition("=")
            self.values[key] = value
        self.log.write(rest)
        self.log.flush()
        threading.Thread(target=self._drain, daemon=True).start()
        return self.values

    def _drain(self):
        for chunk in iter(lambda: self.proc.stdout.read1(4096), b""):
            self.log.write(chunk)
            self.log.flush()

    def port(self, key="port"):
        try:
            return int(self.values[key])
        except (KeyError, ValueError) as e:
            raise DemoError(f"{self.name} named no {key}") from e


def await_accepting(port, child):
    deadline = time.monotonic() + READY_WITHIN
    while time.monotonic() < deadline:
        if child.proc.poll() is not None:
            raise DemoError(f"{child.name} ended at its start (see {child.log_path})")
        try:
            with socket.create_connection((HOST, port), timeout=1):
                return
        except OSError:
            # The server is not listening yet: wait for its socket, bounded.
            select.select([], [], [], 0.05)
    raise DemoError(f"{child.name} does not accept on {port} within {READY_WITHIN:.0f} s")


def http_post(url, body, ca_file=None):
    context = ssl.create_default_context(cafile=ca_file) if url.startswith("https") else None
    request = urllib.request.Request(url, data=body.encode("utf-8"), method="POST",
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=READY_WITHIN, context=context) as answer:
        if answer.status != 200:
            raise DemoError(f"{url}: status {answer.status}")
        return answer.read()


def load_feedback_routes(web_port, ca_file):
    """The platform's operations service on a web API: the feedback's log archive taken, then the feedback
    (platform/webapi/testing/routes/vconf_ops.json)."""
    http_post(f"https://{HOST}:{web_port}/__fake/routes/file",
              json.dumps({"file": "vconf_ops", "names": ["upload_file", "feedback"]}), ca_file)


def rtc_control(port, command):
    """One command of the RTC server's control channel (a JSON line each way)."""
    with socket.create_connection((HOST, port), timeout=READY_WITHIN + 10) as s:
        s.sendall((json.dumps(command) + "\n").encode("utf-8"))
        data = b""
        while not data.endswith(b"\n"):
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
    answer = json.loads(data.decode("utf-8") or "{}")
    if not answer.get("ok"):
        raise DemoError(f"the RTC server refused {command.get('cmd')}: {answer.get('error')}")
    return answer


def lua_string(text):
    out = '"'
    for ch in text:
        if ch in '"\\':
            out += "\\" + ch
        elif ord(ch) < 0x20 or ord(ch) == 0x7F:
            out += "\\" + str(ord(ch))
        else:
            out += ch
    return out + '"'


def prosody_file_name(node):
    return "".join(c if c.isascii() and c.isalnum() else "%" + format(ord(c), "02x") for c in node)


def start_prosody(folder, cert, key, accounts):
    """prosody for "localhost" on a free port of 127.0.0.1, STARTTLS with the run's certificate."""
    base = os.path.join(folder, "prosody")
    accounts_dir = os.path.join(base, "data", "localhost", "accounts")
    os.makedirs(accounts_dir, mode=0o700)
    for user, password in accounts.items():
        write_private(os.path.join(accounts_dir, prosody_file_name(user) + ".dat"),
                      "return {\n\t[\"password\"] = " + lua_string(password) + ";\n};\n")
    port = free_port()
    config = "\n".join([
        "run_as_root = true",
        "daemonize = false",
        "pidfile = " + lua_string(os.path.join(base, "prosody.pid")),
        "data_path = " + lua_string(os.path.join(base, "data")),
        "certificates = " + lua_string(base),
        "log = { { levels = { min = \"info\" }, to = \"file\", filename = "
        + lua_string(os.path.join(folder, "prosody.log")) + " } }",
        f"c2s_ports = {{ {port} }}",
        "c2s_interfaces = { \"127.0.0.1\" }",
        "c2s_direct_tls_ports = { }",
        "legacy_ssl_ports = { }",
        "s2s_ports = { }",
        "http_ports = { }",
        "https_ports = { }",
        "modules_disabled = { \"s2s\" }",
        "authentication = \"internal_plain\"",
        "storage = \"internal\"",
        "c2s_require_encryption = true",
        "plugin_paths = { \"/usr/lib/prosody/modules\" }",
        "modules_enabled = { \"roster\", \"saslauth\", \"disco\", \"private\", \"vcard\", \"ping\", \"time\", "
        "\"offline\", \"privacy_lists\", \"tls\" }",
        "VirtualHost \"localhost\"",
        "  ssl = { certificate = " + lua_string(cert) + ", key = " + lua_string(key) + " }",
        "Component \"conference.localhost\" \"muc\"",
        "",
    ])
    config_path = os.path.join(base, "prosody.cfg.lua")
    write_private(config_path, config)
    child = Child("prosody", ["prosody", "--config", config_path, "-F"], folder)
    await_accepting(port, child)
    return child, port


class Platform:
    def __init__(self, args):
        self.args = args
        self.children = []
        self.folder = None

    def start(self):
        build = os.path.abspath(self.args.build)
        peer = os.path.join(build, "bin", "mtrtcmp_peer")
        if not os.access(peer, os.X_OK):
            raise DemoError(f"no media peer program at {peer} (build it: ninja -C {build} mtrtcmp_peer)")
        if shutil.which("prosody") is None:
            raise DemoError("prosody is not installed (tools/install-deps.sh installs it)")
        parent = self.args.dir or os.environ.get("XDG_RUNTIME_DIR") or tempfile.gettempdir()
        self.folder = tempfile.mkdtemp(prefix="orb-demo-", dir=parent)  # mode 0700
        os.chmod(self.folder, 0o700)
        account = read_json(os.path.join(PLATFORM_DIR, "account.json"))
        demo = read_json(os.path.join(HERE, "demo_platform.json"))
        # The demo's account over the platform's: a password the login page
        # takes as typed (letters, digits, "_" and "." only).
        account.update(demo.get("account", {}))
        values = {k: str(v) for k, v in account.items()}
        values["login"] = values["user"]
        values["niid"] = demo["account_niid"]
        values["alice_e164"] = values["e164"]
        values["alice_name"] = values["name"]
        # The second account (bob) on the same platform: the same values but his own.
        second = dict(demo["second_account"])
        second_values = dict(values)
        second_values.update({k: str(v) for k, v in second.items()})
        second_values["login"] = second_values["user"]
        second_values["portrait64"] = ""  # bob has no portrait
        ca_file, cert, key = make_ca(self.folder)
        tls = ["--tls-cert", cert, "--tls-key", key]

        # prosody with both accounts, or the caller's XMPP server (which
        # holds them: a test's own prosody), whose CA orb trusts besides the run's.
        xmpp_accounts = demo["xmpp_accounts"]
        if self.args.xmpp_port:
            xmpp_port = self.args.xmpp_port
            if self.args.xmpp_ca:
                with open(ca_file, "a", encoding="utf-8") as bundle, open(self.args.xmpp_ca, encoding="utf-8") as f:
                    bundle.write("\n" + f.read())
        else:
            prosody, xmpp_port = start_prosody(self.folder, cert, key, xmpp_accounts)
            self.children.append(prosody)
        echo = self.start_echo_peer(build, demo, xmpp_accounts, xmpp_port, ca_file)

        # The web API with the platform's routes (and the demo's first).
        room = demo["rooms"].get(self.args.room, {})
        templates = (room.get("web_routes_before", []) + demo.get("web_routes_before", [])
                     + read_json(os.path.join(PLATFORM_DIR, "web_routes.json")))
        # The account's portrait is named once the server's port is known (below).
        values["portrait64"] = ""
        routes = filled(templates, values)
        if self.args.directory_delay_ms:
            for route in routes:
                if route.get("name") == "demo_user_domain":
                    route["delay_ms"] = self.args.directory_delay_ms
        routes_path = os.path.join(self.folder, "routes.json")
        write_private(routes_path, json.dumps(routes))
        web = self.spawn("web", [PYTHON, FAKE_WEB] + tls + ["--routes", routes_path, "--meeting-platform"])
        web_port = web.port()
        # The account's portrait on the platform's web server: the routes again, the account's record
        # naming the picture.
        portrait_path = f"/portraits/{demo['account_niid']}-64.png"
        values["portrait64"] = f"https://{HOST}:{web_port}{portrait_path}"
        routes = [{"name": "demo_portrait", "method": "GET", "path": portrait_path, "status": 200,
                   "body_base64": base64.b64encode(portrait_png(DEMO_PORTRAIT_RGB)).decode("ascii"),
                   "content_type": "image/png"}] + filled(templates, values)
        if self.args.directory_delay_ms:
            for route in routes:
                if route.get("name") == "demo_user_domain":
                    route["delay_ms"] = self.args.directory_delay_ms
        http_post(f"https://{HOST}:{web_port}/__fake/routes", json.dumps(routes), ca_file)
        load_feedback_routes(web_port, ca_file)

        # The RTC server and terminal 3 with its own media peer; the
        # arguments (the registration's password among them) through a file.
        rtc_args = filled(read_json(os.path.join(PLATFORM_DIR, "rtc_args.json")), values)
        rtc_args += ["--room-peer", f"{demo['room_terminal']}={peer}"]
        media_terminals = [demo["room_terminal"]] + room.get("media_peers", [])
        for label in room.get("media_peers", []):
            rtc_args += ["--room-peer", f"{label}={peer}"]
        for label in room.get("listed", []):
            rtc_args += ["--room-peer", f"{label}="]
        rtc_args += room.get("rtc_args", [])
        # The room's meeting as its conference information tells it (the platform knows it the same).
        rtc_args += ["--conf-name", demo["meeting_name"], "--conf-start-now",
                     "--conf-duration", str(demo["meeting_minutes"])]
        # The meeting answers a call after a moment, as a real one does: the
        # calling window shows ("正在呼叫") before the meeting window.
        # --setup-delay-ms sets that moment (0: at once).
        rtc_args += setup_delay_args(demo.get("rtc_args_added", []), self.args.setup_delay_ms)
        argv_path = os.path.join(self.folder, "rtc.argv")
        write_private(argv_path, json.dumps([FAKE_RTC] + rtc_args))
        rtc = self.spawn("rtc", [PYTHON, os.path.join(HERE, "run_fake.py"), argv_path])
        rtc_port, rtc_control_port = rtc.port(), rtc.port("control")
        for label in media_terminals:
            rtc_control(rtc_control_port, {"cmd": "peer", "label": label, "timeout": READY_WITHIN,
                                           "request": {"cmd": "pattern", "pattern": demo["room_pattern"]}})
        if room.get("slides_peer"):
            rtc_control(rtc_control_port, {"cmd": "slides_peer", "path": peer})
        # The meeting platform drives the room through the RTC server's control port.
        http_post(f"https://{HOST}:{web_port}/__fake/platform/config",
                  json.dumps({"rtc_control": rtc_control_port,
                              # The platform names a booking's creator by the user's id (niid),
                              # as orb compares it.
                              "user": {"name": account["name"], "account": demo["account_niid"]},
                              # A conference calls its creator in after a moment, as a real one
                              # does: the calling window shows first.
                              "call_in_delay_ms": 800}), ca_file)

        # The meeting the room holds, as the platform knows it: its name, its times and its link (it
        # is listed nowhere: the room is the RTC server's).
        http_post(f"https://{HOST}:{web_port}/__fake/platform/room_meetings",
                  json.dumps({"conf_id": str(demo["meeting"]), "name": demo["meeting_name"],
                              "duration": demo["meeting_minutes"]}), ca_file)

        seeded = self.seed_bookings(web_port, ca_file)

        # The data-conference server: both accounts (through a file, with their numbers), relaying as
        # a real server does (a drawing to every member, its sender included).
        users_path = os.path.join(self.folder, "dcs.users")
        write_private(users_path, json.dumps([{"user": a["user"], "password": a["password"], "e164": a["e164"]}
                                              for a in (account, second)]))
        dcs = self.spawn("dcs", [PYTHON, FAKE_DCS] + tls + ["--users-file", users_path, "--real-relay"],
                         stdin_pipe=True)
        dcs_port, dcs_tls_port = dcs.port(), dcs.port("tls_port")
        dcs_web_port, dcs_control_port = dcs.port("web_port"), dcs.port("control_port")

        # The network test server: the bandwidth test measures the loopback behind its throttle.
        nts_bin = os.path.join(build, "bin", "medianet_bwt_server")
        if not os.access(nts_bin, os.X_OK):
            raise DemoError(f"no bandwidth-test server at {nts_bin} "
                            f"(build it: ninja -C {build} medianet_bwt_server_program)")
        nts = self.spawn("nts", [nts_bin, "--throttle-kbps", str(NTS_THROTTLE_KBPS), "--test-seconds", "2"])
        nts_port = nts.port()

        # The network-management server the terminal's agent registers with and reports to (its
        # commands on stdin, none sent here).
        nms = self.spawn("nms", [PYTHON, FAKE_NMS, "--host", HOST], stdin_pipe=True)
        nms_port = nms.port()

        # The address server: the account, and a reply naming the others.
        aps = self.spawn("aps", [PYTHON, FAKE_APS] + tls)
        aps_port, aps_tls_port = aps.port(), aps.port("tls_port")
        reply = filled(read_json(os.path.join(PLATFORM_DIR, "aps_reply.json")), values)
        reply = account_reply(reply, demo, account, demo["account_niid"], "alice", xmpp_accounts,
                              {"web": web_port, "rtc": rtc_port, "xmpp": xmpp_port, "dcs": dcs_tls_port,
                               "nts": nts_port, "nms": nms_port})
        scenario = {"account": {"user": account["user"], "password": account["password"]}, "reply": reply}
        http_post(f"https://{HOST}:{aps_tls_port}/__fake/scenario", json.dumps(scenario), ca_file)
        # The account's password change, as the platform makes it: the web
        # logins, the address server and the RTC registration take the new one.
        http_post(f"https://{HOST}:{web_port}/__fake/platform/config",
                  json.dumps({"account": {"user": account["user"], "e164": account["e164"],
                                          "email": account.get("email", ""), "password": account["password"]},
                              "web_control": f"https://{HOST}:{web_port}", "web_routes": routes,
                              "aps_control": f"http://{HOST}:{aps_port}", "aps_scenario": scenario}), ca_file)

        # bob's address server, web API and RTC server (each fake holds one account), on the same
        # data-conference server and prosody.
        bob = self.start_second_account(demo, second, second_values, tls, ca_file, xmpp_accounts, xmpp_port,
                                        dcs_tls_port, nms_port)
        path = os.path.join(self.folder, "demo.json")
        bob_path = os.path.join(self.folder, "demo-" + second["user"] + ".json")
        accounts = {
            "alice": {"user": account["user"], "password": account["password"], "e164": account["e164"],
                      "name": account["name"], "niid": demo["account_niid"], "profile": path},
            second["user"]: {"user": second["user"], "password": second["password"], "e164": second["e164"],
                             "name": second["name"], "niid": second["niid"], "profile": bob_path},
        }

        profile = {
            "aps": {"address": HOST, "http_port": aps_port, "https_port": aps_tls_port},
            "ca_file": ca_file,
            "client": {"name": account["client_name"], "secret": account["client_secret"]},
            "account": {"user": account["user"], "password": account["password"]},
            "meeting": demo["meeting"],
            "services": {
                "folder": self.folder,
                "pgid": os.getpgrp(),
                "web_port": web_port,
                "meeting_platform": True,
                "rtc_port": rtc_port,
                "rtc_control_port": rtc_control_port,
                "room_terminal": demo["room_terminal"],
                "room": self.args.room,
                "room_media_terminals": media_terminals,
                "room_listed_terminals": room.get("listed", []),
                "dcs_port": dcs_port,
                "dcs_tls_port": dcs_tls_port,
                "dcs_web_port": dcs_web_port,
                "dcs_control_port": dcs_control_port,
                "nts_port": nts_port,
                "nms_port": nms_port,
                "accounts": accounts,
                "xmpp_port": xmpp_port,
                "xmpp_domain": "localhost",
                "xmpp_accounts": xmpp_accounts,
                "echo_peer": echo,
                "seeded_bookings": seeded,
            },
        }
        # bob's profile has demo.json's form (orb --demo takes it): his address server and account.
        bob_profile = dict(profile, aps={"address": HOST, "http_port": bob["aps_port"],
                                         "https_port": bob["aps_tls_port"]},
                           account={"user": second["user"], "password": second["password"]})
        write_private(bob_path, json.dumps(bob_profile, indent=2) + "\n")
        write_private(path, json.dumps(profile, indent=2) + "\n")
        return path

    def start_second_account(self, demo, second, values, tls, ca_file, xmpp_accounts, xmpp_port, dcs_tls_port,
                             nms_port):
        """The second account's own address server, web API (the platform's routes with his values) and
        RTC server (registration only); his address server names them, prosody and the data-conference
        server. Their ports."""
        name = second["user"]
        routes = filled(demo.get("web_routes_before", []) + read_json(os.path.join(PLATFORM_DIR, "web_routes.json")),
                        values)
        routes_path = os.path.join(self.folder, f"routes-{name}.json")
        write_private(routes_path, json.dumps(routes))
        web = self.spawn(f"web-{name}", [PYTHON, FAKE_WEB] + tls + ["--routes", routes_path])
        web_port = web.port()
        load_feedback_routes(web_port, ca_file)

        rtc_args = filled(read_json(os.path.join(PLATFORM_DIR, "rtc_args.json")), values)
        argv_path = os.path.join(self.folder, f"rtc-{name}.argv")
        write_private(argv_path, json.dumps([FAKE_RTC] + rtc_args))
        rtc = self.spawn(f"rtc-{name}", [PYTHON, os.path.join(HERE, "run_fake.py"), argv_path])
        rtc_port = rtc.port()

        aps = self.spawn(f"aps-{name}", [PYTHON, FAKE_APS] + tls)
        aps_port, aps_tls_port = aps.port(), aps.port("tls_port")
        reply = account_reply(filled(read_json(os.path.join(PLATFORM_DIR, "aps_reply.json")), values), demo, second,
                              second["niid"], name, xmpp_accounts,
                              {"web": web_port, "rtc": rtc_port, "xmpp": xmpp_port, "dcs": dcs_tls_port,
                               "nms": nms_port})
        scenario = {"account": {"user": second["user"], "password": second["password"]}, "reply": reply}
        http_post(f"https://{HOST}:{aps_tls_port}/__fake/scenario", json.dumps(scenario), ca_file)
        return {"aps_port": aps_port, "aps_tls_port": aps_tls_port, "web_port": web_port, "rtc_port": rtc_port}

    def seed_bookings(self, web_port, ca_file):
        """The bookings of --seed-bookings put into the meeting platform (their
        starts made from "start_in_minutes" when given); their ids."""
        if not self.args.seed_bookings:
            return []
        items = read_json(self.args.seed_bookings)
        if not isinstance(items, list) or not all(isinstance(b, dict) for b in items):
            raise DemoError("--seed-bookings: a JSON list of objects")
        now = time.time()
        bookings = []
        for item in items:
            b = dict(item)
            minutes = b.pop("start_in_minutes", None)
            if minutes is not None:
                start = now + float(minutes) * 60
                b["start_time"] = time.strftime("%Y-%m-%dT%H:%M:%S", time.localtime(start)) + local_offset(start)
                duration = int(b.get("duration", 60) or 60)
                b["duration"] = duration
                end = start + duration * 60
                b["end_time"] = time.strftime("%Y-%m-%dT%H:%M:%S", time.localtime(end)) + local_offset(end)
            bookings.append(b)
        answer = json.loads(http_post(f"https://{HOST}:{web_port}/__fake/platform/bookings", json.dumps(bookings),
                                      ca_file))
        if not answer.get("ok"):
            raise DemoError(f"the meeting platform took no bookings: {answer}")
        log(f"seeded {len(bookings)} bookings")
        return answer.get("bookings", [])

    def start_echo_peer(self, build, demo, xmpp_accounts, xmpp_port, ca_file):
        """bob online and answering with an echo (tools/demo/echo_peer.py over
        xmpp_peer, a program of the test build); the JID it answers as, or
        None when it is not started."""
        account = demo["echo_peer"]["account"]
        jid = f"{account}@localhost"
        if self.args.no_echo_peer:
            log(f"no echo peer: {jid} is left to the caller")
            return None
        peer = os.path.join(build, "tests", "xmpp_peer")
        if not os.access(peer, os.X_OK):
            log(f"no echo peer: no {peer} (a test build makes it: ninja -C {build} xmpp_peer)")
            return None
        base = os.path.join(self.folder, "echo")
        for sub in ("pictures", "temp"):
            os.makedirs(os.path.join(base, sub), mode=0o700, exist_ok=True)
        config = {"user": account, "password": xmpp_accounts[account], "domain": "localhost", "host": HOST,
                  "port": xmpp_port, "ca_file": ca_file, "resource": demo["echo_peer"].get("resource", "echo"),
                  "pic_path": os.path.join(base, "pictures"), "temp_path": os.path.join(base, "temp")}
        config_path = os.path.join(base, "account.json")
        write_private(config_path, json.dumps(config))
        self.spawn("echo", [PYTHON, os.path.join(HERE, "echo_peer.py"), "--peer", peer, "--config", config_path])
        return jid

    def spawn(self, name, argv, stdin_pipe=False):
        child = Child(name, argv, self.folder, stdin_pipe)
        self.children.append(child)
        child.await_ready()
        return child

    def ended(self):
        """The first child that ended, if any."""
        for child in self.children:
            if child.proc.poll() is not None:
                return child
        return None

    def stop(self):
        """Ends the group (every child and theirs), reaps, removes the folder."""
        for child in self.children:
            if child.proc.poll() is None:
                child.proc.terminate()
        deadline = time.monotonic() + 5.0
        for child in self.children:
            try:
                child.proc.wait(timeout=max(0.1, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                child.proc.kill()
                child.proc.wait()
        # What is left of the group (a media peer whose fake did not end it).
        signal_group_except_self(signal.SIGTERM)
        deadline = time.monotonic() + 3.0
        while group_except_self() and time.monotonic() < deadline:
            select.select([], [], [], 0.05)
        signal_group_except_self(signal.SIGKILL)
        if self.folder and not self.args.keep:
            shutil.rmtree(self.folder, ignore_errors=True)


def account_reply(reply, demo, account, niid, xmpp_user, xmpp_accounts, ports):
    """The address server's reply for one account: its record (rights with the data conference, id,
    IM account, number, name) and the servers it is to use."""
    mt_info = reply.setdefault("mt_info", {})
    mt_info["m_szPrivilegeList"] = mt_info.get("m_szPrivilegeList", "") + demo["privileges_added"]
    # The account's id: its personal folders (chat pictures, settings) are named by it.
    mt_info["m_szNiid"] = niid
    mt_info["m_szJID"] = f"{xmpp_user}@localhost"
    mt_info["m_szXmppPwd"] = xmpp_accounts[xmpp_user]
    mt_info["m_szE164NO"] = account["e164"]
    mt_info["m_szAccount"] = account["user"]
    mt_info["m_szAlias"] = account["name"]
    servers = reply.setdefault("servers", {})
    for name in ("m_tPlatApiAddrInfo", "m_tMeetingAddrInfo"):
        servers[name] = {"port": ports["web"], "tls_port": ports["web"]}
    servers["m_tWebrtcAddrInfo"] = {"port": ports["rtc"], "tls_port": ports["rtc"]}
    servers["m_tXmppAddrInfo"] = {"port": ports["xmpp"]}
    servers["m_tDcsAddrInfo"] = {"port": ports["dcs"]}
    if "nts" in ports:
        servers["m_tNdsAddrInfo"] = {"port": ports["nts"]}
    servers["m_tNmsAddrInfo"] = {"port": ports["nms"]}
    return reply


def group_except_self():
    """Process ids of this process group but this process."""
    me = os.getpid()
    group = os.getpgrp()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == me:
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8", errors="replace") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[2]) == group and fields[0] != "Z":
            found.append(int(entry))
    return found


def signal_group_except_self(signum):
    for pid in group_except_self():
        try:
            os.kill(pid, signum)
        except ProcessLookupError:
            pass


def setup_delay_args(added, delay_ms):
    """The platform's added RTC arguments with the call set-up's delay set to
    delay_ms (None: as the platform file has it; 0: no delay)."""
    if delay_ms is None:
        return list(added)
    out = []
    i = 0
    while i < len(added):
        if added[i] == "--fault" and i + 1 < len(added) and added[i + 1].startswith("setup:delay="):
            i += 2
            continue
        out.append(added[i])
        i += 1
    if delay_ms > 0:
        out += ["--fault", f"setup:delay={delay_ms}"]
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), help="the build folder (bin/mtrtcmp_peer)")
    parser.add_argument("--dir", help="where the run's folder is made (default $XDG_RUNTIME_DIR or the temp folder)")
    parser.add_argument("--keep", action="store_true", help="keep the run's folder at the end (its logs)")
    parser.add_argument("--xmpp-port", type=int,
                        help="use the XMPP server on this port of 127.0.0.1 (with the demo's accounts) instead of a prosody of the run")
    parser.add_argument("--xmpp-ca", help="the PEM CA of that server's certificate")
    parser.add_argument("--no-echo-peer", action="store_true",
                        help="leave bob offline (a test plays him with its own xmpp_peer)")
    parser.add_argument("--room", choices=["terminal", "full"], default="terminal",
                        help="the meeting's room: terminal 3 alone, or the full room (two media peers and eight "
                             "listed-only terminals)")
    parser.add_argument("--directory-delay-ms", type=int, default=0,
                        help="answer the organization's user domains this many milliseconds later")
    parser.add_argument("--setup-delay-ms", type=int,
                        help="answer a call's set-up this many milliseconds later (default: the platform's 800; "
                             "0: at once, as the join benchmark has it)")
    parser.add_argument("--seed-bookings",
                        help="a JSON file: a list of bookings put into the meeting platform at the start "
                             "(\"start_in_minutes\": the start that many minutes from now)")
    args = parser.parse_args()
    if not 0 <= args.directory_delay_ms <= 60000:
        parser.error("--directory-delay-ms: from 0 to 60000")
    if args.setup_delay_ms is not None and not 0 <= args.setup_delay_ms <= 60000:
        parser.error("--setup-delay-ms: from 0 to 60000")

    os.umask(0o077)
    # A group of its own, ended as a whole; the end when the parent goes.
    parent = os.getppid()
    if os.getpgrp() != os.getpid():
        os.setpgid(0, 0)
    die_with_parent()
    if os.getppid() != parent:
        return 1
    stops = STOPS
    signal.pthread_sigmask(signal.SIG_BLOCK, stops)

    platform = Platform(args)
    status = 0
    try:
        path = platform.start()
        sys.stdout.write(f"READY {path}\n")
        sys.stdout.flush()
        log(f"running, demo profile {path}")
        while True:
            signum = signal.sigwait(stops)
            if signum != signal.SIGCHLD:
                log(f"{signal.Signals(signum).name}: stopping")
                break
            gone = platform.ended()
            if gone is not None:
                log(f"{gone.name} ended (status {gone.proc.returncode}; see {gone.log_path}): stopping")
                status = 1
                break
    except (DemoError, OSError, ValueError, KeyError, subprocess.SubprocessError) as e:
        log(f"cannot start the demo platform: {e}")
        status = 1
    finally:
        signal.pthread_sigmask(signal.SIG_UNBLOCK, {signal.SIGCHLD})
        platform.stop()
    return status


if __name__ == "__main__":
    sys.exit(main())
