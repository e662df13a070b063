"""A WebSocket peer for the client library's tests: it speaks the
"lws-mirror-protocol" sub-protocol and echoes every message whole; a text
"frag:<n>" makes it send a message of n bytes in fragments of 10,000 bytes,
and "single:<n>" one of n bytes in a single frame."""

import asyncio
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "zur", "testing", "peers"))
import fakepeer  # noqa: E402

FRAGMENT_BYTES = 10000


def payload(n):
    return "".join(chr(ord("a") + i % 26) for i in range(n))


async def handler(ws):
    async for message in ws:
        if isinstance(message, str) and message.startswith("frag:"):
            text = payload(int(message[5:]))
            await ws.send([text[i:i + FRAGMENT_BYTES] for i in range(0, len(text), FRAGMENT_BYTES)])
        elif isinstance(message, str) and message.startswith("single:"):
            await ws.send(payload(int(message[7:])))
        else:
            await ws.send(message)


def main():
    args = fakepeer.parse_args("fragmenting echo peer")
    import websockets

    async def serve():
        stop = fakepeer._stop_event()
        sock = fakepeer.listen(args)
        tls = fakepeer.server_tls_context(args)
        async with websockets.serve(handler, sock=sock, ssl=tls, close_timeout=0.5, max_size=None,
                                    subprotocols=["lws-mirror-protocol"]):
            fakepeer.ready(port=sock.getsockname()[1])
            await stop.wait()

    asyncio.run(serve())


if __name__ == "__main__":
    main()
