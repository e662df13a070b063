#!/usr/bin/env python3
"""An HTTP(S) server for tests: GET /hello answers "hello"; /echo (any
method) answers the request as JSON: method, path, query, headers, body and
whether it came over TLS."""

import sys

sys.dont_write_bytecode = True  # run from the source tree: leave no cache there

import fakepeer  # noqa: E402  (beside this file)
from aiohttp import web  # noqa: E402


async def hello(request):
    return web.Response(text="hello")


async def echo(request):
    return web.json_response({
        "method": request.method,
        "path": request.path,
        "query": dict(request.query),
        "headers": dict(request.headers),
        "body": await request.text(),
        "tls": request.secure,
    })


def main():
    args = fakepeer.parse_args(__doc__)
    app = web.Application()
    app.router.add_get("/hello", hello)
    app.router.add_route("*", "/echo", echo)
    fakepeer.run_aiohttp(app, args)


if __name__ == "__main__":
    main()
