#!/usr/bin/env python3
"""Checks of fake_dcs_server.py's conference, board store and pictures.

Two accounts (alice and bob, --users-file) in one conference with
--real-relay: every drawing reaches both members with rising sequences; the
board's element address serves the element-cache index and one element file
per page, in the replay's format; pictures uploaded to their upload address
are served at their download address (a download asked for first waits for
the upload), and the faults of "picturefault" (oversized, slow, truncated,
short); the control port speaks the stdin commands.

    fake_dcs_server_check.py [-v] [TestName ...]

Exit status 0 when every check passed (unittest's).
"""

import asyncio
import base64
import http.client
import json
import os
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zlib

sys.dont_write_bytecode = True

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import dcs_ask  # noqa: E402

SERVER = os.path.join(HERE, "fake_dcs_server.py")
PYTHON = "/usr/bin/python3"
WITHIN = 20.0
CONF = "1239990001"
ALICE = {"user": "alice", "password": "Pw_check.1", "e164": "0512110000001"}
BOB = {"user": "bob", "password": "Pw_check.2", "e164": "0512110000002"}
PNG = (b"\x89PNG\r\n\x1a\n" + b"\x00\x00\x00\x0dIHDR" + bytes(range(256)) * 8)


def _own_python():
    """The checks speak with the websockets package of the system's Python (the one the fake runs on): another
    python3 first in PATH without it hands the run over to that one."""
    try:
        import websockets  # noqa: F401
    except ImportError:
        if os.path.realpath(sys.executable) != os.path.realpath(PYTHON) and os.access(PYTHON, os.X_OK):
            os.execv(PYTHON, [PYTHON, os.path.abspath(__file__)] + sys.argv[1:])
        raise


_own_python()

def entity_data(oper):
    """An operation as a drawing carries it: Base64 of the zlib-compressed JSON."""
    return base64.b64encode(zlib.compress(json.dumps(oper).encode("utf-8"))).decode("ascii")


def line(n):
    return {"oper": 0, "tabid": "tab-1", "subpageid": 0,
            "line": {"entity": {"entityid": f"line-{n}", "lock": 0}, "beginpt": {"posx": n, "posy": 1},
                     "endpt": {"posx": n + 10, "posy": 20}, "linewidth": 2, "rgb": 255}}


class Server:
    """The fake as a child process: its ready values, its stdin commands, its log."""

    def __init__(self, folder, extra=()):
        self.folder = folder
        users = os.path.join(folder, "users.json")
        with open(users, "w", encoding="utf-8") as f:
            json.dump([ALICE, BOB], f)
        self.log = open(os.path.join(folder, "fake.log"), "wb")
        self.proc = subprocess.Popen(
            [PYTHON, SERVER, "--tls-cert", os.path.join(folder, "cert.pem"), "--tls-key",
             os.path.join(folder, "key.pem"), "--users-file", users, "--web-plain-http", "--real-relay",
             "--web-file", os.path.join(folder, "web.jsonl")] + list(extra),
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.log)
        self.values = {}
        words = self.proc.stdout.readline().decode("utf-8").split()
        if not words or words[0] != "READY":
            raise RuntimeError("the fake did not start (see its log)")
        for word in words[1:]:
            key, _, value = word.partition("=")
            self.values[key] = value
        self.port = int(self.values["port"])
        self.web_port = int(self.values["web_port"])
        self.control_port = int(self.values["control_port"])

    def command(self, text):
        """A stdin command: its output lines and its answer."""
        self.proc.stdin.write((text + "\n").encode("utf-8"))
        self.proc.stdin.flush()
        out = []
        while True:
            answer = self.proc.stdout.readline().decode("utf-8").rstrip("\n")
            if not answer.startswith("= "):
                return out, answer
            out.append(answer[2:])

    def stop(self):
        self.proc.stdin.close()
        self.proc.terminate()
        self.proc.wait(timeout=WITHIN)
        self.proc.stdout.close()
        self.log.close()


def control(port, text, within=WITHIN):
    """One command over the control port: its output lines and its answer."""
    with socket.create_connection(("127.0.0.1", port), timeout=within) as s:
        s.sendall((text + "\n").encode("utf-8"))
        data = b""
        out = []
        while True:
            while b"\n" not in data:
                chunk = s.recv(65536)
                if not chunk:
                    return out, ""
                data += chunk
            first, data = data.split(b"\n", 1)
            answer = first.decode("utf-8")
            if not answer.startswith("= "):
                return out, answer
            out.append(answer[2:])


def web(port, method, path, body=None, headers=None, within=WITHIN):
    """One request to the fake's web server: (status, body)."""
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=within)
    try:
        conn.request(method, path, body=body, headers=headers or {})
        answer = conn.getresponse()
        return answer.status, answer.read()
    finally:
        conn.close()


def upload(port, path, data, name="pic.png"):
    """A multipart upload as the terminal's HTTP stack sends it: "size" and the "file" part."""
    boundary = "----fakedcscheck"
    body = (f"--{boundary}\r\nContent-Disposition: form-data; name=\"size\"\r\n\r\n{len(data)}\r\n"
            f"--{boundary}\r\nContent-Disposition: form-data; name=\"file\"; filename=\"{name}\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n").encode("utf-8") + data + \
        f"\r\n--{boundary}--\r\n".encode("utf-8")
    return web(port, "POST", path, body, {"Content-Type": f"multipart/form-data; boundary={boundary}",
                                          "Cookie": "SSO_COOKIE_KEY=t"})


class Member:
    """One terminal's two connections (login and conference) to the fake, over plain ws."""

    def __init__(self, port, account):
        self.port = port
        self.account = account
        self.login = None
        self.conf = None
        self.token = ""
        self.inbox = []  # texts of the conference connection not yet taken

    async def open(self):
        import websockets
        url = f"ws://127.0.0.1:{self.port}/"
        self.login = await websockets.connect(url, subprotocols=["lws-mirror-protocol"])
        answer = await self.ask(self.login, {"msgtype": "MT_DCS_USER_REGIST_REQ", "username": self.account["user"],
                                             "userpwd": self.account["password"], "mttype": 1})
        assert answer["success"], answer
        self.token = answer["account_token"]
        self.conf = await websockets.connect(url, subprotocols=["lws-mirror-protocol"])

    async def ask(self, ws, msg):
        """Sends a request; the answer (its "_RSP"), notices before it kept in the inbox."""
        return await dcs_ask.ask(ws, msg, self.inbox, WITHIN)

    async def create_and_join(self):
        created = await self.ask(self.login, {"msgtype": "MT_DCS_CREATE_CONF_REQ", "account_token": self.token,
                                              "confE164": CONF, "confname": "Board talk", "confmode": 1,
                                              "conftype": 1, "confadmin": {"userE164": self.account["e164"],
                                                                            "mttype": 1}})
        joined = await self.ask(self.conf, {"msgtype": "MT_DCS_JOIN_CONF_REQ", "account_token": self.token,
                                            "confE164": CONF})
        return created, joined

    async def in_conf(self, msgtype, **members):
        return await self.ask(self.conf, dict(members, msgtype=msgtype, confE164=CONF))

    async def notice(self, msgtype):
        """The next notice of that type (earlier ones of other types stay in the inbox)."""
        while True:
            for i, got in enumerate(self.inbox):
                if got.get("msgtype") == msgtype:
                    return self.inbox.pop(i)
            self.inbox.append(json.loads(await asyncio.wait_for(self.conf.recv(), WITHIN)))

    async def close(self):
        for ws in (self.conf, self.login):
            if ws is not None:
                await ws.close()


def run(coroutine):
    return asyncio.run(asyncio.wait_for(coroutine, 4 * WITHIN))


class FakeDcsCheck(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="fakedcscheck-")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                        "-nodes", "-keyout", os.path.join(cls.folder, "key.pem"), "-out",
                        os.path.join(cls.folder, "cert.pem"), "-days", "1", "-subj", "/CN=127.0.0.1"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=WITHIN)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def setUp(self):
        self.server = Server(self.folder)

    def tearDown(self):
        self.server.stop()

    def log(self):
        with open(os.path.join(self.folder, "fake.log"), encoding="utf-8", errors="replace") as f:
            return f.read()

    # ---------------------------------------------------------------- the conference

    async def two_members(self):
        alice, bob = Member(self.server.port, ALICE), Member(self.server.port, BOB)
        await alice.open()
        await bob.open()
        created, joined = await alice.create_and_join()
        self.assertTrue(created["success"], created)
        self.assertTrue(joined["isconfadmin"])
        # The creator hears its right to draw as it joins.
        own = await alice.notice("DCS_MT_ADD_OPERATOR_NTF")
        self.assertEqual([(u["userE164"], u["isoper"]) for u in own["operlist"]], [(ALICE["e164"], True)])
        created, joined = await bob.create_and_join()
        # The conference exists: 25601, and the second terminal joins as a member.
        self.assertFalse(created["success"])
        self.assertEqual(created["error_code"], 25601)
        self.assertEqual(created["confE164"], CONF)
        self.assertTrue(joined["success"], joined)
        self.assertFalse(joined["isoper"])
        self.assertFalse(joined["isconfadmin"])
        board = await alice.in_conf("MT_DCS_NEW_WHITEBOARD_REQ", whiteboard={"wbindex": "tab-1", "wbname": "One"})
        self.assertTrue(board["success"])
        # Every member hears of the new board, its creator included.
        for member in (alice, bob):
            self.assertEqual((await member.notice("DCS_MT_NEW_WHITEBOARD_NTF"))["whiteboard"], board["whiteboard"])
        return alice, bob, board["whiteboard"]

    async def draw(self, member, oper, page=0, tab="tab-1"):
        return await member.in_conf("MT_DCS_DRAWENTITY_REQ", whiteboard={"wbindex": tab, "wbpageid": page},
                                    entity={"data": entity_data(oper)})

    def test_drawings_reach_every_member_with_rising_sequences_and_real_numbers(self):
        async def body():
            alice, bob, _ = await self.two_members()
            answer = await self.draw(alice, line(1))
            self.assertEqual(answer["msgtype"], "DCS_MT_DRAWENTITY_RSP")
            self.assertEqual(answer["entity"]["fromE164"], ALICE["e164"])
            await self.draw(bob, line(2))
            for member in (alice, bob):
                first = await member.notice("DCS_MT_DRAWENTITY_NTF")
                second = await member.notice("DCS_MT_DRAWENTITY_NTF")
                self.assertEqual([first["entity"]["msgsequence"], second["entity"]["msgsequence"]], [1, 2])
                self.assertEqual([first["entity"]["fromE164"], second["entity"]["fromE164"]],
                                 [ALICE["e164"], BOB["e164"]])
                self.assertEqual(first["entity"]["data"], entity_data(line(1)))
                self.assertEqual(first["whiteboard"], {"wbindex": "tab-1", "wbpageid": 0})
                self.assertEqual(first["confE164"], CONF)
                self.assertNotIn("success", first)
            await alice.close()
            await bob.close()
        run(body())

    def test_a_bad_request_ends_neither_the_fake_nor_the_connection(self):
        async def body():
            alice, bob, board = await self.two_members()
            bad = ["[" * 100000 + "]" * 100000, "null", "[]", '{"msgtype": 5}', '{"msgtype": "MT_DCS_"}',
                   json.dumps({"msgtype": "MT_DCS_SWITCH_REQ", "confE164": CONF, "whiteboard": ["tab-1"]}),
                   json.dumps({"msgtype": "MT_DCS_DRAWENTITY_REQ", "confE164": CONF, "entity": [],
                               "whiteboard": {"wbindex": "tab-1", "wbpageid": 2 ** 70}})]
            for text in bad:
                await alice.conf.send(text)
            # The connection still answers, as the fake does.
            answer = await alice.in_conf("MT_DCS_GET_ALLWHITEBOARD_REQ")
            self.assertEqual(answer["whiteboardlist"], [board])
            self.assertEqual(control(self.server.control_port, "conns"), (["4"], "OK"))
            await alice.close()
            await bob.close()
        run(body())
        # A broken upload form is refused, not a server error; a scripted status is a real one.
        status, _ = web(self.server.web_port, "POST", f"/dcs/{CONF}/tab-1/0/PIC-B/upload", b"--x\r\nbroken",
                        {"Content-Type": "multipart/form-data; boundary=other"})
        self.assertEqual(status, 400)
        for bad in ("webscript /x status:99", "webscript /x status:600", "webscript /x status:"):
            self.assertTrue(control(self.server.control_port, bad)[1].startswith("ERR"), bad)
        self.assertEqual(control(self.server.control_port, "pictures"), (["0"], "OK"))
        self.assertNotIn("Traceback", self.log())

    def test_a_late_answer_comes_after_the_answers_asked_for_later(self):
        async def body():
            alice, bob, board = await self.two_members()
            port = self.server.control_port
            for bad in ("late:", "late:x", "late:-5", "late:120001"):
                self.assertTrue(control(port, f"script MT_DCS_GET_ALLWHITEBOARD_REQ {bad}")[1].startswith("ERR"))
            self.assertEqual(control(port, "script MT_DCS_GET_ALLWHITEBOARD_REQ late:400")[1], "OK")
            await alice.conf.send(json.dumps({"msgtype": "MT_DCS_GET_ALLWHITEBOARD_REQ", "confE164": CONF}))
            # The connection answers what is asked meanwhile; the board list is not there yet.
            users = await alice.in_conf("MT_DCS_GET_USERLIST_REQ")
            self.assertTrue(users["success"], users)
            self.assertNotIn("DCS_MT_GET_ALLWHITEBOARD_RSP", [got.get("msgtype") for got in alice.inbox])
            late = await alice.notice("DCS_MT_GET_ALLWHITEBOARD_RSP")
            self.assertEqual(late["whiteboardlist"], [board])
            # The script was for one answer: the next comes at once.
            self.assertEqual((await alice.in_conf("MT_DCS_GET_ALLWHITEBOARD_REQ"))["whiteboardlist"], [board])
            await alice.close()
            await bob.close()
        run(body())
        self.assertIn("answered 400 ms late", self.log())

    def test_wrong_password_and_unknown_user_are_refused(self):
        async def body():
            for account in ({"user": "bob", "password": ALICE["password"]}, {"user": "carol", "password": "x"}):
                member = Member(self.server.port, account)
                with self.assertRaises(AssertionError):
                    await member.open()
                await member.close()
        run(body())

    # ---------------------------------------------------------------- the board store

    def test_board_element_address_serves_the_index_and_one_file_per_page(self):
        async def body():
            alice, bob, board = await self.two_members()
            self.assertEqual(board["elementurl"], f"http://127.0.0.1:{self.server.web_port}/dcs/{CONF}/tab-1/element")
            status, empty = web(self.server.web_port, "GET", f"/dcs/{CONF}/tab-1/element")
            self.assertEqual(status, 200)
            self.assertEqual(json.loads(empty), {"wbindex": "tab-1", "filenum": 0, "filelist": []})
            await self.draw(alice, line(1), page=2)
            await self.draw(bob, line(2), page=0)
            await self.draw(alice, line(3), page=2)
            # A drawing on a board the conference does not have is relayed, not kept.
            await self.draw(alice, line(4), tab="tab-none")
            self.assertEqual(control(self.server.control_port, "elements")[0], ["3"])
            self.assertEqual(control(self.server.control_port, "elements tab-1")[0], ["3"])
            await bob.close()
            await alice.close()
            return board

        board = run(body())
        status, raw = web(self.server.web_port, "GET", f"/dcs/{CONF}/tab-1/element")
        self.assertEqual(status, 200)
        index = json.loads(raw)
        base = f"/dcs/{CONF}/tab-1/element"
        self.assertEqual(index, {"wbindex": "tab-1", "filenum": 2,
                                 "filelist": [{"id": 1, "source": base + "/0"}, {"id": 2, "source": base + "/2"}]})
        # The client joins the address's scheme, host and port with "source".
        self.assertTrue(board["elementurl"].endswith(base))
        status, raw = web(self.server.web_port, "GET", index["filelist"][1]["source"])
        self.assertEqual(status, 200)
        page2 = json.loads(raw)
        self.assertEqual(page2["wbindex"], "tab-1")
        self.assertEqual([len(p["elementlist"]) for p in page2["pagelist"]], [0, 0, 2])
        elements = page2["pagelist"][2]["elementlist"]
        self.assertEqual([e["msgsequence"] for e in elements], [1, 3])
        self.assertEqual([e["fromE164"] for e in elements], [ALICE["e164"], ALICE["e164"]])
        self.assertEqual(json.loads(zlib.decompress(base64.b64decode(elements[1]["data"]))), line(3))
        status, raw = web(self.server.web_port, "GET", base + "/0")
        self.assertEqual([e["fromE164"] for e in json.loads(raw)["pagelist"][0]["elementlist"]], [BOB["e164"]])
        for path in (base + "/1", f"/dcs/{CONF}/tab-none/element", f"/dcs/9999/tab-1/element"):
            self.assertEqual(web(self.server.web_port, "GET", path)[0], 404, path)

    def test_a_member_who_quits_and_joins_again_gets_the_boards_and_their_files(self):
        async def body():
            alice, bob, _ = await self.two_members()
            await self.draw(alice, line(1))
            quit_answer = await bob.in_conf("MT_DCS_QUIT_CONF_REQ")
            self.assertTrue(quit_answer["success"])
            for n in range(2, 52):
                await self.draw(alice, line(n))
            # bob is out: no drawing reaches him; back in, the board list and its files have them all.
            created, joined = await bob.create_and_join()
            self.assertEqual(created["error_code"], 25601)
            self.assertTrue(joined["success"])
            # The newcomer hears which board is current, after the join's answer.
            current = await bob.notice("DCS_MT_CURRENT_WHITEBOARD_NTF")
            self.assertEqual(current["whiteboard"]["wbindex"], "tab-1")
            self.assertTrue(current["whiteboard"]["elementurl"].endswith(f"/dcs/{CONF}/tab-1/element"))
            boards = await bob.in_conf("MT_DCS_GET_ALLWHITEBOARD_REQ")
            self.assertEqual([b["wbindex"] for b in boards["whiteboardlist"]], ["tab-1"])
            self.assertEqual(len([m for m in bob.inbox if m["msgtype"] == "DCS_MT_DRAWENTITY_NTF"]), 1)
            status, raw = web(self.server.web_port, "GET", f"/dcs/{CONF}/tab-1/element/0")
            self.assertEqual(status, 200)
            elements = json.loads(raw)["pagelist"][0]["elementlist"]
            self.assertEqual([e["msgsequence"] for e in elements], list(range(1, 52)))
            # A deleted board's files go with it.
            deleted = await alice.in_conf("MT_DCS_DEL_WHITEBOARD_REQ", whiteboard={"wbindex": "tab-1"})
            self.assertTrue(deleted["success"])
            self.assertEqual(web(self.server.web_port, "GET", f"/dcs/{CONF}/tab-1/element")[0], 404)
            self.assertEqual(control(self.server.control_port, "elements")[0], ["0"])
            await alice.close()
            await bob.close()
        run(body())

    def test_switches_and_operators_reach_every_member_and_a_first_joiner_hears_no_current_board(self):
        async def body():
            alice, bob, _ = await self.two_members()
            self.assertEqual([m["msgtype"] for m in bob.inbox], [], "no current board when bob joined")
            second = await bob.in_conf("MT_DCS_NEW_WHITEBOARD_REQ", whiteboard={"wbindex": "tab-2"})
            self.assertTrue(second["success"])
            switched = await alice.in_conf("MT_DCS_SWITCH_REQ", whiteboard={"wbindex": "tab-2", "wbpageid": 0})
            self.assertTrue(switched["success"])
            granted = await alice.in_conf("MT_DCS_ADD_OPERATOR_REQ", operlist=[{"userE164": BOB["e164"], "mttype": 1}])
            self.assertTrue(granted["success"])
            for member in (alice, bob):
                self.assertEqual((await member.notice("DCS_MT_NEW_WHITEBOARD_NTF"))["whiteboard"]["wbindex"], "tab-2")
                self.assertEqual((await member.notice("DCS_MT_SWITCH_NTF"))["whiteboard"]["wbindex"], "tab-2")
                operators = await member.notice("DCS_MT_ADD_OPERATOR_NTF")
                self.assertEqual([(u["userE164"], u["isoper"]) for u in operators["operlist"]], [(BOB["e164"], True)])
                self.assertFalse(any(m["msgtype"] == "DCS_MT_CURRENT_WHITEBOARD_NTF" for m in member.inbox))
            await alice.close()
            await bob.close()
        run(body())

    def test_a_download_address_request_tells_no_other_member(self):
        async def body():
            alice, bob, _ = await self.two_members()
            image = {"wbindex": "tab-1", "wbpageid": 0, "wbpicentityid": "PIC-1"}
            up = await alice.in_conf("MT_DCS_UPLOAD_IMAGE_REQ", whiteboard=image)
            self.assertTrue(up["whiteboard"]["uploadurl"].endswith(f"/dcs/{CONF}/tab-1/0/PIC-1/upload"))
            await bob.notice("DCS_MT_UPLOADIMAGE_NTF")
            down = await bob.in_conf("MT_DCS_DOWNLOAD_IMAGE_REQ", whiteboard=image)
            self.assertTrue(down["whiteboard"]["downloadurl"].endswith(f"/dcs/{CONF}/tab-1/0/PIC-1/download"))
            # A drawing after it is the next thing alice hears.
            await self.draw(bob, line(1))
            got = json.loads(await asyncio.wait_for(alice.conf.recv(), WITHIN))
            self.assertEqual(got["msgtype"], "DCS_MT_DRAWENTITY_NTF")
            await alice.close()
            await bob.close()
        run(body())

    # ---------------------------------------------------------------- pictures

    PIC = f"/dcs/{CONF}/tab-1/0/PIC-1"

    def test_a_picture_never_uploaded_is_not_found_once_the_wait_is_over(self):
        self.server.stop()
        self.server = Server(self.folder, ["--picture-wait-ms", "300"])
        start = time.monotonic()
        self.assertEqual(web(self.server.web_port, "GET", self.PIC + "/download")[0], 404)
        self.assertGreaterEqual(time.monotonic() - start, 0.3)
        self.assertEqual(web(self.server.web_port, "GET", f"/dcs/{CONF}/tab-1/0/PIC-1/other")[0], 404)

    def test_a_download_before_the_upload_waits_for_it(self):
        got = {}

        def fetch():
            got["answer"] = web(self.server.web_port, "GET", self.PIC + "/download")

        fetcher = threading.Thread(target=fetch)
        fetcher.start()
        out, answer = self.server.command("waitwebrequests 0 10")
        self.assertEqual(answer, "OK")
        # The GET is in (logged) before the upload goes.
        deadline = time.monotonic() + WITHIN
        while "web GET " + self.PIC not in self.log() and time.monotonic() < deadline:
            select.select([], [], [], 0.02)
        self.assertEqual(upload(self.server.web_port, self.PIC + "/upload", PNG), (200, b'{"success":1}'))
        fetcher.join(WITHIN)
        self.assertEqual(got.get("answer"), (200, PNG))
        self.assertEqual(control(self.server.control_port, "pictures"), (["1"], "OK"))
        self.assertEqual(web(self.server.web_port, "GET", f"/dcs/{CONF}/tab-1/5/PIC-1/download"), (200, PNG),
                         "a picture is found by its board and id")

    def test_picture_faults_bind_to_the_next_upload(self):
        cases = [("oversized", "PIC-O"), ("truncated", "PIC-T"), ("short", "PIC-S"), ("slow:1500", "PIC-W")]
        for mode, picture in cases:
            self.assertEqual(control(self.server.control_port, f"picturefault {mode}"), ([], "OK"))
            path = f"/dcs/{CONF}/tab-1/0/{picture}"
            self.assertEqual(upload(self.server.web_port, path + "/upload", PNG)[0], 200)
        plain = f"/dcs/{CONF}/tab-1/0/PIC-P"
        self.assertEqual(upload(self.server.web_port, plain + "/upload", PNG)[0], 200)
        self.assertEqual(web(self.server.web_port, "GET", plain + "/download"), (200, PNG), "one fault per upload")

        # Oversized: over 32 MiB, the picture's bytes first.
        conn = http.client.HTTPConnection("127.0.0.1", self.server.web_port, timeout=WITHIN)
        conn.request("GET", f"/dcs/{CONF}/tab-1/0/PIC-O/download")
        answer = conn.getresponse()
        self.assertEqual(answer.status, 200)
        self.assertEqual(int(answer.getheader("Content-Length")), (32 << 20) + (64 << 10))
        head = answer.read(len(PNG))
        self.assertEqual(head, PNG)
        total = len(head)
        while True:
            chunk = answer.read(1 << 20)
            if not chunk:
                break
            total += len(chunk)
        self.assertEqual(total, (32 << 20) + (64 << 10))
        conn.close()

        # Truncated: the whole length announced, half of it sent, the connection closed.
        conn = http.client.HTTPConnection("127.0.0.1", self.server.web_port, timeout=WITHIN)
        conn.request("GET", f"/dcs/{CONF}/tab-1/0/PIC-T/download")
        answer = conn.getresponse()
        self.assertEqual(int(answer.getheader("Content-Length")), len(PNG))
        with self.assertRaises(http.client.IncompleteRead) as cut:
            answer.read()
        self.assertEqual(cut.exception.partial, PNG[: len(PNG) // 2])
        conn.close()

        # Short: a complete answer of half the bytes.
        self.assertEqual(web(self.server.web_port, "GET", f"/dcs/{CONF}/tab-1/0/PIC-S/download"),
                         (200, PNG[: len(PNG) // 2]))

        # Slow: trickled over the time asked for; a client with a shorter limit gives up first.
        start = time.monotonic()
        with self.assertRaises(socket.timeout):
            conn = http.client.HTTPConnection("127.0.0.1", self.server.web_port, timeout=0.1)
            conn.request("GET", f"/dcs/{CONF}/tab-1/0/PIC-W/download")
            conn.getresponse().read()
        conn.close()
        self.assertEqual(web(self.server.web_port, "GET", f"/dcs/{CONF}/tab-1/0/PIC-W/download"), (200, PNG))
        self.assertGreaterEqual(time.monotonic() - start, 1.4)
        self.assertIn("the client left", self.log())

    def test_fault_commands_are_checked(self):
        for bad in ("picturefault", "picturefault huge", "picturefault slow:0", "picturefault slow:x",
                    "picturefault oversized twice", "waitpictures x 1", "waitelements 1 x", "elements a b"):
            self.assertTrue(control(self.server.control_port, bad)[1].startswith("ERR"), bad)
        self.assertEqual(control(self.server.control_port, "picturefault oversized always"), ([], "OK"))
        self.assertEqual(control(self.server.control_port, "picturefault clear"), ([], "OK"))
        plain = f"/dcs/{CONF}/tab-1/0/PIC-C"
        self.assertEqual(upload(self.server.web_port, plain + "/upload", PNG)[0], 200)
        self.assertEqual(web(self.server.web_port, "GET", plain + "/download"), (200, PNG))
        self.assertEqual(control(self.server.control_port, "waitpictures 1 5000"), (["1"], "OK"))
        self.assertEqual(control(self.server.control_port, "waitelements 1 10"), (["0"], "OK"))
        # The stdin commands work on the control port too, and the two agree.
        self.assertEqual(control(self.server.control_port, "conns"), (["0"], "OK"))
        self.assertEqual(self.server.command("pictures"), (["1"], "OK"))


if __name__ == "__main__":
    unittest.main()
