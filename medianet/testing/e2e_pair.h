#pragma once
// Test support: a pair of handles through the seeded lossy relay, as the
// end-to-end table and the end-to-end benchmark both drive it (no test
// framework here: the table wraps it in its assertions, the benchmark
// reports a failed set-up as a failed case).
//
//   testing_e2e_pair::PairCore p(seed);
//   std::string why;
//   if (!p.Build(106, 128, &why) || !p.Start(&why)) ...;   // A = (106, 128) sends, B = (128, 106) receives
//   ... mnet_send_frame(p.tx, frame) ...; p.WaitFrames(n, bound); p.got.frames ...
//
// Each handle has its RTP and RTCP channels on one kernel-chosen port and
// talks only to the relay; the send side's adapter hook counts the
// retransmissions (`resends`), B's frame callback keeps what arrived and
// when (`got`).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/mnet_pool.h"
#include "core/mnet_api.h"
#include "hook/mnet_hook.h"
#include "mnet_engine/mnet_vie.h"
#include "source/common/mnet_netaddr.h"
#include "source/core/mnet_webrtc_wrapper.h"
#include "source/packetizer/rtpv2/webrtc_rtp.h"
#include "testing/lossy_relay.h"

namespace testing_e2e_pair {

using SteadyClock = std::chrono::steady_clock;
using Bytes = std::vector<u8>;

// A kernel-chosen UDP port of 127.0.0.1, free when this returns.
// Picture n of a 30 fps stream begun at start_ms, whole, in a frame from
// the shared pool (90 kHz timestamps); nullptr when the pool has none.
inline mnet_frame_t* video_frame(const Bytes& picture, u32 media_type, size_t n, u64 start_ms, bool key, u32 width,
                                 u32 height) {
  mnet_frame_t* f = mnet_get_frame(&mnet_shared_frame_pool, static_cast<s32>(picture.size()));
  if (f == nullptr) return nullptr;
  std::memcpy(f->data, picture.data(), picture.size());
  f->data_size = static_cast<u32>(picture.size());
  f->media_type = media_type;
  f->capture_ts = static_cast<u32>(n * 3000);
  f->capture_ms = start_ms + n * 33;
  f->key_frame = key ? 1 : 0;
  f->complete = 1;
  f->width = width;
  f->height = height;
  return f;
}

inline u16 free_port() {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
  socklen_t len = sizeof(sa);
  getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  close(fd);
  return ntohs(sa.sin_port);
}

// The value at fraction p (0..1) of the sorted values; 0 when there are none.
inline double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

// What the receiving side's frame callback saw, with the time each frame
// arrived.
struct Received {
  std::mutex m;
  std::condition_variable cv;
  std::vector<Bytes> frames;
  std::vector<SteadyClock::time_point> at;
  // The library's word on each frame: false for one let go before all its
  // packets were in (the decoder is to conceal it).
  std::vector<bool> complete;
  // When set (before the pair starts), each frame's bytes are handed to it,
  // under the lock, in place of a copy in `frames`: a run that checks the
  // frames as they come keeps none of them.
  std::function<void(const u8* data, size_t size)> inspect;
  size_t count = 0;  // frames that arrived
};

inline void on_frame(mnet_frame_t* f, void* ctx) {
  auto* r = static_cast<Received*>(ctx);
  std::lock_guard<std::mutex> l(r->m);
  if (r->inspect) {
    r->inspect(f->data, f->data_size);
  } else {
    r->frames.emplace_back(f->data, f->data + f->data_size);
  }
  r->count++;
  r->at.push_back(SteadyClock::now());
  r->complete.push_back(f->complete != 0);
  r->cv.notify_all();
}

// Counts, among the RTP packets of the media payload type the sender's
// adapter sends, those whose sequence number is not newer than the newest
// one sent before (modulo 2^16, so a run longer than the sequence space
// counts no false retransmissions): media goes out in sequence order, so
// these are the retransmissions. RTCP is not counted.
struct ResendCounter {
  std::mutex m;
  bool any = false;
  u16 newest = 0;
  std::atomic<u64> resent{0};
  std::atomic<u64> sent{0};
  std::map<int, u64> by_pt;
  int media_pt = 0;  // the payload type whose retransmissions are counted
};

// The counter of the pair that runs (one at a time).
inline std::atomic<ResendCounter*> g_resends{nullptr};

inline s32 count_resends(mnet_entry_t*, void* item, void*) {
  const auto* pkt = static_cast<const mnet_pkt_t*>(item);
  ResendCounter* c = g_resends.load();
  if (!c) return 0;
  const u8* d = pkt->nadp.data;
  const s32 n = pkt->nadp.datalen;
  if (n < 12 || mnet_pkt_data_is_rtcp(d, n)) return 0;
  const u16 seq = static_cast<u16>((d[2] << 8) | d[3]);
  std::lock_guard<std::mutex> l(c->m);
  c->sent++;
  c->by_pt[d[1] & 0x7F]++;
  if ((d[1] & 0x7F) != c->media_pt) return 0;
  if (c->any && static_cast<int16_t>(static_cast<u16>(seq - c->newest)) <= 0) {
    c->resent++;
  } else {
    c->newest = seq;
    c->any = true;
  }
  return 0;
}

// One channel of `h` on UDP at 127.0.0.1:port with the remotes given.
inline s32 bind_loopback_channel(MNET_HANDLE h, s32 type, u16 port, mnet_netaddr_t* send_remote,
                                 mnet_netaddr_t* recv_remote) {
  const s32 rc = mnet_set_netparam(h, type, MNET_NETPARAM_UDP);
  if (rc != 0) return rc;
  mnet_netaddr_t local{};
  if (mnet_netaddr_set(&local, "127.0.0.1", port) != 0) return -1;
  return mnet_set_entry_addr(h, type, &local, send_remote, recv_remote, send_remote ? 1 : 0, recv_remote ? 1 : 0);
}

// Packets the receiver's ALFEC decoder rebuilt (the status query tells
// only whether it started).
inline u32 fec_rebuilt(MNET_HANDLE rx) {
  mnet_entry_t* e = mnet_get_entry(rx);
  if (!e) return 0;
  u32 n = 0;
  mnet_entry_rdlock(e);
  if (e->recv_packetizer && e->recv_packetizer->impl) {
    auto* ins = static_cast<webrtc_rtp_ins*>(e->recv_packetizer->impl);
    if (ins->fec_decoder) n = ins->fec_decoder->rebuilt_count();
  }
  mnet_entry_unlock(e);
  mnet_put_entry(e);
  return n;
}

// Round-trip probe requests the receiving handle's video channel sent: each
// has the sender send a packet again that arrived (once a second), so the
// resends beyond them are the repairs. 0 without a video channel.
inline u32 probe_requests(MNET_HANDLE rx) {
  webrtc::MnetVic* ch = mnet_get_video_channel(static_cast<s32>(rx));
  if (!ch) return 0;
  const u32 n = ch->ProbeRequestsSent();
  mnet_put_video_channel(static_cast<s32>(rx));
  return n;
}

// A sending handle (side A) and a receiving one (side B), each with its
// RTP and RTCP channels on one port, both talking only to the relay.
struct PairCore {
  testing_lossy_relay::LossyRelay relay;
  MNET_HANDLE tx = -1;
  MNET_HANDLE rx = -1;
  Received got;
  ResendCounter resends;
  mnet_hook_ext_t* resend_hook = nullptr;

  explicit PairCore(u64 seed) : relay(seed) {}
  PairCore(const PairCore&) = delete;
  PairCore& operator=(const PairCore&) = delete;

  // Brings the library up and makes the pair; false with the step that
  // failed in *why.
  bool Build(u32 send_pt, u32 recv_pt, std::string* why) {
    auto fail = [&](const char* step, long rc) {
      if (why) *why = std::string(step) + " failed (" + std::to_string(rc) + ")";
      return false;
    };
    setenv("MNET_NORMAL_PRIO_TASK", "1", 0);
    if (const s32 rc = mnet_init(); rc != 0) return fail("mnet_init", rc);
    if (!relay.ok()) return fail("the relay's sockets", 0);
    const u16 port_a = free_port();
    const u16 port_b = free_port();
    relay.SetEndpoints(port_a, port_b);
    if (!relay.Start()) return fail("the relay's start", 0);
    tx = mnet_create_rt_instance(send_pt, recv_pt);
    rx = mnet_create_rt_instance(recv_pt, send_pt);
    if (tx <= 0) return fail("the sending handle", tx);
    if (rx <= 0) return fail("the receiving handle", rx);
    mnet_netaddr_t via_a{}, via_b{};
    if (mnet_netaddr_set(&via_a, "127.0.0.1", relay.port_a()) != 0 ||
        mnet_netaddr_set(&via_b, "127.0.0.1", relay.port_b()) != 0)
      return fail("the relay's addresses", 0);
    if (const s32 rc = bind_loopback_channel(tx, MNET_CHANNEL_SEND_RTP, port_a, &via_a, nullptr); rc != 0)
      return fail("A's RTP channel", rc);
    if (const s32 rc = bind_loopback_channel(tx, MNET_CHANNEL_SEND_RTCP, port_a, &via_a, &via_a); rc != 0)
      return fail("A's RTCP channel", rc);
    if (const s32 rc = bind_loopback_channel(rx, MNET_CHANNEL_RECV_RTP, port_b, nullptr, &via_b); rc != 0)
      return fail("B's RTP channel", rc);
    if (const s32 rc = bind_loopback_channel(rx, MNET_CHANNEL_RECV_RTCP, port_b, &via_b, &via_b); rc != 0)
      return fail("B's RTCP channel", rc);
    mnet_bw_cfg_t bw{1000000000u, 1000000000u, 1000000000u};
    if (const s32 rc = mnet_set_send_bandwidth(tx, &bw); rc != 0) return fail("A's send bandwidth", rc);
    if (const s32 rc = mnet_set_recv_frame_cb(rx, on_frame, &got); rc != 0) return fail("B's frame callback", rc);
    resend_hook = static_cast<mnet_hook_ext_t*>(std::calloc(1, sizeof(mnet_hook_ext_t)));
    resend_hook->hook_id = MNET_HOOK_SEND_ADAPTER;
    resends.media_pt = static_cast<int>(send_pt);
    g_resends = &resends;
    mnet_entry_t* e = mnet_get_entry(tx);
    if (e == nullptr) return fail("A's entry", 0);
    const bool hooked = hook_register_func(e, count_resends, resend_hook);
    mnet_put_entry(e);
    if (!hooked) return fail("the resend counter's hook", 0);
    return true;
  }

  bool Start(std::string* why) {
    if (const s32 rc = mnet_start_recv(rx); rc != 0) {
      if (why) *why = "mnet_start_recv failed (" + std::to_string(rc) + ")";
      return false;
    }
    if (const s32 rc = mnet_start_send(tx); rc != 0) {
      if (why) *why = "mnet_start_send failed (" + std::to_string(rc) + ")";
      return false;
    }
    return true;
  }

  ~PairCore() {
    g_resends = nullptr;
    if (tx > 0) mnet_destroy_instance(tx);
    if (rx > 0) mnet_destroy_instance(rx);
    relay.Stop();
  }

  size_t Count() {
    std::lock_guard<std::mutex> l(got.m);
    return got.count;
  }

  bool WaitFrames(size_t n, std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> l(got.m);
    return got.cv.wait_for(l, bound, [&] { return got.count >= n; });
  }
};

}  // namespace testing_e2e_pair
