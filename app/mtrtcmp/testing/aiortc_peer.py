#!/usr/bin/python3
"""A plain answerer on aiortc (Debian's python3-aiortc): an independent
WebRTC implementation that answers the bridge's offers and counts the frames
it decodes on every track. It also offers a tone to the bridge's receive
connection as the conference server's mixer does: its RTP packets can carry
a list of contributing sources (CSRC), and the sending can be paused.

    aiortc_peer.py [--listen]

Without --listen the commands come on stdin and the replies go to stdout;
the first line out is "READY". With --listen the peer takes one TCP
connection on 127.0.0.1 at a port the system chooses, announced on stdout as
"READY port=<n>", and talks over that connection. The peer ends when its
command channel closes or on "quit". Diagnostics go to stderr.

Only host candidates on 127.0.0.1 are gathered, and no STUN server is asked.

Commands (one JSON object per line; the reply is one line with "ok", "error"
when it failed, and the command's "id" when it had one):

    {"cmd":"answer","sdp":<offer>}       -> "sdp": the answer (re-offers go
                                            to the same connection)
    {"cmd":"frames"}                     -> "tracks":[{"kind","mid","frames",
                                            "width","height"}]
    {"cmd":"wait","video_frames":30,"audio_frames":50,"timeout_ms":20000}
        waits until a video track has decoded that many frames and an audio
        track that many (either may be 0); "ok" false when the time runs out
                                         -> as "frames"
    {"cmd":"offer_subscribe","tracks":[{"kind":"audio","stream":"s1","csrcs":[7]}]}
        a connection of its own that sends a 400 Hz tone per track, each RTP
        packet with the track's CSRC list (none when empty)
                                         -> "sdp": the offer, "media":[{"mid",
                                            "stream","kind","active"}]
    {"cmd":"answer_subscribe","sdp":<answer>}
    {"cmd":"pause_sending"}              no RTP from the offered tracks (RTCP
                                         goes on) until
    {"cmd":"resume_sending"}
    {"cmd":"quit"}
"""

import argparse
import asyncio
import fractions
import json
import math
import struct
import sys
import time

import aioice.ice
import aiortc.rtcrtpsender
import av
from aiortc import RTCConfiguration, RTCPeerConnection, RTCSessionDescription
from aiortc.mediastreams import MediaStreamError, MediaStreamTrack
from aiortc.rtp import RtpPacket

# Host candidates on the loopback interface only (aioice leaves it out).
aioice.ice.get_host_addresses = lambda use_ipv4, use_ipv6: ["127.0.0.1"] if use_ipv4 else []


def log(text):
    print("aiortc_peer: " + text, file=sys.stderr, flush=True)


# The CSRC list of the packets of each sending SSRC. aiortc's sender makes
# every packet, then sets its SSRC: the packets it makes get the list there.
CSRCS_BY_SSRC = {}


class CsrcRtpPacket(RtpPacket):
    @property
    def ssrc(self):
        return self._ssrc

    @ssrc.setter
    def ssrc(self, value):
        self._ssrc = value
        csrcs = CSRCS_BY_SSRC.get(value)
        if csrcs:
            self.csrc = list(csrcs)


aiortc.rtcrtpsender.RtpPacket = CsrcRtpPacket


class ToneTrack(MediaStreamTrack):
    """A 400 Hz tone, mono 48 kHz in 20 ms frames (eight whole periods each),
    paced by the clock; after a pause it goes on from the time it resumes."""

    kind = "audio"
    RATE = 48000
    SAMPLES = 960

    def __init__(self):
        super().__init__()
        self.pcm = b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 400 * n / self.RATE)))
                            for n in range(self.SAMPLES))
        self.start = None
        self.timestamp = 0

    def restart(self):
        self.start = None

    async def recv(self):
        if self.readyState != "live":
            raise MediaStreamError
        if self.start is None:
            self.start = time.time() - self.timestamp / self.RATE
        else:
            self.timestamp += self.SAMPLES
            wait = self.start + self.timestamp / self.RATE - time.time()
            if wait > 0:
                await asyncio.sleep(wait)
        frame = av.AudioFrame(format="s16", layout="mono", samples=self.SAMPLES)
        frame.planes[0].update(self.pcm)
        frame.pts = self.timestamp
        frame.sample_rate = self.RATE
        frame.time_base = fractions.Fraction(1, self.RATE)
        return frame


class Offerer:
    """The connection that sends to the bridge's receive connection."""

    def __init__(self):
        self.pc = None
        self.sent = []  # (sender, track)

    async def offer(self, tracks):
        if self.pc is not None:
            raise ValueError("already offered")
        self.pc = RTCPeerConnection(RTCConfiguration(iceServers=[]))

        @self.pc.on("iceconnectionstatechange")
        def on_ice():
            log("offer ice connection state " + self.pc.iceConnectionState)

        wanted = []
        for entry in tracks:
            if entry.get("kind", "") != "audio":
                raise ValueError("only audio tracks are offered")
            track = ToneTrack()
            sender = self.pc.addTrack(track)
            csrcs = [int(c) for c in entry.get("csrcs", [])]
            if csrcs:
                CSRCS_BY_SSRC[sender._ssrc] = csrcs
            self.sent.append((sender, track))
            wanted.append((sender, entry.get("stream", "")))
        await self.pc.setLocalDescription(await self.pc.createOffer())
        media = []
        for sender, stream in wanted:
            for transceiver in self.pc.getTransceivers():
                if transceiver.sender is sender:
                    media.append({"mid": transceiver.mid or "", "stream": stream, "kind": "audio", "active": True})
        return self.pc.localDescription.sdp, media

    async def answer(self, sdp):
        if self.pc is None:
            raise ValueError("nothing offered")
        await self.pc.setRemoteDescription(RTCSessionDescription(sdp=sdp, type="answer"))

    def pause(self):
        for sender, _ in self.sent:
            sender.replaceTrack(None)

    def resume(self):
        for sender, track in self.sent:
            track.restart()
            sender.replaceTrack(track)

    async def close(self):
        for _, track in self.sent:
            track.stop()
        if self.pc is not None:
            await self.pc.close()


class Counted:
    def __init__(self, kind, mid):
        self.kind = kind
        self.mid = mid
        self.frames = 0
        self.width = 0
        self.height = 0

    def as_json(self):
        return {"kind": self.kind, "mid": self.mid, "frames": self.frames,
                "width": self.width, "height": self.height}


class Answerer:
    def __init__(self):
        self.pc = None
        self.tracks = []
        self.changed = asyncio.Condition()
        self.readers = []

    def ensure(self):
        if self.pc is None:
            self.pc = RTCPeerConnection(RTCConfiguration(iceServers=[]))

            @self.pc.on("track")
            def on_track(track):
                mid = ""
                for transceiver in self.pc.getTransceivers():
                    if transceiver.receiver.track is track:
                        mid = transceiver.mid or ""
                counted = Counted(track.kind, mid)
                self.tracks.append(counted)
                log("track %s mid %s" % (track.kind, mid))
                self.readers.append(asyncio.ensure_future(self.read(track, counted)))

            @self.pc.on("iceconnectionstatechange")
            def on_ice():
                log("ice connection state " + self.pc.iceConnectionState)
        return self.pc

    async def read(self, track, counted):
        while True:
            try:
                frame = await track.recv()
            except MediaStreamError:
                return
            counted.frames += 1
            if track.kind == "video":
                counted.width = frame.width
                counted.height = frame.height
            if counted.frames % 100 == 1:
                log("%s mid %s: %d frames" % (counted.kind, counted.mid, counted.frames))
            async with self.changed:
                self.changed.notify_all()

    async def answer(self, sdp):
        pc = self.ensure()
        await pc.setRemoteDescription(RTCSessionDescription(sdp=sdp, type="offer"))
        await pc.setLocalDescription(await pc.createAnswer())
        return pc.localDescription.sdp

    def reached(self, video, audio):
        best = {"video": 0, "audio": 0}
        for counted in self.tracks:
            best[counted.kind] = max(best.get(counted.kind, 0), counted.frames)
        return best["video"] >= video and best["audio"] >= audio

    async def wait(self, video, audio, seconds):
        async def until():
            async with self.changed:
                await self.changed.wait_for(lambda: self.reached(video, audio))
        try:
            await asyncio.wait_for(until(), seconds)
            return True
        except asyncio.TimeoutError:
            return False

    async def close(self):
        for reader in self.readers:
            reader.cancel()
        if self.pc is not None:
            await self.pc.close()


async def handle(answerer, offerer, request):
    cmd = request.get("cmd", "")
    reply = {"ok": True}
    if "id" in request:
        reply["id"] = request["id"]
    if cmd == "answer":
        reply["sdp"] = await answerer.answer(request.get("sdp", ""))
    elif cmd == "frames":
        reply["tracks"] = [t.as_json() for t in answerer.tracks]
    elif cmd == "wait":
        ok = await answerer.wait(int(request.get("video_frames", 0)), int(request.get("audio_frames", 0)),
                                 request.get("timeout_ms", 20000) / 1000.0)
        reply["tracks"] = [t.as_json() for t in answerer.tracks]
        if not ok:
            reply["ok"] = False
            reply["error"] = "not reached in time"
    elif cmd == "offer_subscribe":
        reply["sdp"], reply["media"] = await offerer.offer(request.get("tracks", []))
    elif cmd == "answer_subscribe":
        await offerer.answer(request.get("sdp", ""))
    elif cmd == "pause_sending":
        offerer.pause()
    elif cmd == "resume_sending":
        offerer.resume()
    elif cmd == "quit":
        return reply, False
    else:
        reply["ok"] = False
        reply["error"] = 'unknown command "%s"' % cmd
    return reply, True


async def serve(reader, send):
    answerer = Answerer()
    offerer = Offerer()
    try:
        while True:
            line = await reader.readline()
            if not line:
                break
            line = line.strip()
            if not line:
                continue
            try:
                request = json.loads(line)
                if not isinstance(request, dict):
                    raise ValueError("not a JSON object")
            except ValueError as error:
                await send({"ok": False, "error": "not a JSON object: %s" % error})
                continue
            log(request.get("cmd", ""))
            try:
                reply, running = await handle(answerer, offerer, request)
            except Exception as error:  # a failed step is the command's reply
                reply, running = {"ok": False, "error": "%s: %s" % (type(error).__name__, error)}, True
            await send(reply)
            if not running:
                break
    finally:
        await offerer.close()
        await answerer.close()


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--listen", action="store_true")
    args = parser.parse_args()
    loop = asyncio.get_running_loop()

    if not args.listen:
        reader = asyncio.StreamReader(limit=1 << 20)
        await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)

        async def send(reply):
            sys.stdout.write(json.dumps(reply) + "\n")
            sys.stdout.flush()

        print("READY", flush=True)
        await serve(reader, send)
        return

    done = loop.create_future()

    async def on_connection(reader, writer):
        async def send(reply):
            writer.write((json.dumps(reply) + "\n").encode())
            await writer.drain()
        try:
            await serve(reader, send)
        finally:
            writer.close()
            if not done.done():
                done.set_result(None)

    server = await asyncio.start_server(on_connection, "127.0.0.1", 0, limit=1 << 20)
    port = server.sockets[0].getsockname()[1]
    print("READY port=%d" % port, flush=True)
    await done
    server.close()


if __name__ == "__main__":
    asyncio.run(main())
