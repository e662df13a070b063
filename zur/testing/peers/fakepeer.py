"""Start-up shared by the fake peers the tests run.

A fake parses the common options, binds its listener on 127.0.0.1 (port 0
by default: the kernel picks a free one), prints its ready line on stdout
and serves until SIGTERM or SIGINT. The ready line is one line,

    READY port=43211 scheme=https

"READY" and space-separated key=value pairs; the tests' PeerProcess waits
for it and reads the values. Log lines go to stderr.

    args = fakepeer.parse_args("what this fake does")
    fakepeer.run_aiohttp(app, args)                # HTTP, or HTTPS with --tls-cert/--tls-key
    fakepeer.run_websockets(handler, args)         # ws://, or wss:// with --tls-cert/--tls-key
"""

import argparse
import asyncio
import logging
import signal
import socket
import ssl
import sys


def parse_args(description, argv=None, add_arguments=None):
    """The common options (and a fake's own, added by add_arguments(parser))."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--host", default="127.0.0.1", help="address to listen on")
    parser.add_argument("--port", type=int, default=0, help="port to listen on (0: a free one)")
    parser.add_argument("--tls-cert", help="PEM certificate (chain) of the server: serve TLS")
    parser.add_argument("--tls-key", help="PEM private key of --tls-cert")
    if add_arguments is not None:
        add_arguments(parser)
    args = parser.parse_args(argv)
    if bool(args.tls_cert) != bool(args.tls_key):
        parser.error("--tls-cert and --tls-key go together")
    logging.basicConfig(level=logging.INFO, stream=sys.stderr,
                        format="%(asctime)s %(name)s %(levelname)s %(message)s")
    return args


def server_tls_context(args):
    """The TLS context of --tls-cert/--tls-key, or None for plain TCP."""
    if not args.tls_cert:
        return None
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.tls_cert, args.tls_key)
    return context


def listen(args, port=None):
    """A listening TCP socket on --host (IPv4, or IPv6 for a host with ":")
    at --port, or at port when given (0: a free one)."""
    family = socket.AF_INET6 if ":" in args.host else socket.AF_INET
    sock = socket.socket(family, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind((args.host, args.port if port is None else port))
    sock.listen(128)
    sock.setblocking(False)
    return sock


def ready(**values):
    """Prints the ready line (flushed at once: stdout is a pipe)."""
    fields = " ".join(f"{key}={value}" for key, value in values.items())
    print(f"READY {fields}", flush=True)


def _stop_event():
    """An event set by SIGTERM or SIGINT."""
    stop = asyncio.Event()
    loop = asyncio.get_running_loop()
    for signum in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(signum, stop.set)
    return stop


def run_aiohttp(app, args, **ready_values):
    """Serves an aiohttp application until SIGTERM."""
    from aiohttp import web

    async def main():
        stop = _stop_event()
        sock = listen(args)
        tls = server_tls_context(args)
        runner = web.AppRunner(app)
        await runner.setup()
        # Open connections get a short grace at the end, not aiohttp's minute.
        site = web.SockSite(runner, sock, ssl_context=tls, shutdown_timeout=0.5)
        await site.start()
        ready(port=sock.getsockname()[1], scheme="https" if tls else "http", **ready_values)
        await stop.wait()
        await runner.cleanup()

    asyncio.run(main())


def run_websockets(handler, args, **ready_values):
    """Serves a websockets connection handler, handler(websocket), until SIGTERM."""
    import websockets

    async def main():
        stop = _stop_event()
        sock = listen(args)
        tls = server_tls_context(args)
        async with websockets.serve(handler, sock=sock, ssl=tls, close_timeout=0.5):
            ready(port=sock.getsockname()[1], scheme="wss" if tls else "ws", **ready_values)
            await stop.wait()

    asyncio.run(main())
