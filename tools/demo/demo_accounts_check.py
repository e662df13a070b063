#!/usr/bin/env python3
"""Checks of the demo platform's two accounts (tools/demo/orb_demo.py).

Starts the demo, then checks that
  - demo.json lists both accounts under "services"."accounts", and bob's
    profile (demo-bob.json, mode 0600) has demo.json's form with his own
    address server and account;
  - each account's address server takes that account's login (and no
    other) and names the account's number, IM account, the data-conference
    right and the servers: its own web API and RTC server, the shared XMPP
    and data-conference servers;
  - both accounts register on the one data-conference server (wss, the
    run's CA) with their own numbers, meet in one conference (the second
    joins as a member: 25601), and a drawing reaches both; the board's
    element address serves it;
  - no process of the demo's group has a password on its command line.

    tools/demo/demo_accounts_check.py [--build DIR]

It needs what the demo needs (prosody, the build's mtrtcmp_peer). Exit
status 0 when every check passed.
"""

import argparse
import asyncio
import base64
import hashlib
import json
import os
import select
import signal
import ssl
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request
import zlib

sys.dont_write_bytecode = True

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "components", "mtdcs", "testing"))
import dcs_ask  # noqa: E402

PYTHON = "/usr/bin/python3"
WITHIN = 60.0
FAILURES = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        FAILURES.append(what)


def start_demo(build, folder):
    demo = subprocess.Popen([PYTHON, os.path.join(HERE, "orb_demo.py"), "--build", build, "--dir", folder],
                            stdout=subprocess.PIPE, stderr=open(os.path.join(folder, "launcher.log"), "wb"))
    deadline = time.monotonic() + WITHIN
    line = b""
    while not line.endswith(b"\n") and time.monotonic() < deadline:
        readable, _, _ = select.select([demo.stdout], [], [], max(0.0, deadline - time.monotonic()))
        if not readable:
            break
        chunk = os.read(demo.stdout.fileno(), 4096)
        if not chunk:
            break
        line += chunk
    if not line.startswith(b"READY "):
        demo.terminate()
        raise SystemExit(f"the demo did not start (see {folder}/launcher.log)")
    return demo, line.decode("utf-8").split(" ", 1)[1].strip()


def aps_login(profile, ca, user, password):
    """The address server's normal login as the terminal sends it; the reply document."""
    fields = [("Version", "1"), ("UserName", user), ("PassWord", hashlib.md5(password.encode()).hexdigest()),
              ("OemMark", ""), ("DeviceType", "desktop"), ("ApsLocalIp", "127.0.0.1"), ("PreferredApsIp", ""),
              ("MainType", "1"), ("SubType", "1"), ("TerminalType", "1"), ("EncType", "2"),
              ("SupportProtocol", "1")]
    url = f"https://{profile['aps']['address']}:{profile['aps']['https_port']}/v5/aps/login?" + \
        urllib.parse.urlencode(fields)
    with urllib.request.urlopen(url, timeout=WITHIN, context=ca) as answer:
        return json.loads(answer.read())


def entity_data(oper):
    return base64.b64encode(zlib.compress(json.dumps(oper).encode("utf-8"))).decode("ascii")


async def meet(services, accounts, ca, conf):
    """Both accounts on the data-conference server: registration, one conference, one drawing."""
    import websockets
    url = f"wss://127.0.0.1:{services['dcs_tls_port']}/"
    opened = []

    async def ask(ws, msg, inbox):
        return await dcs_ask.ask(ws, msg, inbox, WITHIN)

    members = []
    for name in ("alice", "bob"):
        account = accounts[name]
        inbox = []
        login = await websockets.connect(url, subprotocols=["lws-mirror-protocol"], ssl=ca)
        confws = await websockets.connect(url, subprotocols=["lws-mirror-protocol"], ssl=ca)
        opened += [login, confws]
        wrong = await ask(login, {"msgtype": "MT_DCS_USER_REGIST_REQ", "username": account["user"],
                                  "userpwd": account["password"] + "x", "mttype": 1}, inbox)
        check(wrong.get("error_code") == 25552, f"{name}: a wrong password is refused by the data-conference server")
        reg = await ask(login, {"msgtype": "MT_DCS_USER_REGIST_REQ", "username": account["user"],
                                "userpwd": account["password"], "mttype": 1}, inbox)
        check(reg.get("success") is True, f"{name}: registers on the data-conference server")
        token = reg.get("account_token", "")
        created = await ask(login, {"msgtype": "MT_DCS_CREATE_CONF_REQ", "account_token": token, "confE164": conf,
                                    "confname": "demo", "confmode": 1, "conftype": 1,
                                    "confadmin": {"userE164": account["e164"], "mttype": 1}}, inbox)
        if name == "alice":
            check(created.get("success") is True, "alice creates the data conference")
        else:
            check(created.get("error_code") == 25601, "bob's create answers 25601 (the conference exists)")
        joined = await ask(confws, {"msgtype": "MT_DCS_JOIN_CONF_REQ", "account_token": token, "confE164": conf},
                           inbox)
        check(joined.get("success") is True and joined.get("isconfadmin") == (name == "alice"),
              f"{name} joins ({'admin' if name == 'alice' else 'member'})")
        members.append((name, confws, inbox))
    (_, alice, alice_inbox), (_, bob, bob_inbox) = members
    board = await ask(alice, {"msgtype": "MT_DCS_NEW_WHITEBOARD_REQ", "confE164": conf,
                              "whiteboard": {"wbindex": "DEMO-TAB"}}, alice_inbox)
    check(board.get("success") is True, "alice makes a board")
    oper = {"oper": 0, "tabid": "DEMO-TAB", "subpageid": 0,
            "line": {"entity": {"entityid": "L1", "lock": 0}, "beginpt": {"posx": 1, "posy": 2},
                     "endpt": {"posx": 30, "posy": 40}, "linewidth": 2, "rgb": 255}}
    await ask(alice, {"msgtype": "MT_DCS_DRAWENTITY_REQ", "confE164": conf,
                      "whiteboard": {"wbindex": "DEMO-TAB", "wbpageid": 0}, "entity": {"data": entity_data(oper)}},
              alice_inbox)
    for name, ws, inbox in members:
        deadline = time.monotonic() + WITHIN
        got = None
        while got is None and time.monotonic() < deadline:
            got = next((m for m in inbox if m.get("msgtype") == "DCS_MT_DRAWENTITY_NTF"), None)
            if got is None:
                inbox.append(json.loads(await asyncio.wait_for(ws.recv(), WITHIN)))
        check(got is not None and got["entity"]["fromE164"] == accounts["alice"]["e164"],
              f"{name} gets alice's drawing with her number")
    element_url = board["whiteboard"]["elementurl"]
    with urllib.request.urlopen(element_url, timeout=WITHIN, context=ca) as answer:
        index = json.loads(answer.read())
    check(index.get("filenum") == 1, "the board's element address lists its one page")
    prefix = element_url[: element_url.index("/", len("https://"))]
    with urllib.request.urlopen(prefix + index["filelist"][0]["source"], timeout=WITHIN, context=ca) as answer:
        elements = json.loads(answer.read())["pagelist"][0]["elementlist"]
    check([e["msgsequence"] for e in elements] == [1], "the element file holds the drawing")
    for ws in opened:
        await ws.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    args = parser.parse_args()
    folder = tempfile.mkdtemp(prefix="demo-accounts-check-")
    demo, path = start_demo(os.path.abspath(args.build), folder)
    try:
        with open(path, encoding="utf-8") as f:
            profile = json.load(f)
        services = profile["services"]
        accounts = services.get("accounts", {})
        check(sorted(accounts) == ["alice", "bob"], "demo.json lists alice and bob")
        check(accounts["alice"]["profile"] == path and accounts["alice"]["user"] == profile["account"]["user"],
              "alice's profile is demo.json")
        bob_path = accounts["bob"]["profile"]
        check(os.stat(bob_path).st_mode & 0o777 == 0o600, "bob's profile has mode 0600")
        with open(bob_path, encoding="utf-8") as f:
            bob_profile = json.load(f)
        check(sorted(bob_profile) == sorted(profile), "bob's profile has demo.json's members")
        check(bob_profile["account"] == {"user": "bob", "password": accounts["bob"]["password"]},
              "bob's profile holds his account")
        check(bob_profile["aps"]["address"] == "127.0.0.1" and bob_profile["aps"] != profile["aps"],
              "bob has his own address server on loopback")
        check(accounts["bob"]["e164"] != accounts["alice"]["e164"], "the accounts have their own numbers")
        ca = ssl.create_default_context(cafile=profile["ca_file"])
        docs = {}
        for name, prof in (("alice", profile), ("bob", bob_profile)):
            account = accounts[name]
            doc = aps_login(prof, ca, account["user"], account["password"])
            docs[name] = doc
            info = doc.get("m_tMtInfo", {})
            srv = doc.get("m_tSrvInfo", {})
            check(doc.get("m_dwErrorId") == 0, f"{name}'s address server takes {name}'s login")
            check(info.get("m_szE164NO") == account["e164"] and info.get("m_szAccount") == account["user"]
                  and info.get("m_szNiid") == account["niid"] and info.get("m_szJID") == f"{name}@localhost",
                  f"{name}'s record: number, account, id, IM account")
            check("enableDCS;" in info.get("m_szPrivilegeList", ""), f"{name} has the data-conference right")
            check(srv.get("m_tDcsAddrInfo", {}).get("m_wPort") == services["dcs_tls_port"]
                  and srv.get("m_tXmppAddrInfo", {}).get("m_wPort") == services["xmpp_port"],
                  f"{name} is sent to the shared data-conference and XMPP servers")
            other = "bob" if name == "alice" else "alice"
            wrong = aps_login(prof, ca, accounts[other]["user"], accounts[other]["password"])
            check(wrong.get("m_dwErrorId") == 22002, f"{name}'s address server refuses {other}'s login")
        check(docs["alice"]["m_tSrvInfo"]["m_tPlatApiAddrInfo"] != docs["bob"]["m_tSrvInfo"]["m_tPlatApiAddrInfo"]
              and docs["alice"]["m_tSrvInfo"]["m_tWebrtcAddrInfo"] != docs["bob"]["m_tSrvInfo"]["m_tWebrtcAddrInfo"],
              "bob has his own web API and RTC server")
        asyncio.run(asyncio.wait_for(meet(services, accounts, ca, profile["meeting"]), 2 * WITHIN))
        group = services["pgid"]
        exposed = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat", encoding="utf-8") as f:
                    if int(f.read().rsplit(")", 1)[1].split()[2]) != group:
                        continue
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    cmdline = f.read().decode("utf-8", "replace")
            except OSError:
                continue
            exposed += [f"{name} in process {entry}" for name, account in accounts.items()
                        if account["password"] in cmdline]
        check(not exposed, "no process of the demo has a password on its command line " + ", ".join(exposed))
    finally:
        demo.send_signal(signal.SIGTERM)
        demo.wait(timeout=WITHIN)
    print(f"{len(FAILURES)} checks failed" if FAILURES else "all checks passed")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
