"""The data-conference server's request and answer over one websocket.

A request "MT_DCS_<NAME>_REQ" is answered by "DCS_MT_<NAME>_RSP"; the
notices the server sends before the answer are kept, in order, in the
caller's inbox.
"""

import asyncio
import json


def answer_type(msgtype):
    """The answer's msgtype of a request's msgtype."""
    return "DCS_MT_" + msgtype[len("MT_DCS_"):-len("_REQ")] + "_RSP"


async def ask(ws, msg, inbox, within):
    """Sends a request; returns its answer, each text before it appended to inbox (at most within s per text)."""
    await ws.send(json.dumps(msg) + "\n")
    want = answer_type(msg["msgtype"])
    while True:
        got = json.loads(await asyncio.wait_for(ws.recv(), within))
        if got.get("msgtype") == want:
            return got
        inbox.append(got)
