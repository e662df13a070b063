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
    --log FILE      every request also as one JSON line appended to FILE

A route (JSON object; every key but "path" optional):

    {"method": "POST",                 # absent or "*": any method
     "path": "/api5/sloginNew",        # exact; with "prefix": true a prefix
     "status": 200,
     "headers": {"X-Name": "value"},
     "set_cookies": ["SID=1; Path=/api; Secure"],
     "body": "<ok/>",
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
     "abort": true}                     # drop the connection, no answer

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
    POST /__fake/reset         routes back to --routes, log cleared

A recorded request: {"method", "path", "query" (raw text after "?"),
"headers" {name: value} (repeated names joined with ", "), "body" (text;
"" for multipart), "parts" [{"name", "filename", "size", "sha256",
"value" (text fields only)}], "tls"}.
"""

import asyncio
import hashlib
import json
import os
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


class FakeWebApi:
    def __init__(self, args):
        self.initial_routes = []
        if args.routes:
            with open(args.routes, encoding="utf-8") as f:
                self.initial_routes = json.load(f)
        self.routes = [self.prepare(r) for r in self.initial_routes]
        self.log = []
        self.log_file = args.log
        self.tls = bool(args.tls_cert)
        self.logged = None  # asyncio.Condition, made on the server's loop

    @staticmethod
    def prepare(route):
        route = dict(route)
        route["_served"] = 0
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

    async def record(self, request):
        headers = {}
        for name, value in request.headers.items():
            headers[name] = headers[name] + ", " + value if name in headers else value
        entry = {"method": request.method, "path": request.path, "query": request.rel_url.raw_query_string,
                 "headers": headers, "body": "", "parts": [], "tls": self.tls}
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
            return web.json_response({"ok": True})
        if what in ("routes", "routes/add") and request.method == "POST":
            try:
                data = json.loads(await request.text())
            except ValueError as e:
                return web.json_response({"ok": False, "error": str(e)}, status=400)
            items = data if isinstance(data, list) else [data]
            if not all(isinstance(r, dict) for r in items):
                return web.json_response({"ok": False, "error": "routes are objects"}, status=400)
            routes = [self.prepare(r) for r in items]
            self.routes = routes if what == "routes" else self.routes + routes
            return web.json_response({"ok": True, "routes": len(self.routes)})
        return web.json_response({"ok": False, "error": "unknown control " + what}, status=404)

    async def handle(self, request):
        from aiohttp import web
        if request.path.startswith("/__fake/"):
            return await self.control(request)
        await self.record(request)
        route = self.find(request.method, request.path)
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
        if answer.get("abort"):
            if request.transport is not None:
                request.transport.abort()
            raise asyncio.CancelledError()
        body = answer.get("body", "")
        content_type = answer.get("content_type") or default_content_type(body)
        resp = web.Response(status=int(answer.get("status", 200)), body=body.encode("utf-8"))
        resp.headers["Content-Type"] = content_type
        for name, value in answer.get("headers", {}).items():
            resp.headers[name] = value
        for cookie in answer.get("set_cookies", []):
            resp.headers.add("Set-Cookie", cookie)
        return resp


def add_arguments(parser):
    parser.add_argument("--routes", help="JSON file of the routes served from the start")
    parser.add_argument("--log", help="JSON-lines file of every request")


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
