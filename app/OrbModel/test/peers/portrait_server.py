#!/usr/bin/env python3
"""A portrait server for the model tests: GET /portrait?size=N answers N bytes
of a PNG-looking picture; /missing answers 404; /slow answers only after
--slow-seconds; /redirect-file redirects to a file: address. Plain HTTP, or
HTTPS with --tls-cert/--tls-key. The first argument is the folder of the
shared fakes (fakepeer.py)."""

import asyncio
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, sys.argv.pop(1))

import fakepeer  # noqa: E402
from aiohttp import web  # noqa: E402

SLOW_SECONDS = 30


async def portrait(request):
    size = int(request.query.get("size", "16"))
    body = (b"\x89PNG" + bytes(range(256)) * (size // 256 + 1))[:size]
    return web.Response(body=body, content_type="image/png")


async def missing(request):
    return web.Response(status=404, text="no such portrait")


async def slow(request):
    await asyncio.sleep(SLOW_SECONDS)
    return web.Response(body=b"\x89PNG", content_type="image/png")


async def redirect_file(request):
    raise web.HTTPFound("file:///etc/passwd")


def main():
    args = fakepeer.parse_args(__doc__)
    app = web.Application()
    app.router.add_get("/portrait", portrait)
    app.router.add_get("/missing", missing)
    app.router.add_get("/slow", slow)
    app.router.add_get("/redirect-file", redirect_file)
    fakepeer.run_aiohttp(app, args)


if __name__ == "__main__":
    main()
