#!/usr/bin/env python3
"""A fake address server (APS) for the login client's tests.

One process, two listeners on the same loopback addresses: plain HTTP (the
platform information) and HTTPS (the normal login, the digest login and the
keep-alive). It answers from a scenario the test sets, checks what the
client sends, and records every request.

Usage (through apstest::FakeAps, which starts it with zurtest::PeerProcess):

    fake_aps_server.py --tls-cert C --tls-key K [--extra-hosts 127.0.0.2,127.0.0.3]
    READY port=43211 tls_port=43212 hosts=127.0.0.1,127.0.0.2,127.0.0.3

    port          the HTTP port; tls_port the HTTPS port (both free ones)
    --extra-hosts more loopback addresses served on the same two ports, so
                  that a test can walk several configured addresses; each
                  may have its own scenario overlay ("hosts" below)

Scenario (a JSON object; every key optional; {} is a working normal login):

    {"account": {"user": "alice", "password": "Pw-aps-4711",
                 "ldap": false},           # ldap: PassWord is the password
                                           # itself, else its MD5 hex
     "platinfo": {"status": 200,           # any other status: that status,
                  "m_dwErrorId": 0,        # JSON error body
                  "sino_encrypt": 0,       # null: member left out
                  "authentication": [{"auth_type": 1, "enc_type": [1]}],
                  "body": "..."},          # raw body in place of the document
                                           # ("" an empty body)
     "login": {"status": 200,              # normal login answer, as platinfo
               "m_dwErrorId": 0,           # non-zero: only this member
               "body": "..."},
     "reply": {"servers": {"m_tPlatApiAddrInfo": {"port": 8080, "tls_port": 8443}, ...},
                                           # address objects on 127.0.0.1;
                                           # null removes a default one
               "backup_list": [{"ip": "127.0.0.1", "port": 0, "tls_port": 0,
                                "priority": 0, "timeout": 60000}],
                                           # port 0: the fake's own ports;
                                           # default: this one entry
               "old_list": [{"ip": "127.0.0.5", "port": 0,
                             "domain": ""}],
                                           # the old-form list
                                           # m_tApsSrvIpList in place of
                                           # m_tApsBackupList (m_szIpAddr,
                                           # m_szNetDomainName, m_wPort; port
                                           # 0: the fake's HTTPS port, where
                                           # the client logs in)
               "mt_info": {...},           # members over the defaults below
               "platform_attr": {...},
               "omit": ["m_tMtInfo"]},     # top-level members left out
     "digest": {"algorithm": "MD5",        # or "SM3"
                "realm": "aps.fake",
                "stale": "none",           # "once": the first valid answer
                                           # gets a stale 401 with a new nonce;
                                           # "always": every one does
                "status": 200, "m_dwErrorId": 0, "body": "..."},
                                           # the answer to a valid request
     "keepalive": {"status": 200,          # the keep-alive answer, as platinfo
                   "m_dwErrorId": 0,       # (status, error id, raw body; "" an
                   "body": "...",          # empty body)
                   "server_change": false, # true: m_bServerChange true and
                                           # m_tSrvInfo, the login's servers with
                   "servers": {...},       # these over them (null removes one)
                   "backup_list": [...],   # and this list (as in "reply";
                                           # null: m_tApsBackupList null;
                                           # default: the login's list)
                   "srv_info": ...},       # m_tSrvInfo as given, in place
     "keepalive_script": [{...}, ...],     # one "keepalive" part per keep-alive
                                           # request, in order; then "keepalive"
     "http_paths": ["/v5/aps/platinfo"],   # paths served over plain HTTP;
                                           # others get 404 there (logged)
     "hold": ["/v5/aps/platinfo"],         # answers to these paths wait,
                                           # once recorded, for
                                           # POST /__fake/release
     "hosts": {"127.0.0.2": {...}}}        # per address: a scenario merged
                                           # over the whole one (one level)

Default account record (m_tMtInfo): m_szE164NO "0512110000001", m_szAlias
"Alice", m_szJID "alice@xmpp.fake", m_szXmppPwd "Xp-secret-5150",
m_szOriginalPwd "Op-secret-6160", m_szToken "Tk-secret-7170",
m_szAccount "alice", m_szPrivilegeList
"enableCall;enableHD;enableMeeting;enableSatellite;", m_dwKeepAliveDuration
60. Default m_tPlatformAttr: m_szVersion "7.0", m_bSelfBuilt false,
m_szSupportConfType "0,1", m_dwResourceType 1. Default servers: NMS 1001,
NTS 1002, SUS 1003/1103, PlatApi 8080/8443, Meeting 1005/1105, XMPP 5222,
NTP 123, VRS 1006/1106, DCS 1007, SIP 5060/5061, WebRTC 7080/7443, Weibo
1008, NS 1009, KIS 1010, CVS 1011 (port / TLS port), all on 127.0.0.1: every
address object of the reply document.

What is checked (the result goes into the request's "verdict", "ok" or a
reason; a request that fails a check is not served):
- normal login: GET query or POST form; the field names in this order:
  Version, UserName, PassWord, OemMark, DeviceType, ApsLocalIp,
  PreferredApsIp, MainType, SubType, TerminalType, EncType, SupportProtocol
  and, only when anonymous, IsAnonymous "True". Wrong fields: 400 and a JSON
  error. Wrong user or password: m_dwErrorId 22002.
- digest login ("/v5/aps/gm/servers", GET): without Authorization a 401
  "WWW-Authenticate: Digest realm=.., qop="auth", nonce=.., opaque=..,
  algorithm=MD5|SM3"; with it: scheme "Digest", username, realm, nonce,
  uri == path "?" query, nc read as a decimal number, cnonce, qop and the
  response H(H(user:realm:password):nonce:nc:cnonce:qop:H("GET":uri)); the
  query's names in this order: Version, OemMark, DeviceType, ApsLocalIp,
  PreferredApsIp, MainType, SubType, TerminalType, SupportProtocol. A wrong
  Authorization gets a fresh (not stale) 401 with the same nonce; a stale
  one a new nonce.

- keep-alive ("/v5/aps/keepalive"): a POST with nothing after "?" and the
  form body "token=<m_szToken of the account record>" alone, or (the
  client's old-server switch) a GET with that query alone and no body.
  Anything else (a wrong method, a token in both places, a wrong or missing
  token) is answered with status 200 and m_dwErrorId 22002, the verdict
  saying why.

Control endpoints on either listener (never recorded):

    POST /__fake/scenario   JSON object: replaces the scenario (digest state
                            and nonces start afresh)
    GET  /__fake/log        JSON list of the recorded requests
    GET  /__fake/wait?count=N&timeout_ms=T
                            the log once it holds N requests (408 with the log
                            when T ms pass first; default 10000)
    POST /__fake/reset      scenario {} and log cleared
    POST /__fake/release    the held answers go out ({"ok": true, "released":
                            N}); a new scenario or a reset releases them too

A recorded request: {"scheme" "http"|"https", "host" (the local address it
came to), "method", "path", "query" (raw text after "?"), "headers" {name:
value}, "body" (text), "verdict", "nc" (digest, decimal; -1 when none)}.
"""

import asyncio
import copy
import hashlib
import json
import os
import secrets
import socket
import sys
import urllib.parse

sys.dont_write_bytecode = True  # run from the source tree: leave no cache there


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
from httpdigest import digest_hash, parse_authorization  # noqa: E402 (beside fakepeer)

PLATINFO = "/v5/aps/platinfo"
LOGIN = "/v5/aps/login"
DIGEST = "/v5/aps/gm/servers"
KEEPALIVE = "/v5/aps/keepalive"

NORMAL_FIELDS = ["Version", "UserName", "PassWord", "OemMark", "DeviceType", "ApsLocalIp", "PreferredApsIp",
                 "MainType", "SubType", "TerminalType", "EncType", "SupportProtocol"]
DIGEST_FIELDS = ["Version", "OemMark", "DeviceType", "ApsLocalIp", "PreferredApsIp", "MainType", "SubType",
                 "TerminalType", "SupportProtocol"]
ERR_BAD_CREDENTIALS = 22002

DEFAULT_MT_INFO = {
    "m_szE164NO": "0512110000001",
    "m_szAlias": "Alice",
    "m_szJID": "alice@xmpp.fake",
    "m_szXmppPwd": "Xp-secret-5150",
    "m_szOriginalPwd": "Op-secret-6160",
    "m_szToken": "Tk-secret-7170",
    "m_szAccount": "alice",
    "m_szPrivilegeList": "enableCall;enableHD;enableMeeting;enableSatellite;",
    "m_dwKeepAliveDuration": 60,
}
DEFAULT_PLATFORM_ATTR = {"m_szVersion": "7.0", "m_bSelfBuilt": False, "m_szSupportConfType": "0,1",
                         "m_dwResourceType": 1}
DEFAULT_SERVERS = {
    "m_tNmsAddrInfo": {"port": 1001},
    "m_tNdsAddrInfo": {"port": 1002},
    "m_tSusAddrInfo": {"port": 1003, "tls_port": 1103},
    "m_tPlatApiAddrInfo": {"port": 8080, "tls_port": 8443},
    "m_tMeetingAddrInfo": {"port": 1005, "tls_port": 1105},
    "m_tXmppAddrInfo": {"port": 5222},
    "m_tNtpAddrInfo": {"port": 123},
    "m_tVrsAddrInfo": {"port": 1006, "tls_port": 1106},
    "m_tDcsAddrInfo": {"port": 1007},
    "m_tSipAddrInfo": {"port": 5060, "tls_port": 5061},
    "m_tWebrtcAddrInfo": {"port": 7080, "tls_port": 7443},
    "m_tWeiboAddrInfo": {"port": 1008},
    "m_tNsAddrInfo": {"port": 1009},
    "m_tKisAddrInfo": {"port": 1010},
    "m_tCvsAddrInfo": {"port": 1011},
}


def field_names(text):
    """The names of a query or form text, in order."""
    return [pair.split("=", 1)[0] for pair in text.split("&")] if text else []


def merged(base, overlay):
    """base with the members of overlay put over it, one level deep."""
    out = copy.deepcopy(base)
    for key, value in overlay.items():
        if isinstance(value, dict) and isinstance(out.get(key), dict):
            out[key].update(copy.deepcopy(value))
        else:
            out[key] = copy.deepcopy(value)
    return out


class Digest:
    """Nonces and the stale count of one scenario."""

    def __init__(self):
        self.nonce = secrets.token_hex(16)
        self.opaque = secrets.token_hex(8)
        self.stale_sent = 0


class FakeAps:
    def __init__(self, http_port, https_port):
        self.http_port = http_port
        self.https_port = https_port
        self.log = []
        self.logged = None  # asyncio.Condition, made on the server's loop
        self.released = None  # asyncio.Event the held answers wait for
        self.held = 0  # answers waiting on it
        self.set_scenario({})

    def set_scenario(self, scenario):
        self.scenario = scenario
        self.digest = {}  # host -> Digest
        self.keepalive_served = 0  # keep-alive requests of this scenario
        self.release_held()  # held for the scenario that ends here

    def release_held(self):
        """Lets every held answer go; the number of them."""
        count, self.held = self.held, 0
        if self.released is not None:
            self.released.set()
        self.released = None
        return count

    async def hold(self):
        """Waits until the held answers are released."""
        if self.released is None:
            self.released = asyncio.Event()
        released = self.released
        self.held += 1
        try:
            await released.wait()
        finally:
            if not released.is_set():  # the client gave up first
                self.held -= 1

    def scenario_for(self, host):
        overlay = self.scenario.get("hosts", {}).get(host)
        base = {k: v for k, v in self.scenario.items() if k != "hosts"}
        return merged(base, overlay) if isinstance(overlay, dict) else base

    def condition(self):
        if self.logged is None:
            self.logged = asyncio.Condition()
        return self.logged

    async def record(self, entry):
        self.log.append(entry)
        async with self.condition():
            self.condition().notify_all()

    # ---- answers

    @staticmethod
    def json_answer(status, document, headers=None):
        from aiohttp import web
        resp = web.Response(status=status, body=json.dumps(document).encode("utf-8"))
        resp.headers["Content-Type"] = "application/json"
        for name, value in (headers or {}).items():
            resp.headers[name] = value
        return resp

    @staticmethod
    def raw_answer(status, body):
        from aiohttp import web
        resp = web.Response(status=status, body=body.encode("utf-8"))
        resp.headers["Content-Type"] = "application/json"
        return resp

    def answer(self, part, document):
        """The answer a scenario part asks for, else the document."""
        status = int(part.get("status", 200))
        if "body" in part:
            return self.raw_answer(status, part["body"])
        if status != 200:
            return self.json_answer(status, {"error": "status %d" % status})
        if int(part.get("m_dwErrorId", 0)) != 0:
            return self.json_answer(200, {"m_dwErrorId": int(part["m_dwErrorId"])})
        return self.json_answer(200, document)

    def platinfo_document(self, part):
        doc = {"m_dwErrorId": 0,
               "authentication": part.get("authentication", [{"auth_type": 1, "enc_type": [1]}])}
        sino = part.get("sino_encrypt", 0)
        if sino is not None:
            doc["sino_encrypt"] = sino
        return doc

    def address(self, spec):
        out = {"m_szIpAddr": spec.get("ip", "127.0.0.1"), "m_szNetDomainName": spec.get("domain", "")}
        for key, member in (("port", "m_wPort"), ("tls_port", "m_wTlsPort"), ("sino_tls_port", "m_wSinoTlsPort")):
            if key in spec:
                out[member] = int(spec[key])
        return out

    def srv_info(self, reply, overlay=None):
        """The m_tSrvInfo object: the servers of reply (and overlay's over
        them), and the address-server list of overlay, else of reply; a
        reply's old_list (unless overlay has a backup_list) gives the
        old-form list m_tApsSrvIpList in place of m_tApsBackupList."""
        overlay = overlay or {}
        servers = dict(DEFAULT_SERVERS)
        for layer in (reply.get("servers", {}), overlay.get("servers", {})):
            for key, spec in layer.items():
                if spec is None:
                    servers.pop(key, None)
                else:
                    servers[key] = spec
        srv = {key: self.address(spec) for key, spec in servers.items()}
        if "old_list" in reply and "backup_list" not in overlay:
            old = [{"m_szIpAddr": item.get("ip", "127.0.0.1"),
                    "m_szNetDomainName": item.get("domain", ""),
                    "m_wPort": int(item.get("port", 0)) or self.https_port}
                   for item in reply["old_list"]]
            srv["m_tApsSrvIpList"] = {"m_dwCurSize": len(old), "m_atArray": old}
            return srv
        items = overlay["backup_list"] if "backup_list" in overlay else reply.get("backup_list", [{"ip": "127.0.0.1"}])
        if items is None:
            srv["m_tApsBackupList"] = None
            return srv
        entries = []
        for item in items:
            entries.append({"m_szIpAddr": item.get("ip", "127.0.0.1"),
                            "m_szNetDomainName": item.get("domain", ""),
                            "m_wPort": int(item.get("port", 0)) or self.http_port,
                            "m_wTlsPort": int(item.get("tls_port", 0)) or self.https_port,
                            "priority": int(item.get("priority", 0)),
                            "timeout": int(item.get("timeout", 60000))})
        srv["m_tApsBackupList"] = {"m_dwCurSize": len(entries), "m_atArray": entries}
        return srv

    def login_document(self, scenario):
        reply = scenario.get("reply", {})
        srv = self.srv_info(reply)
        doc = {"m_dwErrorId": 0, "m_tSrvInfo": srv,
               "m_tMtInfo": dict(DEFAULT_MT_INFO, **reply.get("mt_info", {})),
               "m_tPlatformAttr": dict(DEFAULT_PLATFORM_ATTR, **reply.get("platform_attr", {}))}
        for key in reply.get("omit", []):
            doc.pop(key, None)
        return doc

    # ---- checks

    @staticmethod
    def account(scenario):
        acc = {"user": "alice", "password": "Pw-aps-4711", "ldap": False}
        acc.update(scenario.get("account", {}))
        return acc

    def check_normal(self, scenario, text):
        """(verdict, credentials ok) of a normal login's fields."""
        pairs = urllib.parse.parse_qsl(text, keep_blank_values=True)
        names = [name for name, _ in pairs]
        values = dict(pairs)
        anonymous = values.get("IsAnonymous") == "True"
        expected = NORMAL_FIELDS + (["IsAnonymous"] if anonymous else [])
        if names != expected or field_names(text) != expected:
            return "fields %s, expected %s" % (",".join(names), ",".join(expected)), False
        acc = self.account(scenario)
        if anonymous:
            return ("ok", True) if values["PassWord"] == "" else ("anonymous with a password", False)
        if values["UserName"] != acc["user"]:
            return "user %s" % values["UserName"], False
        if acc["ldap"]:
            want, enc = acc["password"][:32], "0"
        else:
            want, enc = hashlib.md5(acc["password"].encode("utf-8")).hexdigest(), "2"
        if values["PassWord"] != want:
            return "wrong password", False
        if values["EncType"] != enc:
            return "EncType %s, expected %s" % (values["EncType"], enc), False
        return "ok", True

    def check_digest(self, scenario, state, request, header):
        """(verdict, nc) of an authenticated digest request."""
        part = scenario.get("digest", {})
        acc = self.account(scenario)
        scheme, p = parse_authorization(header)
        uri = request.path_qs
        try:
            nc = int(p.get("nc", ""), 10)
        except ValueError:
            return "nc %r is not decimal" % p.get("nc"), -1
        if scheme != "Digest":
            return "scheme %s" % scheme, nc
        if p.get("username") != acc["user"]:
            return "username %s" % p.get("username"), nc
        if p.get("realm") != part.get("realm", "aps.fake"):
            return "realm %s" % p.get("realm"), nc
        if p.get("nonce") != state.nonce:
            return "nonce", nc
        if p.get("uri") != uri:
            return "uri %s, request %s" % (p.get("uri"), uri), nc
        if field_names(request.rel_url.raw_query_string) != DIGEST_FIELDS:
            return "fields %s" % ",".join(field_names(request.rel_url.raw_query_string)), nc
        algorithm = part.get("algorithm", "MD5")
        ha1 = digest_hash(algorithm, "%s:%s:%s" % (acc["user"], p.get("realm"), acc["password"]))
        ha2 = digest_hash(algorithm, "GET:%s" % uri)
        expected = digest_hash(algorithm, "%s:%s:%s:%s:%s:%s" % (ha1, state.nonce, p.get("nc", ""),
                                                                 p.get("cnonce", ""), p.get("qop", ""), ha2))
        if p.get("response", "").lower() != expected:
            return "response", nc
        return "ok", nc

    def challenge(self, part, state, stale):
        text = ('Digest realm="%s", qop="auth", nonce="%s", opaque="%s", algorithm=%s'
                % (part.get("realm", "aps.fake"), state.nonce, state.opaque, part.get("algorithm", "MD5")))
        if stale:
            text += ", stale=true"
        return self.json_answer(401, {"error": "unauthorized"}, {"WWW-Authenticate": text})

    # ---- requests

    async def handle(self, request):
        if request.path.startswith("/__fake/"):
            return await self.control(request)
        from aiohttp import web
        sockname = request.transport.get_extra_info("sockname") if request.transport else None
        host = sockname[0] if sockname else ""
        tls = request.transport is not None and request.transport.get_extra_info("sslcontext") is not None
        headers = {}
        for name, value in request.headers.items():
            headers[name] = headers[name] + ", " + value if name in headers else value
        body = (await request.read()).decode("utf-8", "replace")
        entry = {"scheme": "https" if tls else "http", "host": host, "method": request.method,
                 "path": request.path, "query": request.rel_url.raw_query_string, "headers": headers,
                 "body": body, "verdict": "ok", "nc": -1}
        scenario = self.scenario_for(host)
        known = (PLATINFO, LOGIN, DIGEST, KEEPALIVE)
        if request.path not in known:
            entry["verdict"] = "no such path"
            await self.record(entry)
            return self.json_answer(404, {"error": "no such path"})
        if not tls and request.path not in scenario.get("http_paths", [PLATINFO]):
            entry["verdict"] = "not served over http"
            await self.record(entry)
            return self.json_answer(404, {"error": "not served over http"})
        if request.path == PLATINFO:
            part = scenario.get("platinfo", {})
            resp = self.answer(part, self.platinfo_document(part))
        elif request.path == LOGIN:
            resp = self.serve_normal(scenario, request, entry)
        elif request.path == DIGEST:
            resp = self.serve_digest(scenario, host, request, entry)
        else:
            resp = self.serve_keepalive(scenario, request, entry)
        await self.record(entry)
        if request.path in scenario.get("hold", []):
            await self.hold()
        return resp

    def serve_normal(self, scenario, request, entry):
        if request.method == "POST":
            text = entry["body"]
        elif request.method == "GET":
            text = entry["query"]
        else:
            entry["verdict"] = "method " + request.method
            return self.json_answer(405, {"error": "method"})
        verdict, credentials = self.check_normal(scenario, text)
        entry["verdict"] = verdict
        if verdict != "ok" and not credentials and verdict.startswith("fields"):
            return self.json_answer(400, {"error": verdict})
        if not credentials:
            return self.json_answer(200, {"m_dwErrorId": ERR_BAD_CREDENTIALS})
        return self.answer(scenario.get("login", {}), self.login_document(scenario))

    def check_keepalive(self, scenario, request, entry):
        """The verdict of a keep-alive's token: a POST form body alone, or
        (the old servers' form) a GET query alone."""
        token = self.account_token(scenario)
        if request.method == "POST":
            text, other = entry["body"], entry["query"]
            if other:
                return "something in the URL"
        elif request.method == "GET":
            text, other = entry["query"], entry["body"]
            if other:
                return "something in the body"
        else:
            return "method " + request.method
        pairs = urllib.parse.parse_qsl(text, keep_blank_values=True)
        if field_names(text) != ["token"] or [name for name, _ in pairs] != ["token"]:
            return "fields %s, expected token" % ",".join(field_names(text))
        if pairs[0][1] != token:
            return "wrong token"
        return "ok"

    @staticmethod
    def account_token(scenario):
        return dict(DEFAULT_MT_INFO, **scenario.get("reply", {}).get("mt_info", {})).get("m_szToken", "")

    def serve_keepalive(self, scenario, request, entry):
        script = scenario.get("keepalive_script", [])
        if self.keepalive_served < len(script):
            part = script[self.keepalive_served]
        else:
            part = scenario.get("keepalive", {})
        self.keepalive_served += 1
        entry["verdict"] = self.check_keepalive(scenario, request, entry)
        if entry["verdict"] != "ok":
            return self.json_answer(200, {"m_dwErrorId": ERR_BAD_CREDENTIALS})
        doc = {"m_dwErrorId": 0, "m_bServerChange": False}
        if part.get("server_change", False):
            doc["m_bServerChange"] = True
            if "srv_info" in part:
                doc["m_tSrvInfo"] = part["srv_info"]
            else:
                doc["m_tSrvInfo"] = self.srv_info(scenario.get("reply", {}), part)
        return self.answer(part, doc)

    def serve_digest(self, scenario, host, request, entry):
        part = scenario.get("digest", {})
        state = self.digest.setdefault(host, Digest())
        header = request.headers.get("Authorization")
        if request.method != "GET":
            entry["verdict"] = "method " + request.method
            return self.json_answer(405, {"error": "method"})
        if not header:
            entry["verdict"] = "ok" if not entry["query"] else "bare request with a query"
            return self.challenge(part, state, False)
        verdict, nc = self.check_digest(scenario, state, request, header)
        entry["verdict"], entry["nc"] = verdict, nc
        if verdict != "ok":
            return self.challenge(part, state, False)
        stale = part.get("stale", "none")
        if stale == "always" or (stale == "once" and state.stale_sent == 0):
            state.stale_sent += 1
            state.nonce = secrets.token_hex(16)
            entry["verdict"] = "ok, answered stale"
            return self.challenge(part, state, True)
        return self.answer(part, self.login_document(scenario))

    # ---- control

    async def control(self, request):
        from aiohttp import web
        what = request.path[len("/__fake/"):]
        if what == "log" and request.method == "GET":
            return web.json_response(self.log)
        if what == "wait" and request.method == "GET":
            try:
                count = int(request.query.get("count", "1"))
                timeout = float(request.query.get("timeout_ms", "10000")) / 1000.0
            except ValueError:
                return web.json_response({"ok": False, "error": "bad count or timeout"}, status=400)
            try:
                async with self.condition():
                    await asyncio.wait_for(self.condition().wait_for(lambda: len(self.log) >= count), timeout)
            except asyncio.TimeoutError:
                return web.json_response(self.log, status=408)
            return web.json_response(self.log)
        if what == "release" and request.method == "POST":
            return web.json_response({"ok": True, "released": self.release_held()})
        if what == "reset" and request.method == "POST":
            self.set_scenario({})
            self.log = []
            return web.json_response({"ok": True})
        if what == "scenario" and request.method == "POST":
            try:
                data = json.loads(await request.text())
            except ValueError as e:
                return web.json_response({"ok": False, "error": str(e)}, status=400)
            if not isinstance(data, dict):
                return web.json_response({"ok": False, "error": "a scenario is an object"}, status=400)
            self.set_scenario(data)
            return web.json_response({"ok": True})
        return web.json_response({"ok": False, "error": "unknown control " + what}, status=404)


def bind(host, port):
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        sock.bind((host, port))
    except OSError:
        sock.close()
        raise
    sock.listen(128)
    sock.setblocking(False)
    return sock


def bind_all(hosts, attempts=20):
    """{host: (http socket, https socket)} on the same two free ports for every host."""
    for _ in range(attempts):
        socks = {}
        try:
            first = hosts[0]
            plain = bind(first, 0)
            secure = bind(first, 0)
            socks[first] = (plain, secure)
            ports = (plain.getsockname()[1], secure.getsockname()[1])
            for host in hosts[1:]:
                socks[host] = (bind(host, ports[0]), bind(host, ports[1]))
            return socks, ports
        except OSError:
            for pair in socks.values():
                for s in pair:
                    s.close()
    raise OSError("no two ports free on every host " + ",".join(hosts))


def add_arguments(parser):
    parser.add_argument("--extra-hosts", default="", help="more loopback addresses, comma-separated")


def main():
    from aiohttp import web
    args = fakepeer.parse_args(__doc__.split("\n\n")[0], add_arguments=add_arguments)
    if not args.tls_cert:
        print("fake_aps_server: --tls-cert and --tls-key are needed", file=sys.stderr)
        return 2
    hosts = [args.host] + [h for h in args.extra_hosts.split(",") if h]

    async def serve():
        stop = fakepeer._stop_event()
        socks, ports = bind_all(hosts)
        fake = FakeAps(*ports)
        app = web.Application(client_max_size=16 * 1024 * 1024)
        app.router.add_route("*", "/{tail:.*}", fake.handle)
        runner = web.AppRunner(app)
        await runner.setup()
        tls = fakepeer.server_tls_context(args)
        for plain, secure in socks.values():
            await web.SockSite(runner, plain, shutdown_timeout=0.5).start()
            await web.SockSite(runner, secure, ssl_context=tls, shutdown_timeout=0.5).start()
        fakepeer.ready(port=ports[0], tls_port=ports[1], hosts=",".join(hosts))
        await stop.wait()
        await runner.cleanup()

    asyncio.run(serve())
    return 0


if __name__ == "__main__":
    sys.exit(main())
