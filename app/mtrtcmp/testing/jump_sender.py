#!/usr/bin/python3
"""A remote VP8 sender on aiortc (Debian's python3-aiortc, an independent
WebRTC stack) whose video RTP timestamps step back once, after a number of
frames, by the given seconds. The receiver is the layer's test peer
(mtrtcmp_peer, answer_publish "plain"), started here on its command line,
which decodes the video with the media library.

    jump_sender.py "<mtrtcmp_peer and its arguments>" <jump seconds> [frames before the jump]

Every second for at most 30 s it asks the receiver for its frames and prints
them to stderr; when the receiver ends it prints the rest of the receiver's
output and "receiver ended, status <n>" (negative: the signal) and exits 1.
Exit 0 when the receiver decoded on to the end, 2 when it did not answer.
"""
import asyncio, json, subprocess, sys, fractions
import aioice.ice
aioice.ice.get_host_addresses = lambda use_ipv4, use_ipv6: ["127.0.0.1"] if use_ipv4 else []
import av
from aiortc import RTCPeerConnection, RTCSessionDescription, VideoStreamTrack
from aiortc.codecs import vpx

peer_bin = sys.argv[1]
jump_ticks = int(float(sys.argv[2]) * 90000)
before = int(sys.argv[3]) if len(sys.argv) > 3 else 90
count = {"n": 0}

orig_encode = vpx.Vp8Encoder.encode
def encode(self, frame, force_keyframe=False):
    payloads, ts = orig_encode(self, frame, force_keyframe)
    count["n"] += 1
    if count["n"] > before:
        ts = (ts - jump_ticks) % (1 << 32)
    if count["n"] in (before, before + 1):
        print("sender: frame %d rtp offset-free ts %d" % (count["n"], ts), file=sys.stderr, flush=True)
    return payloads, ts
vpx.Vp8Encoder.encode = encode

class Picture(VideoStreamTrack):
    async def recv(self):
        pts, time_base = await self.next_timestamp()
        frame = av.VideoFrame(width=320, height=240, format="yuv420p")
        for p in frame.planes:
            p.update(bytes([(pts // 3000 * 7) % 256]) * p.buffer_size)
        frame.pts = pts
        frame.time_base = time_base
        return frame

async def main():
    proc = await asyncio.create_subprocess_exec(*peer_bin.split(), stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    async def call(obj):
        proc.stdin.write((json.dumps(obj) + "\n").encode()); await proc.stdin.drain()
        while True:
            line = await proc.stdout.readline()
            if not line:
                return None
            try:
                return json.loads(line)
            except ValueError:
                print("peer out: " + line.decode(errors="replace").rstrip(), file=sys.stderr, flush=True)
    while True:
        line = await proc.stdout.readline()
        if not line or line.startswith(b"READY"):
            break
        print("peer out: " + line.decode(errors="replace").rstrip(), file=sys.stderr)
    pc = RTCPeerConnection()
    pc.addTrack(Picture())
    await pc.setLocalDescription(await pc.createOffer())
    reply = await call({"cmd": "answer_publish", "sdp": pc.localDescription.sdp, "mode": "plain"})
    if not reply or not reply.get("ok"):
        print("answer failed", reply, file=sys.stderr); return 2
    await pc.setRemoteDescription(RTCSessionDescription(reply["sdp"], "answer"))
    for i in range(30):
        await asyncio.sleep(1)
        try:
            r = await call({"cmd": "frames"})
        except ConnectionResetError:
            r = None
        print("t=%ds sent=%d receiver: %s" % (i + 1, count["n"], json.dumps(r.get("frames") if r else None)), file=sys.stderr, flush=True)
        if r is None:
            rest = await proc.stdout.read()
            print(rest.decode(errors="replace"), file=sys.stderr)
            rc = await proc.wait()
            print("receiver ended, status %d" % rc, file=sys.stderr)
            return 1
    await call({"cmd": "quit"})
    await pc.close()
    return 0

sys.exit(asyncio.run(main()))
