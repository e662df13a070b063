#!/usr/bin/env python3
"""A fake web-API server (platform XML API, meeting JSON API) for tests.

It answers from a list of routes that the test sets, records every request it
gets, and can ask for HTTP digest authentication (MD5 or SM3) and accept
multipart uploads.

Usage (through zurtest::PeerProcess, or webapitest::FakeWebApi in C++):

    fake_webapi_server.py [--port 0] [--tls-cert C --tls-key K]
                          [--routes FILE] [--log FILE]
    READY port=43211 scheme=https

    --routes FILE   JSON list of routes served from the start (and after a
                    reset)
    --routes-dir D  the folder of the named route files (default: routes/
                    beside this script)
    --log FILE      every request also as one JSON line appended to FILE
    --meeting-platform
                    the meeting platform answers its paths first (conferences,
                    bookings, recordings, the personal room and the deadline
                    in memory: meeting_platform.py beside this script); the
                    routes answer the rest. A test may switch it on later
                    (POST /__fake/platform/config {"on": true})
    --rtc-control PORT
                    the fake RTC server's control port: the meeting platform
                    drives its room (calls, recordings)

A route (JSON object; every key but "path" optional):

    {"method": "POST",                 # absent or "*": any method
     "path": "/api5/sloginNew",        # exact; with "prefix": true a prefix
     "status": 200,
     "headers": {"X-Name": "value"},
     "set_cookies": ["SID=1; Path=/api; Secure"],
     "body": "<ok/>",
     "body_base64": "/9j/4AAQ",         # binary body (a picture); over "body"
     "content_type": "application/xml", # default from the body's first char
     "digest": {"scheme": "Digest_SM3", "realm": "r", "nonce": "n",
                "opaque": "o", "algorithm": "SM3", "user": "u",
                "password": "p", "always_challenge": false,
                "challenge_body": "<errorCode>...</errorCode>"},
     "upload": true,                    # multipart: record the parts
     "repeat": 2,                       # serve twice, then step aside
     "answers": [{"status": 500}, {"status": 200, "body": "..."}],
                                        # served in turn over the route's own
                                        # keys; the last one stays
     "delay_ms": 100,                   # answer later (only where a test asks)
     "hold": "account",                 # answer once the test releases
                                        # that name (POST /__fake/release),
                                        # at most 60 s later
     "abort": true,                     # drop the connection, no answer
     "fill_base": true,                 # "{base}" in the body becomes the
                                        # server's own "scheme://host:port"
     "generate": {"kind": "repeat", ...}}
                                        # the body made when the route is set
                                        # (see Generated bodies)

Route files (routes/<name>.json): a JSON list of routes of one area of the
platform, each with a "name" unique in its file; a route with "variant":
true is served only when a test names it (error documents, other page
counts, the large organization). A test loads a file's routes with
POST /__fake/routes/file; they go before the routes already set, so a
variant takes the place of a route of the same path.

Generated bodies ("generate" of a route; the body is made once, when the
route is set or loaded, so no large answer is kept in a file):

    {"kind": "repeat", "head": "<r>", "item": "<e><id>{n}</id>{inner}</e>",
     "sep": "", "tail": "</r>", "count": 45,
     "inner": {"item": "<u>{n}-{m}</u>", "count": 3, "counts": [3, 12]}}
        the item `count` times; {n} is the item's number from 1, {n0} from
        0; {inner} the inner items of this item (their {m} likewise:
        "counts" per item, else "count"); {n}, {n0} and {m} only, no
        other placeholder
    {"kind": "department_all_users", "departments": N, "users": M}
    {"kind": "department_all_users", "counts": [0, 150, 100]}
        the JSON of all departments with all their users: N departments
        sharing M users (the first ones get one more when M % N != 0), or
        one department per count; every key of a department and a user
        filled; "lead": [department objects] put first as they are (a
        tree of named departments and users), "parent_id": the parent of
        the generated departments (default 100)
    {"kind": "user_domain_users", "users": M}
        the XML of all users of all user domains: <result><users><user>...
        with every element of a user
    {"kind": "account_users", "users": M, "total": T, "depts": D,
     "first": F, "name": "Li {n}"}
        account users as the account service writes them, every element
        of a user and D departments each (default 2): without "total"
        <users><user>...</users> (the batch query), with it
        <result><totalCount>T</totalCount><users>...</users></result>
        (the searches); the users are numbered from F (default 1), so the
        pages of one search hold different users; "name": the users' name
        ({n} their number; default "name-{n}")

An entry of "answers" may carry a "generate" of its own: its body is made
the same way when the route is set.

A request without a valid Authorization for a digest route gets 401 with
"WWW-Authenticate: <scheme> realm="..", qop="auth", nonce="..",
opaque="..", algorithm=..". A valid one (user, realm, nonce, uri = the
request's path and query, and the response computed with hashlib over
method, uri, nc, cnonce and qop) gets the route's answer; always_challenge
answers 401 every time. Paths without a route get 404 with an XML error
document.

Control endpoints (never recorded):

    POST /__fake/routes        JSON list: replaces all routes
    POST /__fake/routes/add    JSON object or list: appends
    GET  /__fake/log           JSON list of the recorded requests
    GET  /__fake/wait?count=N&timeout_ms=T
                               the log once it holds N requests (408 when
                               T ms pass first; default 10000)
    POST /__fake/reset         routes back to --routes, log cleared, every
                               hold closed again
    POST /__fake/release       {"hold": "account"}: the requests held under
                               that name are answered, and later ones pass
    POST|GET /__fake/platform/...
                               the meeting platform's control (config,
                               bookings, clock, state, reset: see
                               meeting_platform.py); loopback callers only
    POST /__fake/routes/file   {"file": "organization", "names": [...],
                                "path": "/x", "generate": {...}}: the file's
                               routes (all but the variants; with "names"
                               those routes, variants included) before the
                               routes set; "path": every loaded route serves
                               that path; "generate": members put over each
                               loaded route's generator

A recorded request: {"method", "path", "query" (raw text after "?"),
"headers" {name: value} (repeated names joined with ", "), "body" (text;
"" for multipart), "parts" [{"name", "filename", "size", "sha256",
"value" (text fields only)}], "tls", "route" (the "name" of the route that
answered; "" for none or an unnamed one)}.
"""

import base64
import asyncio
import hashlib
import json
import os
import re
import secrets
import sys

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

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import meeting_platform  # noqa: E402 (beside this script)

NOT_FOUND_BODY = "<errorCode><code>404</code><error>no such path</error></errorCode>"


def digest_valid(digest, method, path_qs, header):
    if not header:
        return False
    scheme, p = parse_authorization(header)
    if scheme != digest.get("scheme", "Digest"):
        return False
    if p.get("username") != digest.get("user", "") or p.get("realm") != digest.get("realm", ""):
        return False
    if p.get("nonce") != digest["nonce"] or p.get("uri") != path_qs:
        return False
    algorithm = digest.get("algorithm", "MD5")
    ha1 = digest_hash(algorithm, f'{digest.get("user", "")}:{digest.get("realm", "")}:{digest.get("password", "")}')
    ha2 = digest_hash(algorithm, f"{method}:{path_qs}")
    expected = digest_hash(algorithm, f'{ha1}:{p.get("nonce")}:{p.get("nc", "")}:{p.get("cnonce", "")}:'
                                      f'{p.get("qop", "")}:{ha2}')
    return p.get("response", "").lower() == expected


def default_content_type(body):
    text = body.lstrip()
    if text.startswith("<"):
        return "application/xml"
    if text.startswith("{") or text.startswith("["):
        return "application/json"
    return "text/plain"


ROUTE_FILE_NAME = re.compile(r"^[A-Za-z0-9_-]{1,64}$")


# The longest a held answer waits for its release.
HOLD_LIMIT_S = 60.0


class RouteError(ValueError):
    pass


def _fill(text, n, m=None):
    text = text.replace("{n0}", str(n - 1)).replace("{n}", str(n))
    if m is not None:
        text = text.replace("{m}", str(m))
    return text


def _count(value, what):
    if isinstance(value, bool) or not isinstance(value, int) or value < 0 or value > 1000000:
        raise RouteError(f"{what}: a count from 0 to 1000000")
    return value


def generate_repeat(g):
    count = _count(g.get("count", 0), "repeat count")
    item = str(g.get("item", ""))
    inner = g.get("inner")
    if inner is not None and not isinstance(inner, dict):
        raise RouteError("repeat inner: an object")
    counts = inner.get("counts") if inner else None
    if counts is not None and (not isinstance(counts, list) or len(counts) != count):
        raise RouteError("repeat inner counts: one count per item")
    parts = []
    for n in range(1, count + 1):
        text = _fill(item, n)
        if inner is not None:
            k = _count(counts[n - 1] if counts is not None else inner.get("count", 0), "inner count")
            inner_item = str(inner.get("item", ""))
            inner_text = str(inner.get("sep", "")).join(_fill(inner_item, n, m) for m in range(1, k + 1))
            text = text.replace("{inner}", inner_text)
        parts.append(text)
    return str(g.get("head", "")) + str(g.get("sep", "")).join(parts) + str(g.get("tail", ""))


def department_user(n):
    return {"niid": f"u-niid-{n}", "jid": f"u{n}@org.example", "account": f"user{n}",
            "email": f"user{n}@org.example", "e164": f"0512{n:07d}", "mobile": f"139{n:08d}",
            "device_type": "desktop", "name": f"User {n}", "seat": f"Seat {n}", "ext_num": f"{n % 10000:04d}",
            "brief": f"Brief of user {n}", "portrait_40": f"/portrait/40/{n}.png",
            "portrait_64": f"/portrait/64/{n}.png", "portrait_128": f"/portrait/128/{n}.png",
            "call_protocol": 1 + n % 3}


def generate_department_all_users(g):
    counts = g.get("counts")
    if counts is None:
        departments = _count(g.get("departments", 1), "departments")
        users = _count(g.get("users", 0), "users")
        if departments == 0:
            counts = []
        else:
            counts = [users // departments + (1 if i < users % departments else 0) for i in range(departments)]
    if not isinstance(counts, list):
        raise RouteError("department counts: a list")
    lead = g.get("lead", [])
    if not isinstance(lead, list) or not all(isinstance(d, dict) for d in lead):
        raise RouteError("department lead: a list of objects")
    parent_id = _count(g.get("parent_id", 100), "department parent")
    out = [dict(d) for d in lead]
    user = 0
    for i, k in enumerate(counts, start=1):
        k = _count(k, "department users")
        department_id = 100 + i
        members = []
        for _ in range(k):
            user += 1
            members.append(department_user(user))
        out.append({"department_id": department_id, "department_name": f"Department {i}", "parent_id": parent_id,
                    "leaf": i % 2, "full_path": f"/Company/Department {i}", "left_node": 2 * i,
                    "users": members})
    return json.dumps({"success": True, "departments": out}, separators=(",", ":"))


def generate_user_domain_users(g):
    users = _count(g.get("users", 0), "users")
    parts = ["<result><users>"]
    for n in range(1, users + 1):
        parts.append(f"<user><niid>ud-niid-{n}</niid><jid>ud{n}@org.example</jid><account>uduser{n}</account>"
                     f"<email>uduser{n}@org.example</email><e164>0513{n:07d}</e164><mobile>138{n:08d}</mobile>"
                     f"<deviceType>desktop</deviceType><name>Domain user {n}</name><extNum>{n % 10000:04d}</extNum>"
                     f"<seat>Seat {n}</seat><brief>Brief {n}</brief><portrait40>/p/40/{n}.png</portrait40>"
                     f"<portrait64>/p/64/{n}.png</portrait64><portrait128>/p/128/{n}.png</portrait128>"
                     f"<departmentId>{200 + n % 7}</departmentId></user>")
    parts.append("</users></result>")
    return "".join(parts)


# The elements of an account user, in the account service's order: texts,
# then the switches ("sex" and every flag written as the service writes
# them: "1"/"0" and "true"/"false").
ACCOUNT_USER_TEXTS = ["niid", "jid", "account", "email", "e164", "mobile", "userDomainNiid", "userDomainName",
                      "deviceGuid", "nuServerId", "deviceType"]
ACCOUNT_USER_MORE_TEXTS = ["name", "brief", "jobNum"]
ACCOUNT_USER_TAIL_TEXTS = ["extNum", "seat", "officeLocation", "dateOfBirth", "fax", "restrictUsedOn", "portrait32",
                           "portrait40", "portrait64", "portrait128", "portrait256"]
ACCOUNT_USER_FLAGS = ["enableWeibo", "enableMeetingSMS", "enableMeeting", "enableHD", "enableCall", "enableRoam",
                      "enableSatellite", "enableSatelliteP2P", "weiboAdmin", "meetingAdmin", "enableBMC", "enableUMC",
                      "enableDCS", "enableVRS", "enableNM", "enableVenueMonitor", "defaultUserDomainAdmin",
                      "enableOut", "enableIncoming", "dcsAdmin", "vrsAdmin", "nmAdmin", "enableVideo", "enableLive",
                      "enablePlay", "cmsApproval", "editName", "enableFullHD", "enableUltraHD", "enableUnicat",
                      "enableDownload"]


def account_user_value(element, n):
    """The text the fake writes for an element of user n (every one distinct)."""
    if element == "e164":
        return f"0512{n:07d}"
    if element == "mobile":
        return f"139{n:08d}"
    if element == "email":
        return f"user{n}@org.example"
    if element == "jid":
        return f"user{n}@org.example"
    if element == "dateOfBirth":
        return f"1990-01-{1 + n % 28:02d}"
    if element.startswith("portrait"):
        return f"/portrait/{element[8:]}/{n}.png"
    return f"{element}-{n}"


def account_user_xml(n, depts, name=None):
    parts = ["<user>"]
    for e in ACCOUNT_USER_TEXTS:
        parts.append(f"<{e}>{account_user_value(e, n)}</{e}>")
    parts.append(f"<enable>{'true' if n % 2 else 'false'}</enable><limited>{'false' if n % 2 else 'true'}</limited>")
    for e in ACCOUNT_USER_MORE_TEXTS:
        value = _fill(name, n) if (e == "name" and name is not None) else account_user_value(e, n)
        parts.append(f"<{e}>{value}</{e}>")
    parts.append(f"<sex>{n % 2}</sex>")
    for e in ACCOUNT_USER_TAIL_TEXTS:
        parts.append(f"<{e}>{account_user_value(e, n)}</{e}>")
    for i, e in enumerate(ACCOUNT_USER_FLAGS):
        parts.append(f"<{e}>{'true' if (n + i) % 2 else 'false'}</{e}>")
    parts.append("<depts>")
    for d in range(1, depts + 1):
        parts.append(f"<dept><departmentId>{100 * n + d}</departmentId><departmentName>Department {n}.{d}"
                     f"</departmentName><fullPath>/Company/Department {n}.{d}</fullPath>"
                     f"<deptPosition>Position {n}.{d}</deptPosition></dept>")
    parts.append("</depts></user>")
    return "".join(parts)


def generate_account_users(g):
    users = _count(g.get("users", 0), "users")
    depts = _count(g.get("depts", 2), "departments per user")
    first = _count(g.get("first", 1), "first user")
    name = g.get("name")
    if name is not None and not isinstance(name, str):
        raise RouteError("account users name: a text")
    body = "<users>" + "".join(account_user_xml(n, depts, name) for n in range(first, first + users)) + "</users>"
    if "total" not in g:
        return body
    total = _count(g.get("total"), "total")
    return f"<result><totalCount>{total}</totalCount>{body}</result>"


GENERATORS = {"repeat": generate_repeat, "department_all_users": generate_department_all_users,
              "user_domain_users": generate_user_domain_users, "account_users": generate_account_users}


def generate_body(g):
    if not isinstance(g, dict) or g.get("kind") not in GENERATORS:
        raise RouteError("generate: an object whose kind is one of " + ", ".join(sorted(GENERATORS)))
    return GENERATORS[g["kind"]](g)


def load_route_file(folder, spec):
    """The routes a /__fake/routes/file request names (see the docstring)."""
    if not isinstance(spec, dict):
        raise RouteError("an object")
    name = spec.get("file", "")
    if not isinstance(name, str) or not ROUTE_FILE_NAME.match(name):
        raise RouteError("file: a route file's name (letters, digits, _ and -)")
    path = os.path.join(folder, name + ".json")
    try:
        with open(path, encoding="utf-8") as f:
            routes = json.load(f)
    except OSError as e:
        raise RouteError(f"no route file {name}: {e.strerror}") from None
    except ValueError as e:
        raise RouteError(f"route file {name}: {e}") from None
    if not isinstance(routes, list) or not all(isinstance(r, dict) for r in routes):
        raise RouteError(f"route file {name}: a list of objects")
    names = spec.get("names") or []
    if not isinstance(names, list) or not all(isinstance(n, str) for n in names):
        raise RouteError("names: a list of texts")
    if names:
        by_name = {r.get("name"): r for r in routes}
        missing = [n for n in names if n not in by_name]
        if missing:
            raise RouteError(f"route file {name} has no route " + ", ".join(missing))
        chosen = [by_name[n] for n in names]
    else:
        chosen = [r for r in routes if not r.get("variant")]
    over_path = spec.get("path")
    over_generate = spec.get("generate")
    if over_generate is not None and not isinstance(over_generate, dict):
        raise RouteError("generate: an object")
    out = []
    for r in chosen:
        r = dict(r)
        if over_path:
            r["path"] = str(over_path)
        if over_generate:
            if not isinstance(r.get("generate"), dict):
                raise RouteError(f"route {r.get('name')} has no generator")
            r["generate"] = dict(r["generate"], **over_generate)
        out.append(r)
    return out


class FakeWebApi:
    def __init__(self, args):
        self.initial_routes = []
        if args.routes:
            with open(args.routes, encoding="utf-8") as f:
                self.initial_routes = json.load(f)
        self.routes_dir = args.routes_dir or os.path.join(os.path.dirname(os.path.abspath(__file__)), "routes")
        self.routes = [self.prepare(r) for r in self.initial_routes]
        self.log = []
        self.log_file = args.log
        self.tls = bool(args.tls_cert)
        self.logged = None  # asyncio.Condition, made on the server's loop
        self.holds = {}  # hold name -> asyncio.Event, made on the server's loop
        self.platform = meeting_platform.MeetingPlatform(rtc_control=getattr(args, "rtc_control", 0),
                                                         enabled=bool(getattr(args, "meeting_platform", False)))

    @staticmethod
    def prepare(route):
        route = dict(route)
        route["_served"] = 0
        if "generate" in route:
            route["body"] = generate_body(route["generate"])
            del route["generate"]
        if isinstance(route.get("answers"), list):
            answers = []
            for answer in route["answers"]:
                answer = dict(answer) if isinstance(answer, dict) else answer
                if isinstance(answer, dict) and "generate" in answer:
                    answer["body"] = generate_body(answer.pop("generate"))
                answers.append(answer)
            route["answers"] = answers
        digest = route.get("digest")
        if digest is not None:
            digest = dict(digest)
            digest.setdefault("nonce", secrets.token_hex(16))
            digest.setdefault("opaque", secrets.token_hex(8))
            route["digest"] = digest
        return route

    def find(self, method, path):
        for route in self.routes:
            if "repeat" in route and route["_served"] >= int(route["repeat"]):
                continue
            want = route.get("method", "*")
            if want not in ("*", "") and want.upper() != method:
                continue
            if route.get("prefix"):
                if path.startswith(route.get("path", "")):
                    return route
            elif path == route.get("path"):
                return route
        return None

    async def record(self, request, route):
        headers = {}
        for name, value in request.headers.items():
            headers[name] = headers[name] + ", " + value if name in headers else value
        entry = {"method": request.method, "path": request.path, "query": request.rel_url.raw_query_string,
                 "headers": headers, "body": "", "parts": [], "tls": self.tls,
                 "route": str(route.get("name", "")) if route is not None else ""}
        if request.content_type.startswith("multipart/"):
            reader = await request.multipart()
            while True:
                part = await reader.next()
                if part is None:
                    break
                data = await part.read(decode=False)
                item = {"name": part.name or "", "filename": part.filename or "", "size": len(data),
                        "sha256": hashlib.sha256(data).hexdigest()}
                if not part.filename:
                    item["value"] = data.decode("utf-8", "replace")
                entry["parts"].append(item)
        else:
            entry["body"] = (await request.read()).decode("utf-8", "replace")
        self.log.append(entry)
        async with self.condition():
            self.condition().notify_all()
        if self.log_file:
            with open(self.log_file, "a", encoding="utf-8") as f:
                f.write(json.dumps(entry) + "\n")
        return entry

    def hold(self, name):
        if name not in self.holds:
            self.holds[name] = asyncio.Event()
        return self.holds[name]

    def condition(self):
        if self.logged is None:
            self.logged = asyncio.Condition()
        return self.logged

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
        if what == "reset" and request.method == "POST":
            self.routes = [self.prepare(r) for r in self.initial_routes]
            self.log = []
            self.holds = {}
            return web.json_response({"ok": True})
        if what == "release" and request.method == "POST":
            try:
                data = json.loads(await request.text())
            except ValueError as e:
                return web.json_response({"ok": False, "error": str(e)}, status=400)
            if not isinstance(data, dict) or not isinstance(data.get("hold"), str):
                return web.json_response({"ok": False, "error": "a hold name"}, status=400)
            self.hold(data["hold"]).set()
            return web.json_response({"ok": True})
        if what in ("routes", "routes/add", "routes/file") and request.method == "POST":
            try:
                data = json.loads(await request.text())
            except ValueError as e:
                return web.json_response({"ok": False, "error": str(e)}, status=400)
            try:
                if what == "routes/file":
                    items = load_route_file(self.routes_dir, data)
                else:
                    items = data if isinstance(data, list) else [data]
                    if not all(isinstance(r, dict) for r in items):
                        raise RouteError("routes are objects")
                routes = [self.prepare(r) for r in items]
            except RouteError as e:
                return web.json_response({"ok": False, "error": str(e)}, status=400)
            if what == "routes":
                self.routes = routes
            elif what == "routes/file":
                self.routes = routes + self.routes
            else:
                self.routes = self.routes + routes
            return web.json_response({"ok": True, "routes": len(self.routes)})
        return web.json_response({"ok": False, "error": "unknown control " + what}, status=404)

    async def platform_control(self, request):
        from aiohttp import web
        if request.remote not in ("127.0.0.1", "::1"):
            return web.json_response({"ok": False, "error": "loopback callers only"}, status=403)
        data = None
        if request.method == "POST":
            try:
                data = json.loads(await request.text() or "{}")
            except ValueError as e:
                return web.json_response({"ok": False, "error": str(e)}, status=400)
        status, answer = await self.platform.control(request.method, request.path[len("/__fake/platform/"):], data)
        return web.json_response(answer, status=status)

    async def platform_answer(self, request):
        """The meeting platform's answer to one of its paths (recorded), or
        None for a path it does not serve."""
        from aiohttp import web
        if request.content_type.startswith("multipart/"):
            # The platform takes no uploads: they are the routes' (which record their parts, so the
            # body is left unread here).
            return None
        body = (await request.read()).decode("utf-8", "replace")
        fields = meeting_platform.request_fields(request.rel_url.raw_query_string, body, request.content_type)
        answer = await self.platform.answer(request.method, request.path, fields)
        if answer is None:
            return None
        await self.record(request, {"name": "meeting-platform"})
        status, text, content_type = answer
        resp = web.Response(status=status, text=text, content_type=content_type)
        # The answer goes out before what the platform makes the room do.
        await resp.prepare(request)
        await resp.write_eof()
        await self.platform.after_answer()
        return resp

    async def handle(self, request):
        from aiohttp import web
        if request.path.startswith("/__fake/platform/"):
            return await self.platform_control(request)
        if request.path.startswith("/__fake/"):
            return await self.control(request)
        if self.platform.enabled:
            answered = await self.platform_answer(request)
            if answered is not None:
                return answered
        route = self.find(request.method, request.path)
        await self.record(request, route)
        if route is None:
            return web.Response(status=404, text=NOT_FOUND_BODY, content_type="application/xml")
        digest = route.get("digest")
        if digest is not None:
            valid = digest_valid(digest, request.method, request.path_qs, request.headers.get("Authorization"))
            if digest.get("always_challenge") or not valid:
                challenge = (f'{digest.get("scheme", "Digest")} realm="{digest.get("realm", "")}", qop="auth", '
                             f'nonce="{digest["nonce"]}", opaque="{digest["opaque"]}", '
                             f'algorithm={digest.get("algorithm", "MD5")}')
                body = digest.get("challenge_body", "")
                resp = web.Response(status=401, text=body, content_type=default_content_type(body))
                resp.headers["WWW-Authenticate"] = challenge
                return resp
        answer = dict(route)
        answers = route.get("answers")
        if answers:
            answer.update(answers[min(route["_served"], len(answers) - 1)])
        route["_served"] += 1
        if answer.get("delay_ms"):
            await asyncio.sleep(float(answer["delay_ms"]) / 1000.0)
        if answer.get("hold"):
            try:
                await asyncio.wait_for(self.hold(str(answer["hold"])).wait(), HOLD_LIMIT_S)
            except asyncio.TimeoutError:
                pass
        if answer.get("abort"):
            if request.transport is not None:
                request.transport.abort()
            raise asyncio.CancelledError()
        body = answer.get("body", "")
        if answer.get("fill_base"):
            body = body.replace("{base}", ("https" if self.tls else "http") + "://" + request.host)
        content_type = answer.get("content_type") or default_content_type(body)
        data = body.encode("utf-8")
        if "body_base64" in answer:
            data = base64.b64decode(answer["body_base64"])
            content_type = answer.get("content_type") or "application/octet-stream"
        resp = web.Response(status=int(answer.get("status", 200)), body=data)
        resp.headers["Content-Type"] = content_type
        for name, value in answer.get("headers", {}).items():
            resp.headers[name] = value
        for cookie in answer.get("set_cookies", []):
            resp.headers.add("Set-Cookie", cookie)
        return resp


def add_arguments(parser):
    parser.add_argument("--routes", help="JSON file of the routes served from the start")
    parser.add_argument("--routes-dir", help="folder of the named route files (default: routes/ beside the script)")
    parser.add_argument("--log", help="JSON-lines file of every request")
    parser.add_argument("--meeting-platform", action="store_true",
                        help="the meeting platform answers its paths (meeting_platform.py)")
    parser.add_argument("--rtc-control", type=int, default=0,
                        help="the fake RTC server's control port (the platform drives its room)")


def main():
    from aiohttp import web
    args = fakepeer.parse_args(__doc__.split("\n\n")[0], add_arguments=add_arguments)
    fake = FakeWebApi(args)
    app = web.Application(client_max_size=256 * 1024 * 1024)
    app.router.add_route("*", "/{tail:.*}", fake.handle)
    fakepeer.run_aiohttp(app, args)
    return 0


if __name__ == "__main__":
    sys.exit(main())
